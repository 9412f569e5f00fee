/*
 * Takes the program from start to end. Form_Initialize checks the audio library before the
 * controls exist; Form_Load then prepares folders, configuration and controls and opens the
 * devices through BASSDLL. Each returns false once the end of the program has been requested, and
 * the caller must then go no further. At exit a running take is ended, the audio is released,
 * unsaved work is rescued and the temporary folders are emptied, in that order. The methods share
 * AppContext, whose controls may be null and are tested before use.
 */
#include "window/context/lifecycle.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appdata/file_names.h"
#include "appdata/sound_font_path.h"
#include "appdata/take_rescue.h"
#include "common/input_file.h"
#include "common/text_codec.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "platform/ui/pause.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "window/context/app_context.h"
#include "window/context/config_file.h"
#include "window/context/controls.h"
#include "window/context/master_volume.h"

namespace quorvel {

using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

namespace {

constexpr DWORD kVersion24 = 516;  // 0x0204 in the high word
constexpr int kMaxInputs = 256;    // a layer listing more is broken; stop there

const char* const kTempFiles[] = {"LiveTrack.wav", "BackingTrack.wav", "syncro.LRC"};
const char* const kTempFolders[] = {"TKKK", "TMPK"};
const QString kMainTitle = QStringLiteral("Quorvel Multitrack Recorder");

void logFault(const QString& what) {
  std::fprintf(stderr, "quorvel: %s\n", qPrintable(what));
}

// Every entry of `folder` named `name` without regard to case.
QStringList entriesNoCase(const QString& folder, const QString& name) {
  // A case-sensitive file system can hold LiveTrack.wav and livetrack.wav side by side, so there
  // may be several results. QDir::System makes the listing include broken links, which would
  // otherwise be passed over.
  QStringList out;
  const QStringList all =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& e : all)
    if (e.compare(name, Qt::CaseInsensitive) == 0) out << RPP(folder) + e;
  return out;
}

void removeFile(const QString& path) {
  QFile f(path);
  if (!f.remove()) logFault(QStringLiteral("cannot delete %1: %2").arg(path, f.errorString()));
}

}  // namespace

// A reported version of 0 is taken to mean that the library part is not usable; whether a non-zero
// version is the right one is checked later, in Form_Load.
LibraryChecks LibraryChecks::real() {
  LibraryChecks c;
  c.coreVersion = BASS_GetVersion();
  c.fxVersion = BASS_FX_GetVersion();
  c.coreUsable = c.coreVersion != 0;
  c.fxUsable = c.fxVersion != 0;
  return c;
}

int selectedRecordInput(const std::vector<RecordInput>& inputs) {
  int selected = -1;
  // The loop runs to the end so that the last match wins: on, off, on gives 2, and an empty list
  // gives -1. Flags of -1, BASS's answer to a failed query, have every bit set, so such an input
  // counts as off.
  for (size_t i = 0; i < inputs.size(); ++i)
    if (!(inputs[i].flags & BASS_INPUT_OFF)) selected = static_cast<int>(i);
  return selected;
}

QString libraryText(const char* s) {
  if (!s) return {};
  return decodeFileText(std::string_view(s, std::strlen(s)));
}

AppLifecycle::AppLifecycle(AppContext& ctx, LibraryChecks checks)
    : ctx_(ctx), checks_(std::move(checks)) {}

void StandardEnding::closeOtherWindows() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != ctx_.window && top->isVisible()) top->close();
}

// QCoreApplication::exit only asks the loop to stop and then returns, so callers must still return
// by themselves. std::exit does not come back, and the destructors of local objects do not run.
void StandardEnding::endProgram(int code) {
  // Inside the event loop, leave it so the windows go down in order; before it
  // (a fatal start-up message) there is nothing to unwind.
  if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0)
    QCoreApplication::exit(code);
  else
    std::exit(code);
}

void AppLifecycle::endProgram(int code) {
  ctx_.ending().endProgram(code);
}

// Without an initialised device BASS creates no stream and the flag becomes 0, so the probe is
// repeated after BASSDLL has opened one. FloatFlag holds either the BASS flag itself or 0 and can
// be combined with other stream flags as it is.
void AppLifecycle::probeFloat() {
  const HSTREAM h = BASS_StreamCreate(44100, 2, BASS_SAMPLE_FLOAT, nullptr, nullptr);
  if (h) {
    BASS_StreamFree(h);
    ctx_.state.FloatFlag = BASS_SAMPLE_FLOAT;
  } else {
    ctx_.state.FloatFlag = 0;
  }
}

