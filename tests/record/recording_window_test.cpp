// The recorder in the window: arming and its refusals, a take over an audio backing with
// the three answers of the final question, the digital recorder, the package mixdown and
// the input controls. Null output; the input is the null input with a tone in it.
#include <sys/mount.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "package/package_builder.h"
#include "platform/audio/engine/testing.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "record/wav_header.h"
#include "song_files.h"
#include "wav_reader.h"
#include "window/context/controls.h"
#include "window/context/forms/form1.h"
#include "window/package/form1_builder.h"
#include "window/record/digital_recorder.h"
#include "window/record/voice_recording.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

// The singer: a 440 Hz tone at half level on both channels.
void sing(float* st, size_t frames, void* user) {
  // The position lives with the caller and runs on from one call to the next, so the tone has no
  // jump where two buffers meet.
  auto* phase = static_cast<int64_t*>(user);
  for (size_t i = 0; i < frames; ++i, ++*phase) {
    const float v = 0.5f * std::sin(2 * 3.14159265f * 440.0f * float(*phase) / 44100.0f);
    st[2 * i] = st[2 * i + 1] = v;
  }
}

QByteArray bytesOf(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The header's sizes agree with the file's length.
::testing::AssertionResult wavSizesMatch(const QString& path) {
  // Anything shorter than the 44-byte header is turned down before its fields are read. After that
  // the size at offset 4 must be the file's length less 8 and the one at offset 40 the length less
  // 44, so an empty recording of 44 bytes has to say 36 and 0.
  const QByteArray b = bytesOf(path);
  if (b.size() < 44) return ::testing::AssertionFailure() << path.toStdString() << " is too short";
  const auto* h = reinterpret_cast<const uint8_t*>(b.constData());
  if (record::readLe32(h + 4) != uint32_t(b.size() - 8) ||
      record::readLe32(h + 40) != uint32_t(b.size() - 44))
    return ::testing::AssertionFailure()
           << path.toStdString() << ": sizes " << record::readLe32(h + 4) << "/"
           << record::readLe32(h + 40) << " for " << b.size() << " bytes";
  return ::testing::AssertionSuccess();
}

// The null input is set up before the window starts and switched off after the window is gone,
// because the tone callback writes to this fixture's phase for as long as the input runs.
class Recording : public WindowFixture {
 protected:
  void SetUp() override {
    phase = 0;
    audio::testing::useNullInput(true, 1.0, sing, &phase);
    ASSERT_NO_FATAL_FAILURE(start());
  }
  void TearDown() override {
    WindowFixture::TearDown();
    audio::testing::useNullInput(false);
  }
  // The name is queued before the click, since the file dialog is asked for while the handler
  // runs.
  void load(const QString& file) {
    dialogs.chooseFile(file);
    app->karaoke().loading.CmdCarica_Click();
  }
  QString tkkk(const QString& name) { return QDir(ctx().folder.folder("TKKK")).filePath(name); }
  QString tmpk(const QString& name) { return QDir(ctx().folder.folder("TMPK")).filePath(name); }
  // Arms, plays the backing through the count-in, lets it record `ms`, and presses stop
  // with the final question answered `answer`.
  void recordTake(const QString& song, int ms, MsgAnswer answer, const QString& saveAs = {}) {
    // The two file names are used in order: the load takes the first, and the name for the save is
    // queued after it. Without saveAs no name is waiting, and the save dialog counts as cancelled.
    // A failed ASSERT leaves just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    load(song);
    if (!saveAs.isEmpty()) dialogs.chooseFile(saveAs);  // "Save WAVE File As"
    Controls& c = controls();
    ASSERT_TRUE(c.CmdRec->isEnabled());
    c.CmdRec->click();
    ASSERT_TRUE(state().RecordArmed);
    c.CmdPlw->click();
    ASSERT_NE(state().PlayChannel, 0u);
    runEventsFor(ms);
    // The final question comes up inside the click on stop, so its answer has to be waiting
    // beforehand.
    dialogs.answer(answer);
    c.CmdStw->click();
  }
  // Compares the whole text, trailing blanks included; a part of a message does not count.
  bool asked(const QString& text) {
    for (const auto& m : dialogs.messages())
      if (m.text == text) return true;
    return false;
  }
  int64_t phase = 0;
};

TEST_F(Recording, ArmingIsRefusedForPackagesAndWhileThePlaylistIsShown) {
  struct Case {
    const char* song;
    bool playlist;
    const char* refusal;
  } cases[] = {
      {"take.KPX", false, "La Registrazione non è possibile con i file KPX "},
      {"take.kpx", false, "La Registrazione non è possibile con i file KPX "},
      {"take.wav", true, "Operazione non possibile con EXPLORER Attivo "},
  };
  Controls& c = controls();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.song);
    dialogs.clearRecord();
    // No file is loaded here: the refusal follows from the path's ending, in either case of
    // letters, and from the playlist flag, so setting the state is enough.
    state().SongPath = path(k.song);
    state().PlaylistShown = k.playlist;
    // Enabled anew for each case, so that the check after the click shows the refusal leaving the
    // button usable.
    c.CmdRec->setEnabled(true);
    c.CmdRec->click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, k.refusal);
    EXPECT_EQ(dialogs.messages()[0].title, "Recorder");
    EXPECT_EQ(dialogs.messages()[0].icon, MsgIcon::Question);
    EXPECT_FALSE(state().RecordArmed);
    EXPECT_TRUE(c.CmdRec->isEnabled());
  }
  state().PlaylistShown = false;
}

