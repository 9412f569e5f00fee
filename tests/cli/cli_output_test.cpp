// Where render writes, and what it does when writing fails: real files, links, FIFOs,
// devices, a full tmpfs, a file-size limit, standard output, terminals and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "cli/cmd_song.h"
#include "cli_test_support.h"
#include "platform/audio/engine/engine.h"
#include "song/song_streams.h"
#include "wav_reader.h"

namespace quorvel::cli::testing {
namespace {

// Renders a short tone or a long MIDI song to many kinds of output and checks both the result and
// what is left when writing fails: an earlier file unchanged and no .quorvel-* temporary behind.
// Tests that use run() stay in this process, so they can preset the WAV writer's byte count. Tests
// that need their own limits, user, standard output, terminal or signal start the built executable
// instead. The last two tests leave the output file aside and check the wording of error messages
// and of the help.
const QString kExe = QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-cli");
const char* const kFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// The RIFF size field has 32 bits and counts 36 header bytes besides the data. That leaves
// 4294967259 bytes, rounded down to whole 4-byte stereo frames: 4294967256, or 6:45:47 at 176400
// bytes a second.
constexpr uint64_t kWavMaxData = (0xFFFFFFFFull - 36) / 4 * 4;

// The marker keeps a file that is missing or cannot be opened apart from an empty one.
QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Uses lstat, so a link reports itself and not its target; 0 means nothing is there.
mode_t modeOf(const QString& path) {
  struct stat st {};
  return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

QStringList temporaries(const QString& dir) {
  // The names begin with a dot, so without QDir::Hidden the list would always be empty and the
  // checks for leftovers would prove nothing.
  return QDir(dir).entryList({".quorvel-*"}, QDir::Hidden | QDir::Files | QDir::System);
}

// Frames of a 44.1 kHz stereo WAV; -1 when it does not open, -2 when it is another kind.
int64_t wavFrames(const QString& path) {
  const quorvel::testing::WavFile w =
      quorvel::testing::readWav(QFile::encodeName(path).toStdString(), false);
  if (!w.opened) return -1;
  return w.rate == 44100 && w.channels == 2 ? w.frames : -2;
}

struct ExeRun {
  // Starts at -1 so that a run that never finished cannot be read as exit code 0.
  int code = -1;
  bool crashed = false;
  QByteArray out, err;
};

// Runs the executable to its end. inChild is called in the child before the program is loaded, so
// limits or a change of user do not touch the test process. With stdoutFile set, out stays empty.
// A program that fails to start or takes over 60 s gives code -1, and the QProcess destructor
// kills it if it still runs.
ExeRun runExe(const QStringList& args, const std::function<void()>& inChild = {},
              const QString& stdoutFile = {}) {
  QProcess p;
  if (inChild) p.setChildProcessModifier(inChild);
  if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
  p.start(kExe, args);
  ExeRun r;
  if (!p.waitForFinished(60000)) return r;
  r.code = p.exitCode();
  r.crashed = p.exitStatus() == QProcess::CrashExit;
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

class CliOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    // With this mask a new file made with 0666 ends up as 0644, whatever mask the tests were
    // started with. Child processes inherit it.
    oldMask_ = umask(022);
    tone_ = writeTone("tone.wav", 1.0);
  }
  void TearDown() override {
    umask(oldMask_);
    // The preset count is shared by the whole process, so it is cleared here even when a test
    // stopped early; otherwise later renders would hit the size limit.
    quorvel::audio::setWavWriterStartForTest(0);
  }
  QString path(const QString& name) const { return dir_.filePath(name); }
  QString writeTone(const QString& name, double seconds) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(QFile::encodeName(path(name)).constData(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    // Interleaved stereo: samples 2k and 2k+1 both belong to frame k, hence i / 2 in the sine and
    // half the vector's size as the frame count. One second is 44100 frames or 176400 bytes on
    // disk.
    std::vector<float> st(size_t(seconds * 44100) * 2);
    for (size_t i = 0; i < st.size(); ++i)
      st[i] = float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(i / 2) / 44100));
    sf_writef_float(f, st.data(), sf_count_t(st.size() / 2));
    sf_close(f);
    return path(name);
  }
  QString plant(const QString& name, const QByteArray& bytes, mode_t mode = 0644) {
    QFile f(path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    // Set after the file exists, since the umask would trim a mode given at creation. It also
    // resets the mode of a file planted before.
    chmod(QFile::encodeName(path(name)).constData(), mode);
    return path(name);
  }
  QTemporaryDir dir_;
  QString tone_;
  mode_t oldMask_ = 0;
};

TEST_F(CliOutput, WritesRegularFilesAndThroughLinksRefusesTheRest) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath("sub"));
  ASSERT_TRUE(QDir(dir_.path()).mkpath("folder.wav"));
  ASSERT_EQ(mkfifo(QFile::encodeName(path("fifo.wav")).constData(), 0644), 0);
  // A link to a character device: the refusal has to come from what the link leads to, not from
  // the link itself.
  ASSERT_TRUE(QFile::link("/dev/full", path("full.wav")));
  plant("kept.wav", "old take", 0640);
  plant("sub/real.wav", "old take", 0600);
  ASSERT_TRUE(QFile::link("sub/real.wav", path("link.wav")));
  // The target does not exist yet, so the render has to create it in sub/ and not put a file in
  // place of the link.
  ASSERT_TRUE(QFile::link("sub/made.wav", path("dangling.wav")));