bool AppLifecycle::Form_Initialize() {
  QDir::setCurrent(ctx_.folder.path);
  if (!checks_.coreUsable) {
    ctx_.dialogs.msgBox(QStringLiteral("BASS.DLL does not exists"), MsgButtons::Ok,
                        MsgIcon::Critical, QStringLiteral("BASS.DLL"));
    endProgram(1);
    return false;
  }
  if (!checks_.fxUsable) {
    ctx_.dialogs.msgBox(QStringLiteral("BASS_FX.DLL does not exists!"), MsgButtons::Ok,
                        MsgIcon::Critical, QStringLiteral("BASS_FX.DLL"));
    endProgram(1);
    return false;
  }
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
  probeFloat();
  ctx_.state.VocalDsp = 0;
  return true;
}

bool AppLifecycle::Form_Load() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (c) {
    if (c->tmrPlaybackPosition) c->tmrPlaybackPosition->stop();
    if (c->tmrMidiTest) c->tmrMidiTest->stop();
  }
  ctx_.subsystems.recorder().createEncoder();
  centreWindow();
  Clear();
  // Said before MakeDir, so the user knows which folder is in use before any message about the
  // working folders inside it.
  if (const AppFolder& f = ctx_.folder; !f.unwritable.isEmpty())
    ctx_.dialogs.msgBox(QStringLiteral("The application folder %1 cannot be written.\r\n"
                                       "Quorvel uses %2 instead: its working folders and "
                                       "config.krn are kept there.")
                            .arg(f.unwritable, f.path),
                        MsgButtons::Ok, MsgIcon::Exclamation, kMainTitle);
  MakeDir();
  confload();
  if (c && c->Picture3) {
    c->Picture3->setBackgroundColor(QColor(64, 64, 64));
    c->Picture3->refresh();
  }
  LyricsLook& look = ctx_.lyricsLook;
  look.DrawStyle = 1;
  // Black stands for "not set": the mask drops the alpha byte, so both an invalid QColor and a
  // chosen black give 0 and are replaced.
  if ((look.SungColor.rgb() & 0xFFFFFF) == 0) look.SungColor = QColor(255, 0, 0);
  if ((look.NextColor.rgb() & 0xFFFFFF) == 0) look.NextColor = QColor(255, 255, 255);

  // The high word carries the major and minor version: 0x02041100 >> 16 is 0x0204, or 516, and
  // passes, while any 2.3 or 2.5 library is turned away.
  if ((checks_.coreVersion >> 16) != kVersion24) {
    ctx_.dialogs.msgBox(QStringLiteral("An incorrect version of BASS.DLL was loaded"),
                        MsgButtons::Ok, MsgIcon::Critical);
    endProgram(1);
    return false;
  }
  if ((checks_.fxVersion >> 16) != kVersion24) {
    ctx_.dialogs.msgBox(
        QStringLiteral("An incorrect version of BASS_FX.DLL was loaded (2.4 is required)"),
        MsgButtons::Ok, MsgIcon::Critical);
    endProgram(1);
    return false;
  }
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
  s.MidiTempoFactor = 1.0f;
  BASSDLL();
  // BASSDLL probes only when both recording and output opened. This call covers a machine that has
  // an output but no recording device.
  probeFloat();
  s.EqOn = false;
  ctx_.spectrum = makeSpectrumBitmap();

  // Lets the next ensureSoundFont load the font again, whatever an earlier attempt came to.
  soundFontTried_ = false;

  ZeroVariables();
  if (c) {
    if (c->Check1[3]) {
      c->Check1[3]->setChecked(false);
      c->Check1[3]->setEnabled(false);
    }
    if (c->Slider2[3]) c->Slider2[3]->setEnabled(false);
    if (c->SldMidi) c->SldMidi->setEnabled(false);
    if (c->Timer2) c->Timer2->stop();
    if (c->Timer3) c->Timer3->stop();
    if (c->Picture2) c->Picture2->setEnabled(false);
    if (c->cmdplaystop) c->cmdplaystop->setEnabled(false);
  }
  s.StreamEnded = false;
  return true;
}