TEST_F(Recording, ArmingAMidiSongKeepsItsStopButtonAnAudioSongLosesIt) {
  Controls& c = controls();
  for (const char* song : {"song.kar", "song.mp3"}) {
    SCOPED_TRACE(song);
    state().SongPath = path(song);
    state().RecordArmed = false;
    // All three buttons start enabled, so what is disabled afterwards was disabled by arming. The
    // .kar song keeps Cmd_Stop, the .mp3 song does not.
    for (auto* b : {c.CmdRec, c.CmdPause, c.Cmd_Stop}) b->setEnabled(true);
    c.CmdRec->click();
    EXPECT_TRUE(state().RecordArmed);
    EXPECT_FALSE(c.CmdRec->isEnabled());
    EXPECT_FALSE(c.CmdPause->isEnabled());
    EXPECT_EQ(c.Cmd_Stop->isEnabled(), QString(song).endsWith(".kar"));
    EXPECT_FALSE(c.LblTm[0]->isHidden());
    EXPECT_EQ(c.LblTm[1]->text(), " Press Play");
    EXPECT_TRUE(c.cmdplaystop->isEnabled());
  }
}

// Each answer leads somewhere else: Cancel ends with the two captures, No mixes them to
// LiveTrack.wav and saves a copy, Yes encodes them to MP3 and opens the package builder. The
// finishing work before the question is the same for all three.
TEST_F(Recording, TheThreeAnswersOfTheFinalQuestionAndTheFilesTheyLeave) {
  const QString song = path("backing.wav");
  writeWav(song, 2.0);
  struct Case {
    MsgAnswer answer;
    bool armedAfter;
  } cases[] = {{MsgAnswer::Cancel, false}, {MsgAnswer::No, true}, {MsgAnswer::Yes, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(int(k.answer));
    dialogs.clearRecord();
    // Named after the answer's number, so no case can find the file of another.
    const QString saved = path(QString("saved%1.wav").arg(int(k.answer)));
    // Yes ends in the package builder: the singer closes it here.
    QTimer builderWatch;
    // The builder appears while the click on stop is still being handled, so nothing after that
    // click could close it. The timer looks for the form every 20 ms and closes it from within.
    QObject::connect(&builderWatch, &QTimer::timeout, [&] {
      if (Form1* f = app->packageBuilder().form(); f && f->isVisible()) f->close();
    });
    builderWatch.start(20);
    // The pause object gathers spans over the whole test, so each case looks at those added since
    // this count.
    const size_t spansBefore = pause.busySpans().size();
    ASSERT_NO_FATAL_FAILURE(
        recordTake(song, 1500, k.answer, k.answer == MsgAnswer::No ? saved : QString()));
    builderWatch.stop();
    // The finish and the work after it each held the window busy; the work's progress is
    // its own, block by block, up to 100.
    const std::vector<ui::ImmediatePause::BusySpan> spans(
        pause.busySpans().begin() + long(spansBefore), pause.busySpans().end());
    // Cancel: the finish; Yes: and the encoding; No: and the mixdown and the save's pause.
    ASSERT_EQ(spans.size(), k.answer == MsgAnswer::Cancel ? 1u
                            : k.answer == MsgAnswer::Yes  ? 2u
                                                          : 3u);
    // The finish reports four fixed steps. The work in the second span has to rise without falling
    // back, end at 100 and show more than ten different values, which a few coarse jumps would
    // not.
    EXPECT_EQ(spans[0].progress, (std::vector<int>{20, 40, 60, 100}));
    for (const auto& span : spans) EXPECT_TRUE(span.ended) << span.what.toStdString();
    if (spans.size() > 1) {
      const std::vector<int>& work = spans[1].progress;
      ASSERT_FALSE(work.empty());
      EXPECT_TRUE(std::is_sorted(work.begin(), work.end()));
      EXPECT_EQ(work.back(), 100);
      EXPECT_GT(std::set<int>(work.begin(), work.end()).size(), 10u);
    }
    // The count-in came first, the question after the stop.
    const std::vector<int>& waits = pause.waits();
    ASSERT_GE(waits.size(), 5u);
    EXPECT_TRUE(asked("Crea KPX(SI)  Crea Wave(NO) "));
    EXPECT_EQ(state().RecordArmed, k.armedAfter);
    EXPECT_EQ(state().RecBuffer.load(), nullptr) << "the take's memory is given back";
    // Both captures of the take are in TKKK, whole and readable.
    EXPECT_TRUE(wavSizesMatch(tkkk("BackingTrack.WAV")));
    EXPECT_TRUE(wavSizesMatch(tkkk("vocaltrack.wav")));
    const WavFile voice = readWav(tkkk("vocaltrack.wav").toStdString());
    ASSERT_TRUE(voice.opened);
    EXPECT_GT(voice.seconds(), 1.0);
    float peak = 0;
    for (float v : voice.samples) peak = std::max(peak, std::fabs(v));
    // The input tone swings to 0.5, so a peak near that shows the voice was neither scaled nor
    // mixed with the backing.
    EXPECT_NEAR(peak, 0.5f, 0.01f) << "the input's tone is the voice";
    const WavFile backing = readWav(tkkk("BackingTrack.WAV").toStdString(), false);
    EXPECT_GT(backing.seconds(), 1.0);
    switch (k.answer) {
      case MsgAnswer::Cancel:
        EXPECT_TRUE(asked("Registrazione Annullata"));
        // Cancel is the first case, so no mix from an earlier case can be lying here.
        EXPECT_FALSE(QFile::exists(path("LiveTrack.wav")));
        break;
      case MsgAnswer::No: {
        EXPECT_TRUE(asked("Fatto!"));
        EXPECT_TRUE(wavSizesMatch(path("LiveTrack.wav")));
        const WavFile mix = readWav(path("LiveTrack.wav").toStdString(), false);
        // The two captures need not be equally long; the mix runs to the end of the longer one,
        // within a millisecond.
        EXPECT_NEAR(mix.seconds(), std::max(voice.seconds(), backing.seconds()), 0.001);
        EXPECT_EQ(bytesOf(saved), bytesOf(path("LiveTrack.wav")));
        EXPECT_FALSE(controls().CmdRec->isEnabled());
        EXPECT_FALSE(controls().CmdPlw->isEnabled());
        break;
      }
      default: {
        const WavFile mp3Backing = readWav(tmpk("BackingTrack.MP3").toStdString(), false);
        EXPECT_TRUE(QFile::exists(tmpk("BackingTrack.MP3")));
        EXPECT_TRUE(QFile::exists(tmpk("vocaltrack.MP3")));
        // An encoder that wrote little more than a tag would leave a far smaller file than this
        // for over a second of voice.
        EXPECT_GT(QFile(tmpk("vocaltrack.MP3")).size(), 10000);
        EXPECT_TRUE(controls().BtnMix->isEnabled());
        break;
      }
    }
  }
}

// The files a take left, in TAKES (the one folder there, named after the song and a time).
QString takesFolder(const QString& app) {
  const QStringList made =
      QDir(QDir(app).filePath("TAKES")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  return made.size() == 1 ? QDir(app).filePath("TAKES/" + made[0]) : QString();
}

// At the next load, a mix not saved (the save dialog cancelled, the save failed) and a take
// made into neither a WAV nor a package are kept in TAKES, with the same bytes, and the box
// names the folder; a mix saved, or a take cancelled, is not kept twice.
TEST_F(Recording, AnUnsavedMixOrTakeIsKeptInTakesAtTheNextLoad) {
  const QString song = path("backing.wav");
  writeWav(song, 2.0);
  const QString next = path("next.wav");
  writeWav(next, 1.0);
  // In alphabetical order, because the lists are compared with a directory listing sorted by name.
  const QStringList take{"BackingTrack.WAV", "vocaltrack.wav"};
  const QStringList takeAndMix{"BackingTrack.WAV", "LiveTrack.wav", "vocaltrack.wav"};
  struct Case {
    const char* what;
    MsgAnswer answer;
    QString saveAs;
    QStringList kept;
  } cases[] = {
      {"the save dialog cancelled", MsgAnswer::No, {}, takeAndMix},
      {"the save failed", MsgAnswer::No, path("no such folder/mix.wav"), takeAndMix},
      {"the package builder closed", MsgAnswer::Yes, {}, take},
      {"the mix saved", MsgAnswer::No, path("mix.wav"), {}},
      {"the take cancelled", MsgAnswer::Cancel, {}, {}},
  };
  QTimer builderWatch;
  QObject::connect(&builderWatch, &QTimer::timeout, [&] {
    if (Form1* f = app->packageBuilder().form(); f && f->isVisible()) f->close();
  });
  builderWatch.start(20);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // takesFolder() accepts a single folder, so the one from the case before has to go. That case
    // ended by loading another song, so the load inside recordTake() finds no older take to keep.
    QDir(path("TAKES")).removeRecursively();
    ASSERT_NO_FATAL_FAILURE(recordTake(song, 1000, k.answer, k.saveAs));
    std::map<QString, QByteArray> before;
    // Read before the next load, which empties TKKK and removes LiveTrack.wav. The mix lies beside
    // the song, the two captures in TKKK.
    for (const QString& f : k.kept) before[f] = bytesOf(f == "LiveTrack.wav" ? path(f) : tkkk(f));
    dialogs.clearRecord();
    load(next);
    EXPECT_TRUE(QDir(ctx().folder.folder("TKKK")).isEmpty());
    EXPECT_FALSE(QFile::exists(path("LiveTrack.wav")));
    const QString kept = takesFolder(dir.path());
    if (k.kept.isEmpty()) {
      EXPECT_FALSE(QFileInfo::exists(path("TAKES"))) << "nothing to keep";
      continue;
    }
    ASSERT_FALSE(kept.isEmpty());
    // The folder is named after the song without its extension, followed by the date and the time
    // down to the second.
    EXPECT_TRUE(QRegularExpression("^backing \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d$")
                    .match(QFileInfo(kept).fileName())
                    .hasMatch())
        << kept.toStdString();
    EXPECT_EQ(QDir(kept).entryList(QDir::Files, QDir::Name), k.kept);
    for (const QString& f : k.kept) EXPECT_EQ(bytesOf(kept + "/" + f), before[f]) << qPrintable(f);
    QStringList said;
    for (const auto& m : dialogs.messages()) said << m.text;
    // Exactly one message may name the folder, so the singer is told once.
    EXPECT_EQ(said.filter(QDir::toNativeSeparators(kept)).size(), 1)
        << said.join("\n").toStdString();
  }
}

// At the end of the program a take is kept as at a load: one whose mix was not saved, and
// one still being recorded, whose files are closed whole first.
TEST_F(Recording, AnUnsavedTakeIsKeptInTakesAtTheEndOfTheProgram) {
  const QString song = path("backing.wav");
  writeWav(song, 3.0);
  for (const bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "mix not saved" : "still recording");
    if (!finished) {  // the exit before released the devices: a new window
      // The old window goes before BASS is freed. Both devices are then released, because BASS
      // refuses to initialise one that is already in use and start() opens them again.
      app.reset();
      BASS_RecordFree();
      BASS_Free();
      ASSERT_NO_FATAL_FAILURE(start());
    }
    QDir(path("TAKES")).removeRecursively();
    if (finished) {
      ASSERT_NO_FATAL_FAILURE(recordTake(song, 1000, MsgAnswer::No));
    } else {
      // Stop is not pressed in this branch: the take is still running when the program is told to
      // exit.
      load(song);
      controls().CmdRec->click();
      controls().CmdPlw->click();
      runEventsFor(1000);
    }
    dialogs.clearRecord();
    ended.clear();
    dialogs.answer(MsgAnswer::Yes);  // "Exit ?"
    controls().MnuExit->trigger();
    // The program ended once, with exit code 0.
    EXPECT_EQ(ended, std::vector<int>{0});
    const QString kept = takesFolder(dir.path());
    ASSERT_FALSE(kept.isEmpty());
    QStringList files{"BackingTrack.WAV", "vocaltrack.wav"};
    // Put in the middle to keep the list in the order of the sorted listing.
    if (finished) files.insert(1, "LiveTrack.wav");
    EXPECT_EQ(QDir(kept).entryList(QDir::Files, QDir::Name), files);
    for (const QString& f : files) EXPECT_TRUE(wavSizesMatch(kept + "/" + f));
    EXPECT_GT(readWav((kept + "/vocaltrack.wav").toStdString(), false).seconds(), 0.5);
    EXPECT_TRUE(QDir(ctx().folder.folder("TKKK")).isEmpty());
    // The first message is the question about leaving, the second names the folder where the take
    // was kept.
    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_TRUE(dialogs.messages()[1].text.contains(QDir::toNativeSeparators(kept)))
        << dialogs.messages()[1].text.toStdString();
  }
}