  struct Case {
    const char* out;
    const char* written;  // the file holding the render; null when refused
    mode_t mode;          // of the written file, or the kind that must stay
    const char* message;
  } const cases[] = {
      {"new.wav", "new.wav", 0644, nullptr},
      {"UPPER.WAV", "UPPER.WAV", 0644, nullptr},
      {"kept.wav", "kept.wav", 0640, nullptr},
      {"link.wav", "sub/real.wav", 0600, nullptr},
      {"dangling.wav", "sub/made.wav", 0644, nullptr},
      {"fifo.wav", nullptr, S_IFIFO, "it is a FIFO, not a regular file; it is left alone"},
      {"full.wav", nullptr, S_IFLNK, "it is a device, not a regular file; it is left alone"},
      {"folder.wav", nullptr, S_IFDIR, "it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const CliRun r = run({"render", tone_, "-o", path(c.out)});
    EXPECT_TRUE(r.out.isEmpty());
    if (c.written) {
      EXPECT_EQ(r.code, 0) << r.err.toStdString();
      EXPECT_EQ(wavFrames(path(c.written)), 44100);
      // The mask drops the file-kind bits. 0640 and 0600 differ from the 0644 of a new file, so
      // they show that an existing file's permissions are carried over.
      EXPECT_EQ(modeOf(path(c.written)) & 07777, c.mode);
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err.toStdString(), "quorvel-cli render: cannot write " +
                                         path(c.out).toStdString() + ": " + c.message +
                                         " (BASS error 2)\n")
          << r.err.toStdString();
      // For full.wav the kind is that of the link, which has to remain a link after the refusal.
      EXPECT_EQ(modeOf(path(c.out)) & S_IFMT, c.mode);
    }
  }
  EXPECT_TRUE(S_ISLNK(modeOf(path("link.wav"))));
  EXPECT_TRUE(S_ISCHR(modeOf("/dev/full")));
  // Both folders are searched, because the output behind link.wav and dangling.wav lies in sub/.
  EXPECT_EQ(temporaries(dir_.path()) + temporaries(path("sub")), QStringList{});

  // The name says WAV, in any letter case, or it is standard output.
  for (const char* name : {"song.mp3", "song.wav.part", "song"}) {
    SCOPED_TRACE(name);
    const CliRun r = run({"render", tone_, "-o", path(name)});
    // Code 2 marks a wrong command line; code 1, as above, a render that failed.
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("its name ends in .wav")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(name)));
  }
}