void AppLifecycle::ensureSoundFont() {
  if (soundFontTried_) return;
  // Set before the attempt, so a font that fails to load is not tried again at each MIDI song.
  soundFontTried_ = true;
  PlayerState& s = ctx_.state;
  const QString font = defaultSoundFontPath(ctx_.folder);
  // The name is kept in a variable because constData points into it and must stay valid during the
  // call below.
  const QByteArray fontPath = localFileName(font);
  s.SoundFont = BASS_MIDI_FontInit(fontPath.constData(), 0);
  if (s.SoundFont) {
    // The default font of every MIDI stream (handle 0), all presets of bank 0.
    const BASS_MIDI_FONT entry{s.SoundFont, -1, 0};
    BASS_MIDI_StreamSetFonts(0, &entry, 1);
    BASS_MIDI_FontSetVolume(s.SoundFont, 0.5f);
    // Recorded only on success, so a failed load leaves the earlier path in place.
    s.SoundFontPath = font;
  }
}

void AppLifecycle::centreWindow() {
  QWidget* w = ctx_.window;
  if (!w) return;
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The whole screen counts here, task bars included, unlike frmMain::centreOnScreen. On a screen
  // 1920 wide starting at 0, a frame 1064 wide goes to x = 960 - 532 = 428.
  const QRect g = screen->geometry();
  const QSize size = w->frameGeometry().size();
  w->move(g.x() + g.width() / 2 - size.width() / 2, g.y() + g.height() / 2 - size.height() / 2);
}

void AppLifecycle::BASSDLL() {
  PlayerState& s = ctx_.state;
  QDir::setCurrent(ctx_.folder.path);
  // BASS_Init refuses a device that is already initialised, so a repeated call has to free it
  // first. Streams on that device go with it, and handles kept from before are no longer valid.
  BASS_Free();
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
  void* owner = ctx_.window;
  // BASS_Free leaves the recording side open; a capture device still open counts.
  const bool recordOk =
      BASS_RecordInit(ctx_.recordDevice) != 0 || BASS_ErrorGetCode() == BASS_ERROR_ALREADY;
  bool outputOk = BASS_Init(ctx_.outputDevice, 44100, 0, owner, nullptr) != 0;
  if (!outputOk) {
    // No usable output device: take the layer's null device, which plays in real
    // time into nothing. Positions, syncs and every clock of the program need a
    // device that runs, so a machine without sound still plays songs silently.
    outputOk = BASS_Init(0, 44100, 0, owner, nullptr) != 0;
  }
  // MASTER is in force before the first song plays, not from the monitor's first tick.
  if (outputOk) applyMasterVolume(ctx_.controls);
  if (recordOk && outputOk) {
    probeFloat();
    std::vector<RecordInput> inputs;
    for (int i = 0; i < kMaxInputs; ++i) {
      const char* name = BASS_RecordGetInputName(i);
      // BASS returns null for an index past the last input, which ends the list.
      if (!name) break;
      inputs.push_back({libraryText(name), BASS_RecordGetInput(i, nullptr)});
    }
    s.RecInputIndex = selectedRecordInput(inputs);
    if (Controls* c = ctx_.controls; c && c->cmbInput) {
      // Emptied first, so a second run does not list the inputs twice.
      c->cmbInput->clear();
      for (const RecordInput& in : inputs) c->cmbInput->addItem(in.name);
      // Adding to an empty combo box selects entry 0 by itself. Setting the index explicitly
      // corrects that, and -1 leaves nothing selected.
      c->cmbInput->setCurrentIndex(s.RecInputIndex);
    }
  }
  s.RecStep = 200000;
  s.releaseRecBuffer();
}

void AppLifecycle::MakeDir() {
  const QStringList notes = makeWorkFolders(ctx_.folder);
  if (notes.isEmpty()) return;
  for (const QString& n : notes) logFault(n);
  // Said once, at start-up: every later load and the exit use the stand-in quietly.
  ctx_.dialogs.msgBox(notes.join(QStringLiteral("\r\n\r\n")), MsgButtons::Ok, MsgIcon::Exclamation,
                      kMainTitle);
}

void AppLifecycle::KillTemp() {
  emptyTemp(false, true);
}

void AppLifecycle::endOfProgram(bool tell) {
  // The take is ended first, so that the rescue inside emptyTemp finds finished files to move.
  ctx_.subsystems.recorder().endTake();
  releaseAudio();
  emptyTemp(true, tell);
}

QStringList AppLifecycle::tempFolders(const QString& name) const {
  QStringList dirs = entriesNoCase(ctx_.folder.path, name);
  if (ctx_.folder.standIns.contains(name)) dirs << ctx_.folder.standIns.value(name);
  return dirs;
}