TEST_F(Recording, AFullDiskDuringATakeSaysSoAndTheVoiceIsSavedOnceThereIsRoom) {
  const QString song = path("backing.wav");
  writeWav(song, 3.0);
  const QString tkkkDir = ctx().folder.folder("TKKK");
  // Mounted over TKKK, so the captures meet the small disk while the song and the rest of the work
  // stay on the normal one. 64 KiB is less than half a second of 16-bit stereo at 44100 Hz.
  if (mount("tmpfs", QFile::encodeName(tkkkDir).constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << ")";
  bool mounted = true;
  // Detaches the tmpfs on every way out of the test, failed assertions included. The flag keeps it
  // from a second unmount once the message handler has done it.
  const auto unmount = qScopeGuard([&] {
    if (mounted) umount2(QFile::encodeName(tkkkDir).constData(), MNT_DETACH);
  });
  QString retryText;
  dialogs.onMessage = [&](const ui::MessageRequest& m) {
    // Reacts to the first box with OK and Cancel and lets the others pass, so room is made once
    // and the three answers are queued once, in the order in which the boxes use them.
    if (m.buttons != MsgButtons::OkCancel || !retryText.isEmpty()) return;
    // The singer makes room and tries again; then cancels the final question.
    retryText = m.text;
    // Detaching the tmpfs brings back the real folder beneath it and takes along whatever was
    // written so far. The voice found there later must therefore have been written again as a
    // whole.
    umount2(QFile::encodeName(tkkkDir).constData(), MNT_DETACH);
    mounted = false;
    dialogs.answer(MsgAnswer::Ok);
    dialogs.answer(MsgAnswer::Ok);  // what of the take is kept
    dialogs.answer(MsgAnswer::Cancel);
  };
  load(song);
  controls().CmdRec->click();
  controls().CmdPlw->click();
  runEventsFor(2000);  // the blinking indicator's ticks see the writes fail
  controls().CmdStw->click();
  // The handler refers to local variables of this test, so it is removed before they go out of
  // scope and the window is torn down.
  dialogs.onMessage = nullptr;
  QStringList said;
  for (const auto& m : dialogs.messages()) said << m.text;
  // One message carries both the file's name and the reason, and it comes once, although the
  // indicator goes on ticking after the first failed write.
  EXPECT_TRUE(said.filter("BackingTrack.WAV").filter("No space left on device").size() == 1)
      << said.join("\n").toStdString();
  EXPECT_TRUE(said.filter("copia su disco della voce").size() == 1)
      << said.join("\n").toStdString();
  EXPECT_NE(retryText.indexOf("No space left on device"), -1) << retryText.toStdString();
  EXPECT_NE(retryText.indexOf("vocaltrack.wav"), -1);
  // Written whole once there was room: the take as long as it was sung.
  EXPECT_TRUE(wavSizesMatch(tkkk("vocaltrack.wav")));
  // The take ran for about 2 s. A voice cut off where the disk filled up would be much shorter
  // than 1.5 s.
  EXPECT_GT(readWav(tkkk("vocaltrack.wav").toStdString(), false).seconds(), 1.5);
  EXPECT_TRUE(asked("Registrazione Annullata"));
}

// A tmpfs at `dir` with `free` bytes left (0: not one), the rest taken by a ballast file
// that goes when the singer makes room.
struct SmallDisk {
  QString dir, ballast;
  bool mounted = false;
  // False means the disk could not be prepared and the caller skips its test. If the mount itself
  // worked, the destructor still detaches it.
  bool mount(const QString& at, qint64 free) {
    dir = at;
    QDir().mkpath(dir);
    // The leading colons pick the system call; without them the name would be this method's own.
    if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=2m") != 0)
      return false;
    mounted = true;
    ballast = QDir(dir).filePath("ballast");
    QFile f(ballast);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray page(4096, 'x');
    // Fills the disk page by page. For 96 KiB free that is 488 of the 512 pages in 2 MiB. The
    // flush sends each page to the disk at once, so a full disk ends the loop here instead of
    // staying hidden in QFile's buffer.
    qint64 room = 2 * 1024 * 1024;
    while (room > free && f.write(page) == page.size() && f.flush()) room -= page.size();
    return true;
  }
  // The ballast was closed when mount() returned, so removing it frees its space immediately.
  void makeRoom() { QFile::remove(ballast); }
  ~SmallDisk() {
    if (mounted) umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
  }
};

TEST_F(Recording, ATakeOnAFullDiskSaysWhatItKeptAndNoStepClaimsSuccessAfterAFailure) {
  const QString song = path("backing.wav");
  writeWav(song, 4.0);
  // The first two cases strike during the take, the backing cut short or absent with the voice
  // whole; the third lets the take succeed and fails at the encoding. A null `kept` means that the
  // box about a damaged take must not appear.
  struct Case {
    const char* what;
    const char* full;  // the work folder on the small disk
    qint64 free;
    MsgAnswer answer;
    const char* kept;       // in the box that says what of the take is kept
    double backingSeconds;  // up to; 0: no backing file
    const char* mixSays;    // after No
  } cases[] = {
      {"the backing fills the disk", "TKKK", 96 * 1024, MsgAnswer::No,
       "conservata solo per i primi", 1.0, "Fatto!"},
      {"the disk is full from the start", "TKKK", 0, MsgAnswer::No, "non è stata registrata", 0,
       "Fatto, ma il missaggio contiene solo la voce"},
      {"the package's work folder is full", "TMPK", 0, MsgAnswer::Yes, nullptr, 9, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // What the case before left behind is deleted first, so the load finds no earlier take or mix
    // to put into TAKES.
    for (const char* f : {"TKKK", "TMPK"}) QDir(ctx().folder.folder(f)).removeRecursively();
    QFile::remove(path("LiveTrack.wav"));
    load(song);  // which empties the work folders
    // Mounted after the load, which would otherwise clear the ballast away. It belongs to the
    // loop's body, so the disk is detached before the next case starts.
    SmallDisk disk;
    if (!disk.mount(ctx().folder.folder(k.full), k.free))
      GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << ")";
    dialogs.clearRecord();
    dialogs.onMessage = [&](const ui::MessageRequest& m) {
      if (m.buttons == MsgButtons::OkCancel) disk.makeRoom();  // and tries again
      // Answered when the question is shown and not in advance, because the number of boxes before
      // it differs from case to case and a waiting answer could go to the wrong one.
      if (m.text.startsWith("Crea KPX")) dialogs.answer(k.answer);
    };
    bool builderSeen = false;
    QTimer builderWatch;
    QObject::connect(&builderWatch, &QTimer::timeout, [&] {
      if (Form1* f = app->packageBuilder().form(); f && f->isVisible()) {
        builderSeen = true;
        f->close();
      }
    });
    builderWatch.start(20);
    controls().CmdRec->click();
    controls().CmdPlw->click();
    runEventsFor(2000);
    controls().CmdStw->click();
    builderWatch.stop();
    // Cleared inside the loop, since the handler refers to this round's disk.
    dialogs.onMessage = nullptr;
    QStringList said;
    for (const auto& m : dialogs.messages()) said << m.text;
    const std::string all = said.join("\n---\n").toStdString();

    const QStringList kept = said.filter("non è stata scritta per intero");
    if (k.kept) {
      // This has to hold before the first entry is read; an ASSERT ends the test instead of
      // indexing an empty list.
      ASSERT_EQ(kept.size(), 1) << all;
      EXPECT_TRUE(kept[0].contains(QString::fromUtf8(k.kept))) << all;
      EXPECT_TRUE(kept[0].contains("vocaltrack.wav) è conservata per intero")) << all;
    } else {
      EXPECT_TRUE(kept.isEmpty()) << all;
    }
    const QString backing = tkkk("BackingTrack.WAV");
    if (k.backingSeconds > 0) {
      ASSERT_TRUE(wavSizesMatch(backing));
      const double s = readWav(backing.toStdString(), false).seconds();
      EXPECT_GT(s, 0.1);
      // For 16-bit stereo 96 KiB is some 0.56 s, which fits under the limit of 1 s. The 9 s of the
      // third case lies above the song's 4 s, so there it does not cut anything.
      EXPECT_LT(s, k.backingSeconds) << "the backing is as long as the disk let it be";
    } else {
      EXPECT_FALSE(QFile::exists(backing));
    }
    EXPECT_TRUE(wavSizesMatch(tkkk("vocaltrack.wav")));
    if (k.answer == MsgAnswer::No) {
      ASSERT_FALSE(said.filter(QString::fromUtf8(k.mixSays)).isEmpty()) << all;
      // The warning about a mix with the voice alone takes the place of the plain success message;
      // the two must not both be shown.
      if (QString::fromUtf8(k.mixSays) != "Fatto!") {
        EXPECT_FALSE(asked("Fatto!")) << all;
      }
      const WavFile voice = readWav(tkkk("vocaltrack.wav").toStdString(), false);
      // The voice is the longer part when the backing broke off or is absent, so it sets the
      // length of the mix.
      EXPECT_NEAR(readWav(path("LiveTrack.wav").toStdString(), false).seconds(), voice.seconds(),
                  0.001);
    } else {
      // The counts of the two error numbers are added: together they must come to two messages,
      // followed by a single one saying that the package cannot be made.
      EXPECT_EQ(said.filter("29872").size() + said.filter("29875").size(), 2) << all;
      EXPECT_EQ(said.filter("il pacchetto non può essere creato").size(), 1) << all;
      EXPECT_FALSE(builderSeen) << "the builder opened on a take that was not encoded";
      // A half-written MP3 must not stay behind, where it could pass for a finished track.
      EXPECT_TRUE(QDir(ctx().folder.folder("TMPK")).entryList({"*.MP3"}, QDir::Files).isEmpty());
    }
  }
}

TEST_F(Recording, AnEncodingErrorIsNamedAndTheRecordingsWavFilesStay) {
  const QString song = path("backing.wav");
  writeWav(song, 2.0);
  // A first take, so that the encoder has a file name of its own to fall back on.
  ASSERT_NO_FATAL_FAILURE(recordTake(song, 500, MsgAnswer::Cancel));
  dialogs.clearRecord();
  dialogs.onMessage = [&](const ui::MessageRequest& m) {
    // The final question comes after the captures are closed and before anything is encoded, which
    // makes it the moment to spoil a file. The handler runs before the answer takes effect.
    if (!m.text.startsWith("Crea KPX")) return;
    // Something spoils the backing's file before it is encoded.
    QFile f(tkkk("BackingTrack.WAV"));
    // Opening for writing empties the file, so the 22 bytes of text are all that is left, with no
    // header for the encoder to read.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a wave file at all");
  };
  QTimer builderWatch;
  QObject::connect(&builderWatch, &QTimer::timeout, [&] {
    if (Form1* f = app->packageBuilder().form(); f && f->isVisible()) f->close();
  });
  // Runs on through both takes of this test, as each is answered with Yes and may open the
  // builder.
  builderWatch.start(20);
  ASSERT_NO_FATAL_FAILURE(recordTake(song, 1000, MsgAnswer::Yes));
  dialogs.onMessage = nullptr;
  QStringList said;
  for (const auto& m : dialogs.messages()) said << m.text;
  const QStringList error = said.filter("29673");
  ASSERT_EQ(error.size(), 1) << said.join("\n").toStdString();
  EXPECT_NE(error[0].indexOf("Not a Wave file."), -1);
  EXPECT_NE(error[0].indexOf("lameConvert"), -1);
  EXPECT_FALSE(QFile::exists(tmpk("BackingTrack.MP3")));
  // A failure with one capture does not stop the other, and the WAV files stay so that nothing
  // sung is lost.
  EXPECT_TRUE(QFile::exists(tmpk("vocaltrack.MP3"))) << "the voice is encoded all the same";
  EXPECT_TRUE(QFile::exists(tkkk("BackingTrack.WAV")));
  EXPECT_TRUE(wavSizesMatch(tkkk("vocaltrack.wav")));

  // Gone altogether, it is named as missing, and nothing else is encoded in its place.
  dialogs.clearRecord();
  dialogs.onMessage = [&](const ui::MessageRequest& m) {
    // The same moment as before, but now the file is gone and not just unreadable, which has a
    // message of its own.
    if (m.text.startsWith("Crea KPX")) QFile::remove(tkkk("BackingTrack.WAV"));
  };
  ASSERT_NO_FATAL_FAILURE(recordTake(song, 1000, MsgAnswer::Yes));
  dialogs.onMessage = nullptr;
  said.clear();
  for (const auto& m : dialogs.messages()) said << m.text;
  EXPECT_EQ(said.filter("BackingTrack.WAV non c'è").size(), 1) << said.join("\n").toStdString();
  // No message may say that the recordings remain in TKKK when one of them is not there.
  EXPECT_TRUE(said.filter("restano in TKKK").isEmpty()) << said.join("\n").toStdString();
  EXPECT_FALSE(QFile::exists(tmpk("BackingTrack.MP3")));
  EXPECT_TRUE(QFile::exists(tmpk("vocaltrack.MP3")));
}

TEST_F(Recording, TheDigitalRecorderClockStartStopAndSave) {
  struct Tick {
    int seconds;
    const char* m;
    const char* s;
  } clock[] = {{0, "00", "00"}, {59, "00", "59"}, {61, "01", "01"}, {3600, "60", "00"}};
  // The minutes do not turn into hours: 61 s reads 01 and 01, and 3600 s reads 60 and 00.
  for (const auto& t : clock) {
    const DigitalClock d = digitalClock(t.seconds);
    EXPECT_EQ(d.minutes, t.m);
    EXPECT_EQ(d.seconds, t.s);
  }

  Controls& c = controls();
  c.mnew->trigger();
  ASSERT_TRUE(c.Start_Dig->isEnabled());
  EXPECT_FALSE(c.CmdCarica->isEnabled());
  QByteArray unsaved;  // the first recording, its save cancelled
  // The first pass leaves its recording unsaved and the second one saves. Both write to the same
  // vocaltrack.wav, so the second pass also shows that the first recording was put aside.
  for (int take = 0; take < 2; ++take) {
    SCOPED_TRACE(take);
    c.mnew->trigger();
    if (take == 1) {
      // A new recording writes where the unsaved one is: that one is kept first.
      const QString kept = takesFolder(dir.path());
      ASSERT_FALSE(kept.isEmpty());
      EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("Registrazione "));
      EXPECT_EQ(bytesOf(kept + "/vocaltrack.wav"), unsaved);
    }
    c.Start_Dig->click();
    EXPECT_EQ(c.lblM->text(), "00");
    EXPECT_EQ(c.lblS->text(), "00");
    EXPECT_EQ(c.lblTime->text(), "00:00");
    EXPECT_TRUE(c.TmrDigit->isActive());
    // Fires the timer's signal 61 times by hand instead of waiting a minute. The labels are
    // checked before events run again, while no real tick can have been added.
    for (int i = 0; i < 61; ++i) QMetaObject::invokeMethod(c.TmrDigit, "timeout");
    EXPECT_EQ(c.lblM->text(), "01");
    EXPECT_EQ(c.lblS->text(), "01");
    // Real time has to pass here, because the null input delivers the audio by the clock and the
    // ticks made by hand record nothing.
    runEventsFor(600);
    c.Stop_dig->click();
    EXPECT_FALSE(c.TmrDigit->isActive());
    EXPECT_TRUE(c.Save_Digit->isEnabled());
    EXPECT_TRUE(wavSizesMatch(tkkk("vocaltrack.wav")));
    dialogs.clearRecord();
    if (take == 0) {
      dialogs.cancelFile();
      c.Save_Digit->click();
      EXPECT_TRUE(dialogs.messages().empty()) << "a cancelled save says nothing";
      EXPECT_TRUE(QFile::exists(tkkk("vocaltrack.wav")));
      // Remembered for the next pass, which compares it with the copy in TAKES.
      unsaved = bytesOf(tkkk("vocaltrack.wav"));
    } else {
      const QString saved = path("digital.wav");
      dialogs.chooseFile(saved);
      c.Save_Digit->click();
      ASSERT_EQ(dialogs.messages().size(), 1u);
      EXPECT_EQ(dialogs.messages()[0].text, "Done!");
      EXPECT_EQ(dialogs.messages()[0].icon, MsgIcon::None);
      EXPECT_EQ(bytesOf(saved), bytesOf(tkkk("vocaltrack.wav")));
      const WavFile w = readWav(saved.toStdString(), false);
      EXPECT_GT(w.seconds(), 0.4);
    }
    // Loading is possible again after either outcome, and a cancelled save also closes the
    // recorder's save button.
    EXPECT_TRUE(c.CmdCarica->isEnabled());
    EXPECT_FALSE(c.Save_Digit->isEnabled());
  }
}

TEST_F(Recording, ThePackageMixdownOfTracksOfDifferentLengths) {
  writeWav(tmpk("a.wav"), 1.0);
  writeWav(tmpk("b.wav"), 1.7);
  writeWav(tmpk("notes.txt"), 0.1);  // not a track
  const QString saved = path("mixed.wav");
  dialogs.chooseFile(saved);
  controls().BtnMix->setEnabled(true);
  controls().BtnMix->click();
  EXPECT_TRUE(asked("Fatto!"));
  EXPECT_TRUE(wavSizesMatch(path("LiveTrack.wav")));
  const WavFile mix = readWav(path("LiveTrack.wav").toStdString(), false);
  // The longer track decides: 1.7 s are 74970 frames, and the 1 s track is simply silent after its
  // end.
  EXPECT_EQ(mix.frames, int64_t(1.7 * 44100));
  EXPECT_EQ(bytesOf(saved), bytesOf(path("LiveTrack.wav")));
  // The mixdown clears TMPK once it is done, so a second one needs the tracks put there again.
  EXPECT_EQ(QDir(ctx().folder.folder("TMPK")).entryList(QDir::Files), QStringList{})
      << "the package has to be loaded again";
  EXPECT_TRUE(controls().lblPos->text().startsWith("Pos: "));
}

// A second mixdown writes LiveTrack.wav again: the first, not saved, is kept before it.
TEST_F(Recording, ASecondMixdownKeepsTheFirstThatWasNotSaved) {
  // The kept folder takes its name from this path, so it begins with "Song".
  state().SongPath = path("Song.KPX");
  QByteArray first;
  // Different lengths tell the two mixes apart: 44100 frames for the one that is kept, 22050 for
  // the one that stays as LiveTrack.wav.
  for (double seconds : {1.0, 0.5}) {
    writeWav(tmpk("a.wav"), seconds);  // the mixdown empties TMPK after it
    controls().BtnMix->setEnabled(true);
    controls().BtnMix->click();  // "Save WAVE File As" cancelled
    if (first.isEmpty()) first = bytesOf(path("LiveTrack.wav"));
  }
  const QString kept = takesFolder(dir.path());
  ASSERT_FALSE(kept.isEmpty());
  EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("Song ")) << kept.toStdString();
  EXPECT_EQ(bytesOf(kept + "/LiveTrack.wav"), first);
  EXPECT_EQ(readWav(path("LiveTrack.wav").toStdString(), false).frames, int64_t(0.5 * 44100));
}

TEST_F(Recording, APackageMixdownWithoutTracksWritesAnEmptyWav) {
  // The file does hold WAV data, so leaving it out rests on the name's ending and not on the
  // content. The result is a valid header with no audio.
  writeWav(tmpk("facts.txt"), 0.1);  // no track among the files
  dialogs.cancelFile();
  controls().BtnMix->setEnabled(true);
  controls().BtnMix->click();
  EXPECT_TRUE(asked("Fatto!"));
  EXPECT_EQ(bytesOf(path("LiveTrack.wav")).size(), 44);
  EXPECT_TRUE(wavSizesMatch(path("LiveTrack.wav")));
}

TEST_F(Recording, APackageLongerThanTheLimitIsCutAfterTheBlockThatReachesIt) {
  // 240 s are 42336000 bytes of 16-bit stereo, more than the limit lets through.
  writeWav(tmpk("long.wav"), 240.0, [](int64_t, int) { return 0.1f; });
  dialogs.cancelFile();
  controls().BtnMix->setEnabled(true);
  controls().BtnMix->click();
  const QByteArray b = bytesOf(path("LiveTrack.wav"));
  ASSERT_GE(b.size(), 44);
  const uint32_t data = record::readLe32(reinterpret_cast<const uint8_t*>(b.constData()) + 40);
  EXPECT_EQ(qsizetype(data) + 44, b.size());
  // The limit is looked at after a block is written, so the data may pass it by less than one
  // block and never falls short of it.
  EXPECT_GE(data, record::kPackageMixLimit);
  EXPECT_LT(data, record::kPackageMixLimit + record::kMixBlockBytes);
  EXPECT_TRUE(QFile::exists(path("LiveTrack.wav"))) << "a cancelled save leaves it there";
}

TEST_F(Recording, TheLatencyCorrectionSettingIsKeptAndAWrongValueRefused) {
  QAction* entry = controls().mnutil->findChild<QAction*>("mnuLatency");
  ASSERT_NE(entry, nullptr);
  // The cases build on each other: a refused entry must leave the 12.5 accepted before it, and the
  // final 0 shows that the correction can be taken back. A decimal comma is read like a point.
  struct Case {
    const char* typed;
    double kept;
    bool refused;
  } cases[] = {{"-4.5", -4.5, false},
               {"12,5", 12.5, false},
               {"soon", 12.5, true},
               {"5000", 12.5, true},
               {"0", 0, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    dialogs.clearRecord();
    dialogs.answer(MsgAnswer::No);  // typed, not measured
    dialogs.typeInput(k.typed);
    entry->trigger();
    // One message is the question whether to measure or to type; a refusal adds the second.
    EXPECT_EQ(dialogs.messages().size(), k.refused ? 2u : 1u);
    EXPECT_DOUBLE_EQ(app->recording().latencyCorrectionMs(), k.kept);
    // Read back from the settings folder, not from the window, so it proves that the value reached
    // the disk.
    EXPECT_DOUBLE_EQ(readLatencyCorrection(dir.path()), k.kept) << "kept for the next start";
  }
}

TEST_F(Recording, InputLevelTextAndTheChosenInputAlone) {
  Controls& c = controls();
  for (int v : {0, 20, 100}) {
    c.sldInputLevel->setValue(v);
    // The slider runs upside down: at 20 the text says 80, at 100 it says 0.
    EXPECT_EQ(c.TextRec->text(), QString::number(100 - v));
  }
  c.cmbInput->setVisible(true);
  const int last = c.cmbInput->count() - 1;
  ASSERT_GE(last, 0);
  // Emitted by hand because Qt sends activated() for a choice by the user, not when the index is
  // changed in code.
  emit c.cmbInput->activated(last);
  EXPECT_TRUE(c.cmbInput->isHidden());
  // BASS keeps the on/off state as a flag in the returned value. The flag must be clear for the
  // chosen input and set for every other, which shows that choosing one turns the rest off.
  for (int i = 0; i <= last; ++i)
    EXPECT_EQ((BASS_RecordGetInput(i, nullptr) & BASS_INPUT_OFF) == 0, i == last) << i;

  // cmdstop gives the menus back and ends nothing.
  c.cmdstop->setEnabled(true);
  // Set to the opposite of what the click should leave, so the checks cannot pass on the values
  // the window started with.
  state().StreamEnded = true;
  c.mnutil->setEnabled(false);
  c.cmdstop->click();
  EXPECT_FALSE(c.cmdstop->isEnabled());
  EXPECT_FALSE(state().StreamEnded);
  EXPECT_TRUE(c.mnutil->isEnabled());
  EXPECT_FALSE(c.Timer3->isActive());
}

}  // namespace
}  // namespace quorvel::testing