TEST_F(CliOutput, AFullFileSystemKeepsTheOldFile) {
  const QString mnt = path("small");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("small"));
  // Mounting needs privileges that an ordinary user lacks, so failure here skips the test.
  if (mount("tmpfs", QFile::encodeName(mnt).constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno) << "); "
                 << "FileSizeLimitAndDevFull covers failing writes";
  // Unmounts on every way out, including a failed ASSERT and the skip further down, and before the
  // fixture removes its folder. MNT_DETACH works even while a file there is still open.
  struct Unmount {
    QByteArray at;
    ~Unmount() { umount2(at.constData(), MNT_DETACH); }
  } unmount{QFile::encodeName(mnt)};
  const QString out = mnt + "/out.wav";
  // 4410 frames make 17684 bytes with the header, which fits in 64 KiB; the one-second render does
  // not.
  QFile::copy(writeTone("short.wav", 0.1), out);  // 17 KB: a good earlier render
  const QByteArray before = contents(out);

  const CliRun r = run({"render", tone_, "-o", out});  // 176 KB
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "quorvel-cli render: cannot write " + out +
                       ": No space left on device (BASS error 1000)\n");
  EXPECT_EQ(contents(out), before);
  EXPECT_EQ(temporaries(mnt), QStringList{});

  // A full disk ends the work when it happens, not an hour of song later (the whole
  // render takes some 20 s here).
  if (!QFileInfo::exists(kFont)) GTEST_SKIP() << kFont << " not installed";
  Track hour;
  // No tempo event, so MIDI's default of 120 bpm holds: 7200 quarters of 0.5 s are 3600 s, about
  // 635 MB as a WAV.
  hour.at(0, {0xC0, 73}).noteAt(0, 7200 * 480, 69);
  const QString song = plant("hour.mid", smf(0, 480, {hour.endAt(7200 * 480)}));
  QElapsedTimer t;
  t.start();
  const CliRun long_ = run({"render", song, "-o", out, "--soundfont", kFont});
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(long_.code, 1);
  EXPECT_TRUE(long_.err.contains("No space left on device")) << long_.err.toStdString();
  EXPECT_EQ(contents(out), before);
}

TEST_F(CliOutput, FileSizeLimitAndDevFull) {
  // Failing writers on any machine: the kernel's file-size limit, and /dev/full behind
  // standard output.
  const QString out = plant("out.wav", "the good take", 0640);
  const ExeRun limited = runExe({"render", tone_, "-o", out}, [] {
    // Going over the limit raises SIGXFSZ, which kills the process by default. Ignored, it lets
    // the write fail with an error that the program can report. Both the ignored signal and the
    // limit stay in force when the executable is loaded.
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &lim);
  });
  EXPECT_EQ(limited.code, 1);
  EXPECT_FALSE(limited.crashed);
  EXPECT_EQ(limited.err, "quorvel-cli render: cannot write " + out.toUtf8() +
                             ": File too large (BASS error 1000)\n");
  EXPECT_EQ(contents(out), "the good take");
  EXPECT_EQ(modeOf(out) & 07777, 0640u);
  EXPECT_EQ(temporaries(dir_.path()), QStringList{});

  // Every write to /dev/full fails with "No space left on device".
  const ExeRun full = runExe({"render", tone_, "-o", "-"}, {}, "/dev/full");
  EXPECT_EQ(full.code, 1);
  EXPECT_EQ(full.err,
            "quorvel-cli render: cannot write standard output: No space left on device "
            "(BASS error 1000)\n");
}

TEST_F(CliOutput, AFolderThatCannotBeWritten) {
  // As root, as nobody in a folder of root's; else in a folder without write permission.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("locked"));
  // QTemporaryDir makes its folder for the owner alone; another user has to pass through it to
  // reach the tone and the locked folder.
  chmod(QFile::encodeName(dir_.path()).constData(), 0755);
  // Permission bits do not stop root, so as root the folder stays 0755 and the child changes to a
  // user who may not write there.
  chmod(QFile::encodeName(path("locked")).constData(), geteuid() == 0 ? 0755 : 0555);
  const QString out = path("locked/OUT.wav");
  const ExeRun r = runExe({"render", tone_, "-o", out}, [] {
    // The group goes first: once the user is no longer root, setgid would be refused. Code 99 sets
    // a failed switch apart from the program's own exit codes.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
  });
  // Write permission returns so that anything left inside can be deleted with the temporary
  // folder.
  chmod(QFile::encodeName(path("locked")).constData(), 0755);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "quorvel-cli render: cannot write " + out.toUtf8() +
                       ": Permission denied (BASS error 2)\n");
  EXPECT_FALSE(QFile::exists(out));
}