QStringList AppLifecycle::keepUnsaved(bool tell) {
  const QString& app = ctx_.folder.path;
  QStringList stayed;
  for (const QString& dir : tempFolders(QStringLiteral("TKKK"))) {
    // A TKKK that is a link is not searched for takes; emptyTemp does not follow it either, so
    // what it points to stays where it is.
    if (QFileInfo(dir).isSymLink()) continue;
    const Rescue r = rescueUnsaved(app, dir);
    const QString said = rescueMessage(r);
    // An empty message means there is nothing to tell about this folder, and nothing of it is
    // spared.
    if (said.isEmpty()) continue;
    logFault(said);
    if (tell)
      ctx_.dialogs.msgBox(said, MsgButtons::Ok,
                          r.keepTemp() ? MsgIcon::Exclamation : MsgIcon::Information, kMainTitle);
    // Both the folder and the mix beside it are spared, even if just one of them could not move.
    // emptyTemp compares these paths as strings, so the spelling has to match what entriesNoCase
    // and tempFolders produce.
    if (r.keepTemp()) stayed << dir << findNoCase(app, QStringLiteral("LiveTrack.wav"));
  }
  return stayed;
}

bool AppLifecycle::keepUnsavedWork() {
  // Also true when there was nothing to rescue, since the list of what stayed is then empty.
  return keepUnsaved(true).isEmpty();
}

void AppLifecycle::emptyTemp(bool subFolders, bool tell) {
  const QString& app = ctx_.folder.path;
  // A take is never emptied away: it moves first, and what could not move stays.
  const QStringList spared = keepUnsaved(tell);
  // A folder that happens to bear one of these names is left alone, as is a link to a folder.
  for (const char* name : kTempFiles)
    for (const QString& p : entriesNoCase(app, QString::fromLatin1(name)))
      if (!QFileInfo(p).isDir() && !spared.contains(p)) removeFile(p);
  // keepUnsaved looks at TKKK alone, so TMPK is emptied even when a take had to stay behind.
  for (const char* sub : kTempFolders) {
    // Files and links (removed as links). A TKKK or TMPK that is a link is never followed:
    // deleting "every file" there would empty whatever it points to.
    for (const QString& dir : tempFolders(QString::fromLatin1(sub)))
      if (!spared.contains(dir))
        for (const QString& fault : emptyFolderNoFollow(dir, subFolders)) logFault(fault);
  }
}

void AppLifecycle::ZeroVariables() {
  PlayerState& s = ctx_.state;
  // The state is reset before the controls: unchecking a checked box emits its signals at once,
  // and whatever is connected to them then finds the song data already cleared.
  s.NextUnit = 0;
  s.Lyrics.clear();
  s.SlotVolume.fill(0);
  if (Controls* c = ctx_.controls) {
    if (c->Slider2[3]) {
      c->Slider2[3]->setValue(0);
      c->Slider2[3]->setEnabled(false);
    }
    if (c->SldMidi) {
      c->SldMidi->setValue(0);
      c->SldMidi->setEnabled(false);
    }
    if (c->Check1[3]) c->Check1[3]->setChecked(false);
  }
}

void AppLifecycle::Clear() {
  Controls* c = ctx_.controls;
  if (!c) return;
  for (ui::PictureBox* p : {c->Picture1, c->Picture5, c->Picture3})
    if (p) p->clear();
  if (c->Timer3) c->Timer3->stop();
  if (c->Picture6) c->Picture6->setVisible(false);
  if (c->LblRem) c->LblRem->setVisible(false);
}

void AppLifecycle::Error_(const QString& message) {
  // BASS keeps the code of the latest call for each thread. Error_ therefore has to run on the
  // thread where the call failed, with no other BASS call in between.
  const QString text = message + QStringLiteral("\r\n\r\nBASS Error Code: ") +
                       QString::number(BASS_ErrorGetCode()) +
                       QStringLiteral("\r\nBASS_FX Error Code: ");
  ctx_.dialogs.msgBox(text, MsgButtons::Ok, MsgIcon::Exclamation, QStringLiteral("Error"));
}

bool AppLifecycle::PerPausa() {
  void* owner = ctx_.window;
  // As at start-up: without a device the null device keeps the program running; and the
  // restarted library plays at MASTER, not at its own full volume.
  if (BASS_Init(-1, 44100, 0, owner, nullptr) || BASS_Init(0, 44100, 0, owner, nullptr)) {
    applyMasterVolume(ctx_.controls);
    return true;
  }
  // Reached when both attempts failed, so the code in the box belongs to the second one, the null
  // device.
  Error_(QStringLiteral("Can't initialize device"));
  endProgram(1);
  return false;
}