TEST_F(CliOutput, StandardOutput) {
  const QString file = path("file.wav");
  ASSERT_EQ(run({"render", tone_, "-o", file}).code, 0);
  const QByteArray reference = contents(file);

  // Redirected to a file the header gets its sizes as a named output does.
  const QString redirected = path("redirected.wav");
  const ExeRun toFile = runExe({"render", tone_, "-o", "-"}, {}, redirected);
  EXPECT_EQ(toFile.code, 0) << toFile.err.toStdString();
  EXPECT_EQ(contents(redirected), reference);

  // Through a pipe the sizes cannot be patched: they say "until the data ends".
  const ExeRun piped = runExe({"render", tone_, "-o", "-"});
  EXPECT_EQ(piped.code, 0) << piped.err.toStdString();
  EXPECT_TRUE(piped.err.isEmpty());
  ASSERT_EQ(piped.out.size(), reference.size());
  // Bytes 4 to 7 hold the RIFF size and bytes 40 to 43 the data size. Both are all ones because a
  // pipe cannot be rewound to fill them in once the length is known.
  EXPECT_EQ(piped.out.mid(4, 4), QByteArray(4, '\xFF'));
  EXPECT_EQ(piped.out.mid(40, 4), QByteArray(4, '\xFF'));
  EXPECT_EQ(piped.out.mid(44), reference.mid(44));
  const QString saved = path("piped.wav");
  {
    // The inner scope closes the file, so its buffered bytes are on disk before wavFrames reads
    // it.
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(piped.out);
  }
  EXPECT_EQ(wavFrames(saved), 44100);
}

TEST_F(CliOutput, NoWavPastFourGiB) {
  if (!QFileInfo::exists(kFont)) GTEST_SKIP() << kFont << " not installed";
  // A 1.5 KB damaged MIDI file claiming 46 million seconds: refused before writing.
  Track slow;
  // The slowest tempo a MIDI file can state, 16.78 s a quarter, with the longest delta time it can
  // encode: 0x0FFFFFFF ticks at 96 a quarter are about 2.8 million quarters.
  slow.tempoAt(0, 0xFFFFFF).noteAt(0, 0x0FFFFFFF, 69);
  const QString song = plant("long.mid", smf(0, 96, {slow.endAt(0x0FFFFFFF)}));
  const QString out = plant("out.wav", "the good take");
  const CliRun r = run({"render", song, "-o", out, "--soundfont", kFont});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("longer than a WAV file can hold (6:45:47); nothing was written"))
      << r.err.toStdString();
  EXPECT_EQ(contents(out), "the good take");

  // The writer's own guard, for lengths no plan foresaw: its count starts 0.5 s short of
  // the limit, so the 1 s tone runs into it.
  quorvel::audio::setWavWriterStartForTest(kWavMaxData - 44100 * 2);
  const CliRun past = run({"render", tone_, "-o", out});
  EXPECT_EQ(past.code, 1);
  EXPECT_EQ(past.err, "quorvel-cli render: cannot write " + out +
                          ": a WAV file holds at most 4 GiB (6 h 45 min of audio) "
                          "(BASS error 1001)\n");
  EXPECT_EQ(contents(out), "the good take");
  EXPECT_EQ(temporaries(dir_.path()), QStringList{});

  // Up to the limit exactly is still a WAV, its sizes the largest that fit.
  quorvel::audio::setWavWriterStartForTest(kWavMaxData - 44100 * 4);
  const CliRun fits = run({"render", tone_, "-o", out});
  EXPECT_EQ(fits.code, 0) << fits.err.toStdString();
  // Only the count was preset and no bytes were written for it, so the file is small while its
  // header states the largest sizes.
  EXPECT_EQ(QFileInfo(out).size(), 44 + 44100 * 4);
  const QByteArray header = contents(out).left(44);
  // Reads a little-endian number from its highest byte down. The cast to uint8_t keeps bytes above
  // 0x7F from being sign-extended.
  auto le32 = [&](int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(header[at + i]);
    return v;
  };
  EXPECT_EQ(le32(40), kWavMaxData);
  EXPECT_EQ(le32(4), kWavMaxData + 36);
}