void AppLifecycle::Form_KeyDown(int keyCode, Qt::KeyboardModifiers /*shift*/) {
  if (keyCode != Qt::Key_S) return;
  const QString& path = ctx_.state.SongPath;
  if (path.isEmpty()) return;
  // The endings are compared without a dot and in one case, so "a.Mp3" matches, and "XT" matches
  // any path ending in those letters, .txt included. These are tested before songKind is asked
  // about MIDI.
  const QString upper = path.toUpper();
  const QString lower = path.toLower();
  if (upper.endsWith(QLatin1String("KPX")) || upper.endsWith(QLatin1String("XT")) ||
      lower.endsWith(QLatin1String("mp3")) || lower.endsWith(QLatin1String("wav"))) {
    ctx_.subsystems.audio().stopSong();
  } else if (songKind(path) == SongKind::Midi) {
    ctx_.subsystems.midi().stopSong();
  }
}

void AppLifecycle::releaseAudio() {
  // The capture is stopped before its buffer goes: the recording thread writes
  // into RecBuffer until BASS_RecordFree returns.
  BASS_RecordFree();
  // Goes before BASS_Free because it depends only on the recording side, which is closed by now.
  ctx_.state.releaseRecBuffer();
  BASS_Free();
}

void AppLifecycle::MnuExit_Click() {
  if (ctx_.dialogs.msgBox(QStringLiteral("Exit ?"), MsgButtons::YesNo, MsgIcon::Information,
                          QStringLiteral("Quorvel Multitrack Recorder")) != MsgAnswer::Yes)
    return;
  // Stopped before the audio goes: the boxes of the rescue keep the event loop running, and a tick
  // would otherwise arrive after the library was freed.
  if (ctx_.controls && ctx_.controls->Timer1) ctx_.controls->Timer1->stop();
  endOfProgram(true);
  ctx_.ending().closeOtherWindows();
  endProgram(0);
}

void AppLifecycle::Form_Unload(bool& cancel) {
  // Stays true after a Yes as well, because the program then ends through endProgram and not by
  // this window closing.
  cancel = true;
  if (ctx_.dialogs.msgBox(QStringLiteral("Exit ?"), MsgButtons::YesNo, MsgIcon::Information,
                          QStringLiteral("Quorvel Soft Synth")) != MsgAnswer::Yes)
    return;
  endOfProgram(true);
  ctx_.pause.wait(2000);
  ctx_.ending().closeOtherWindows();
  endProgram(0);
}

void AppLifecycle::confload() {
  // The qualifier is needed: inside the class the member of the same name hides the free function.
  quorvel::confload(ctx_.state, ctx_.folder.file(QStringLiteral("config.krn")));
}

bool AppLifecycle::confsave(QString* error) {
  return quorvel::confsave(ctx_.state, ctx_.folder.file(QStringLiteral("config.krn")), error);
}

void AppLifecycle::SaveC_Click() {
  // "Done!" only when the record really is on disk.
  QString why;
  if (!confsave(&why)) {
    ctx_.dialogs.msgBox(QStringLiteral("The configuration could not be saved: %1\r\n"
                                       "The previous config.krn is unchanged.")
                            .arg(why),
                        MsgButtons::Ok, MsgIcon::Exclamation, kMainTitle);
    return;
  }
  ctx_.dialogs.msgBox(QStringLiteral("Done!"), MsgButtons::Ok, MsgIcon::Question);
}

void AppLifecycle::dismenu() {
  if (Controls* c = ctx_.controls)
    for (QMenu* m : {c->MnuFile, c->mnutil, c->cvmenu})
      if (m) m->setEnabled(false);
}

// More than the reverse of dismenu: it also enables wavp3 and CmdCarica, the latter being one of
// the two that dmenu disables.
void AppLifecycle::enamenu() {
  Controls* c = ctx_.controls;
  if (!c) return;
  for (QMenu* m : {c->MnuFile, c->mnutil, c->cvmenu})
    if (m) m->setEnabled(true);
  if (c->wavp3) c->wavp3->setEnabled(true);
  if (c->CmdCarica) c->CmdCarica->setEnabled(true);
}

void AppLifecycle::dmenu() {
  Controls* c = ctx_.controls;
  if (!c) return;
  if (c->CmdCarica) c->CmdCarica->setEnabled(false);
  if (c->mnew) c->mnew->setEnabled(false);
}

}  // namespace quorvel