TEST_F(CliOutput, ProgressOnlyOnATerminal) {
  // In-process: the bar for a terminal, ending complete on a line of its own.
  CliRun shown;
  {
    // The streams write into the strings through a buffer and flush when they are destroyed, so
    // the block has to end before shown is read.
    QTextStream out(&shown.out), err(&shown.err);
    CliIo io{out, err, true};
    shown.code = runCli({"render", tone_, "-o", path("a.wav")}, commands(), io);
  }
  EXPECT_EQ(shown.code, 0);
  EXPECT_TRUE(shown.err.startsWith("\rrendering [")) << shown.err.toStdString();
  EXPECT_TRUE(shown.err.endsWith("[##############################] 100%  0:01 of 0:01\x1b[K\n"))
      << shown.err.toStdString();
  EXPECT_TRUE(run({"render", tone_, "-o", path("b.wav")}).err.isEmpty());

  // The executable decides by its standard error: a pipe gets nothing, a terminal the bar.
  EXPECT_TRUE(runExe({"render", tone_, "-o", path("c.wav")}).err.isEmpty());
  // Runs the executable with a pseudo-terminal as its standard input, output and error, and
  // returns everything it printed there. The code is -1 when a signal ended it.
  auto onTerminal = [&](const QStringList& args, int* code) {
    std::vector<QByteArray> bytes;
    std::vector<char*> argv;
    bytes.push_back(QFile::encodeName(kExe));
    for (const QString& a : args) bytes.push_back(a.toUtf8());
    // Pointers are taken only after all the strings are in place, and bytes has to outlive argv.
    // The closing null is what execv uses to find the end.
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      execv(argv[0], argv.data());
      // Reached only when execv fails. It ends the child at once, so that the forked copy does not
      // carry on running tests.
      _exit(127);
    }
    QByteArray seen;
    char buf[4096];
    // On Linux, reading the master side fails once the child has closed the terminal, so an error
    // is the normal end here. Reading comes before waitpid because a child blocked on a full
    // terminal buffer would never exit.
    for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) seen.append(buf, n);
    ::close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return seen;
  };
  int code = -1;
  const QByteArray tty = onTerminal({"render", tone_, "-o", path("d.wav")}, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(tty.contains("rendering [") && tty.contains("100%")) << tty.toStdString();
  // Nor is a WAV poured onto the terminal.
  const QByteArray refused = onTerminal({"render", tone_, "-o", "-"}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(refused.contains("will not write a WAV to the terminal")) << refused.toStdString();
}

TEST_F(CliOutput, AnInterruptedRenderLeavesNoTemporaryFile) {
  if (!QFileInfo::exists(kFont)) GTEST_SKIP() << kFont << " not installed";
  Track hour;
  hour.at(0, {0xC0, 73}).noteAt(0, 7200 * 480, 69);  // an hour at 120 bpm
  const QString song = plant("hour.mid", smf(0, 480, {hour.endAt(7200 * 480)}));
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    // Planted anew for each signal, so the second round does not depend on what the first left
    // behind.
    const QString out = plant("out.wav", "the good take");
    QProcess p;
    p.start(kExe, {"render", song, "-o", out, "--soundfont", kFont});
    ASSERT_TRUE(p.waitForStarted());
    QElapsedTimer t;
    t.start();
    while (temporaries(dir_.path()).isEmpty() && t.elapsed() < 20000) QThread::msleep(5);
    // Signalling earlier would prove nothing: with no temporary file yet, there would be none to
    // clean up.
    ASSERT_EQ(temporaries(dir_.path()).size(), 1) << "the render is under way";
    kill(pid_t(p.processId()), sig);
    ASSERT_TRUE(p.waitForFinished(10000));
    // CrashExit means that a signal ended the process and not a normal exit, so whoever started it
    // can still tell it was interrupted.
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "the signal still ends it";
    EXPECT_EQ(temporaries(dir_.path()), QStringList{});
    EXPECT_EQ(contents(out), "the good take");
  }
}

TEST_F(CliOutput, WavWriterGivenUpHalfWayKeepsTheOldFile) {
  // The layer's own calls, as a recorder cancelling a take makes them.
  const QString out = plant("take.wav", "the good take");
  // Has to be working before the tone is opened, and lives until the end of the test, after the
  // stream is freed.
  AudioSession audio;
  ASSERT_TRUE(audio.ok());
  const HSTREAM s = song::openAudioFile(tone_);
  ASSERT_NE(s, 0u);
  const QByteArray name = out.toUtf8();
  const HENCODE enc = BASS_Encode_Start(s, name.constData(), BASS_ENCODE_PCM, nullptr, nullptr);
  ASSERT_NE(enc, 0u);
  std::vector<float> buf(2 * 4096);
  // Reading decoded samples is what feeds the encoder. The length is in bytes: 8192 floats of 4
  // bytes, or 4096 stereo frames, so the take is still far from complete.
  BASS_ChannelGetData(s, buf.data(), DWORD(buf.size() * 4) | BASS_DATA_FLOAT);
  EXPECT_EQ(BASS_Encode_IsActive(enc), BASS_ACTIVE_PLAYING);
  EXPECT_EQ(temporaries(dir_.path()).size(), 1);
  EXPECT_TRUE(BASS_Encode_Discard(enc));
  EXPECT_EQ(BASS_Encode_IsActive(enc), BASS_ACTIVE_STOPPED);
  // Discarding also ended the handle, so stopping it afterwards fails with a handle error and
  // cannot finish the file.
  EXPECT_FALSE(BASS_Encode_Stop(enc));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  BASS_StreamFree(s);
  EXPECT_EQ(contents(out), "the good take");
  EXPECT_EQ(temporaries(dir_.path()), QStringList{});
}

TEST(CliWords, MessagesSayWhatIsWrongWithTheCodeInBrackets) {
  QTemporaryDir dir;
  // Leaving the lambda destroys the QFile, which closes it, so the bytes are written before a
  // command reads them.
  auto put = [&](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  };
  // A MIDI file starts with the letters MThd, which these bytes are not; the zeros of the next
  // file hold no MP3 frame sync, which needs eleven set bits.
  const QString mid = put("noise.mid", QByteArray(3000, '\x5A'));
  const QString mp3 = put("noise.mp3", QByteArray(3000, '\x00'));
  struct Case {
    QStringList args;
    QString message;
  } const cases[] = {
      {{"info", mid}, mid + ": not a MIDI file (BASS error 41)"},
      {{"lyrics", mid}, mid + ": not a MIDI file (BASS error 41)"},
      {{"info", mp3}, mp3 + ": not a playable audio file: no audio frames found (BASS error 41)"},
      {{"bpm", mp3}, mp3 + ": not a playable audio file: no audio frames found (BASS error 41)"},
      {{"render", mid, "-o", dir.filePath("x.wav"), "--soundfont", mp3},
       mp3 + ": not a usable SoundFont: a file format the player does not read (BASS error 41)"},
  };
  // The lookbehind matches "BASS error" only where no opening bracket stands right before it.
  const QRegularExpression bareCode(QStringLiteral("(?<!\\()BASS error"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = run(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "quorvel-cli " + c.args.front() + ": " + c.message + "\n");
    EXPECT_FALSE(bareCode.match(r.err).hasMatch());
  }
}

TEST(CliHelp, EveryCommandExplainsItself) {
  // Walks the command table itself, so a command added there is checked without a change here.
  for (const Command& c : commands()) {
    SCOPED_TRACE(c.name);
    for (const char* flag : {"--help", "-h"}) {
      const CliRun r = run({c.name, flag});
      EXPECT_EQ(r.code, 0);
      EXPECT_TRUE(
          r.out.startsWith(QStringLiteral("Usage: quorvel-cli %1 %2\n").arg(c.name, c.usage)))
          << r.out.toStdString();
      // Asks for more than the usage line alone.
      EXPECT_GT(r.out.count('\n'), 2);
      EXPECT_TRUE(r.err.isEmpty());
    }
  }
  // Help wins over everything else on the line, so it is there when a command fails.
  const CliRun render = run({"render", "missing.mid", "--tempo", "99", "--help"});
  EXPECT_EQ(render.code, 0);
  for (const char* says :
       {"--key N     semitones up (negative: down), as the key label shows",
        "--tempo P   percent faster (negative: slower), as the tempo label shows",
        "in steps of 5 for a MIDI song, -30 to 30 for an audio song or package",
        "\"-o -\" writes the WAV to standard output"})
    EXPECT_TRUE(render.out.contains(says)) << says;
}

}  // namespace
}  // namespace quorvel::cli::testing
