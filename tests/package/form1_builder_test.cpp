// "Crea KPX File" in the real window on the null output: what SalvaTag writes into TMPK,
// the messages and the save dialog of CreaKPX, the bars following the packing, and the
// package read back by the player's reader.
#include "window/package/form1_builder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <set>

#include "package/package_facts.h"
#include "package/package_files.h"
#include "package/package_reader.h"
#include "platform/ui/button.h"
#include "song_files.h"
#include "window/context/forms/form1.h"
#include "window_fixture.h"
#include "zip_files.h"

namespace quorvel::testing {
namespace {

// One set of song facts to type into the builder. The title is held as UTF-8 bytes and converted
// only in type(), while the other facts are QStrings already.
struct Facts {
  const char* title;
  QString performer, authors, publisher, key;
};

// Runs the real window with scripted dialogs, so no test waits for a person. A test queues the
// answer of the save dialog first, then clicks through the builder inside withBuilder(), and reads
// the recorded messages after it has closed.
class BuilderWindow : public WindowFixture {
 protected:
  // ASSERT_NO_FATAL_FAILURE is needed around the helpers because an ASSERT inside a helper returns
  // only from that helper, and SetUp would go on with a half-built window.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    ASSERT_NO_FATAL_FAILURE(start());
    tmpk = ctx().folder.folder(QStringLiteral("TMPK"));
    // What the end of a take leaves there.
    ASSERT_TRUE(putFile(tmpk + "/BackingTrack.MP3", mp3(0.4)));
    ASSERT_TRUE(putFile(tmpk + "/vocaltrack.MP3", mp3(0.3)));
    ASSERT_TRUE(out.isValid());
  }

  // Opens the builder as the end of a take does and runs `steps` while it is up. Whatever
  // the steps leave open is closed by its frame. True when the steps left it open.
  bool withBuilder(const std::function<void(Form1&)>& steps,
                   const std::function<void()>& open = {}) {
    // The opening call blocks in the modal loop until the builder closes. The steps are therefore
    // queued before it and run from that loop, and the locals captured by reference are still
    // alive when they do.
    bool leftOpen = false;
    QTimer::singleShot(0, [&] {
      Form1* f = app->packageBuilder().form();
      if (!f || !f->isVisible() || !f->isModal()) {
        ADD_FAILURE() << "the builder is not shown modally";
        return;
      }
      steps(*f);
      // The steps may have closed the builder, so the owner is asked for the form again before f
      // is touched. The && keeps f from being read when there is no form any more.
      leftOpen = app->packageBuilder().form() && f->isVisible();
      // Without this the modal loop would not end and the opening call below would not return.
      if (leftOpen) f->reject();
    });
    // An empty function tests false, so tests that pass no opener go through the subsystem as the
    // end of a take does.
    if (open)
      open();
    else
      ctx().subsystems.packageBuilder().showPackageBuilder();
    // The form has to be gone after each closing, so that the next opening builds a new one with
    // empty fields.
    EXPECT_EQ(app->packageBuilder().form(), nullptr) << "the builder outlived its closing";
    return leftOpen;
  }

  // As typed: the fields' limits hold and their change handlers run.
  static void type(Form1& f, const Facts& facts) {
    // insert() adds at the cursor and does not replace the text, so the fields must be empty when
    // this runs. The order is that of the lines in the facts file: TxtEditore takes the authors
    // and TxtDisco the publisher.
    f.TxtTitle->insert(QString::fromUtf8(facts.title));
    f.TxtArt->insert(facts.performer);
    f.TxtEditore->insert(facts.authors);
    f.TxtDisco->insert(facts.publisher);
    f.TxtTono->insert(facts.key);
  }

  // Hands over the messages recorded so far and clears the record, so that in a table-driven test
  // each row sees only its own messages.
  std::vector<ui::MessageRequest> takeMessages() {
    std::vector<ui::MessageRequest> m = dialogs.messages();
    dialogs.clearRecord();
    return m;
  }

  Controls& c() { return controls(); }

  // A function that returns a value cannot use ASSERT, so a failed encoding is recorded with
  // EXPECT and the empty bytes are still returned.
  QByteArray mp3(double seconds) {
    const std::string bytes = encodeMp3(dir.path(), seconds);
    EXPECT_FALSE(bytes.empty()) << "lame failed";
    return QByteArray::fromStdString(bytes);
  }

  // The work folder the package is made from, set in SetUp once the window has started.
  QString tmpk;
  QTemporaryDir out;  // where the singer saves packages
};

// The ò of the publisher takes two bytes in UTF-8 but a single F2 in the facts file, so a wrong
// encoding shows up in the byte comparison.
const Facts kCanzone{"Canzone", "Mario Rossi", "Rossi, Bianchi", QString::fromUtf8("Però Dischi"),
                     QStringLiteral("Do")};

TEST_F(BuilderWindow, SalvaTagWritesTheFactsFileByteForByte) {
  withBuilder([&](Form1& f) {
    type(f, kCanzone);
    f.CmdSalva->click();
    EXPECT_TRUE(f.Command5->isEnabled());
  });
  EXPECT_TRUE(takeMessages().empty());
  // Eight lines, each ended by CR LF: the five facts, then three empty ones. The space after \xF2
  // also ends the hex escape; a hex digit there would be read as part of it.
  EXPECT_EQ(fileBytes(tmpk + "/Canzone.txt"),
            QByteArray("Canzone\r\nMario Rossi\r\nRossi, Bianchi\r\nPer\xF2 Dischi\r\nDo\r\n"
                       "\r\n\r\n\r\n"));
}

// Each row runs in a newly opened builder and names the message, the state of the builder and the
// fate of the older package that must follow.
TEST_F(BuilderWindow, EachStepSaysWhatBecameOfIt) {
  // The folder "nowhere" is not created, so opening a file for writing at this path fails.
  const QString missing = out.filePath(QStringLiteral("nowhere/Canzone.KPX"));
  const QString taken = out.filePath(QStringLiteral("Canzone.KPX"));
  struct Row {
    const char* what;
    std::function<void(Form1&)> steps;
    QString text;  // the message's text begins so; empty: no message
    QString title;
    ui::MsgIcon icon;
    bool leftOpen;
    bool canCreate;  // "CreaKPX" enabled afterwards (when left open)
  };
  // The comparison is exact: the leading space and the double space belong to the title.
  const QString maker = QStringLiteral(" KPX Multitrack  Maker");
  const std::vector<Row> rows = {
      {"SalvaTag without a title", [](Form1& f) { f.CmdSalva->click(); },
       QStringLiteral("Inserire Titolo!"), maker, ui::MsgIcon::Critical, true, false},
      {"a title typed and erased",
       [](Form1& f) {
         // Typing and erasing leaves CmdSalva enabled over an empty title, so the click itself has
         // to refuse it. The row before does the same with a title never touched.
         QTest::keyClicks(f.TxtTitle, QStringLiteral("Ciao"));
         f.TxtTitle->selectAll();
         QTest::keyClick(f.TxtTitle, Qt::Key_Backspace);
         EXPECT_TRUE(f.CmdSalva->isEnabled());
         f.CmdSalva->click();
       },
       QStringLiteral("Inserire Titolo!"), maker, ui::MsgIcon::Critical, true, false},
      {"a title that cannot name a file",
       [](Form1& f) {
         // The slash separates folders, so a file named after this title would have to lie in a
         // folder "AC" that does not exist.
         QTest::keyClicks(f.TxtTitle, QStringLiteral("AC/DC"));
         f.CmdSalva->click();
       },
       QStringLiteral("The song facts could not be saved: "), maker, ui::MsgIcon::Exclamation, true,
       false},
      {"the save dialog cancelled",
       [&](Form1& f) {
         type(f, kCanzone);
         f.CmdSalva->click();
         // The answer has to be queued before Command5 is clicked, because the dialog is answered
         // during the click.
         dialogs.cancelFile();
         f.Command5->click();
       },
       QString(), QString(), ui::MsgIcon::None, true, true},
      {"a package that cannot be written",
       [&](Form1& f) {
         type(f, kCanzone);
         f.CmdSalva->click();
         dialogs.chooseFile(missing);
         f.Command5->click();
       },
       QStringLiteral("The package could not be created: "), maker, ui::MsgIcon::Exclamation, true,
       true},
      {"a package created over an older one",
       [&](Form1& f) {
         type(f, kCanzone);
         f.CmdSalva->click();
         dialogs.chooseFile(taken);
         f.Command5->click();
       },
       QStringLiteral("KPX CREATO CON SUCCESSO!"), QStringLiteral("KPX Creato!"), ui::MsgIcon::None,
       false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Written anew for each row, so that the comparison at the end always starts from the same
    // older package.
    ASSERT_TRUE(putFile(taken, "an older package"));
    // A facts file saved by an earlier row must not stand in for one that this row failed to save.
    QFile::remove(tmpk + "/Canzone.txt");
    bool canCreate = false;
    const bool leftOpen = withBuilder([&](Form1& f) {
      row.steps(f);
      // Read while the form still exists; after withBuilder() returns the button is gone.
      canCreate = f.Command5->isEnabled();
    });
    EXPECT_EQ(leftOpen, row.leftOpen);
    // Once the builder has closed itself the button's state means nothing, so the last row's
    // canCreate is not compared.
    if (row.leftOpen) {
      EXPECT_EQ(canCreate, row.canCreate);
    }
    const std::vector<ui::MessageRequest> shown = takeMessages();
    if (row.text.isEmpty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      // ASSERT, because shown[0] below would read past the end of an empty list.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_TRUE(shown[0].text.startsWith(row.text)) << shown[0].text.toStdString();
      EXPECT_EQ(shown[0].title, row.title);
      EXPECT_EQ(shown[0].icon, row.icon);
      EXPECT_EQ(shown[0].buttons, ui::MsgButtons::Ok);
    }
    // Only the creation replaces the older package; a failed one leaves it as it was.
    EXPECT_EQ(fileBytes(taken) == "an older package", row.leftOpen);
    EXPECT_FALSE(QFile::exists(missing));
  }
}

TEST_F(BuilderWindow, TheSaveDialogOffersTheTitleAsAKpxFileBesideTheSongs) {
  c().CMDialog1.InitDir = out.path();  // where the last song was loaded from
  withBuilder([&](Form1& f) {
    type(f, kCanzone);
    f.CmdSalva->click();
    dialogs.cancelFile();
    f.Command5->click();
  });
  // A cancelled dialog is recorded too, so its request can be examined without writing a package.
  ASSERT_EQ(dialogs.fileCalls().size(), 1u);
  const ui::ScriptedDialogs::FileCall& call = dialogs.fileCalls()[0];
  EXPECT_EQ(call.kind, ui::ScriptedDialogs::FileKind::Save);
  EXPECT_EQ(call.request.title, QStringLiteral("Save KPX File"));
  EXPECT_EQ(call.request.filter, QStringLiteral("File KPX (*.KPX)|*.KPX"));
  EXPECT_EQ(call.request.filterIndex, 1);
  // The name is offered without an extension;
  // ABuiltPackageReadsBackInThePlayerWithItsTracksFactsAndLyrics covers the .KPX added to a name
  // typed that way.
  EXPECT_EQ(call.request.fileName, QStringLiteral("Canzone"));
  EXPECT_EQ(call.request.initialDir, out.path());
  EXPECT_TRUE(call.request.flags & ui::fileflags::OverwritePrompt);
}

// The player's reader finds in the package the tracks, the lyrics and the facts the
// builder was given, whatever the package is called.
TEST_F(BuilderWindow, ABuiltPackageReadsBackInThePlayerWithItsTracksFactsAndLyrics) {
  const QByteArray lrc = "[00:01.00]CIAO\r\n[00:03.00]MONDO\r\n";
  struct Row {
    const char* what;
    const char* song;     // the song chosen at load
    const char* chosen;   // typed into the save dialog
    const char* package;  // the file written
    QByteArray syncro;    // the application folder's syncro.lrc; empty: none
    QStringList tracks;
    bool lyrics;
  };
  // The extension of the song decides the third track: .kar and .midi give ZZZZ.MID, .mp3 gives
  // ZZZZ.MP3, and a .KPX adds none. Lyrics are expected only for a MIDI song whose syncro.lrc
  // holds more than a line break; the MP3 row has the same lyrics file and still gets none.
  const std::vector<Row> rows = {
      {"a MIDI take with lyrics, the name as offered",
       "take.kar",
       "Canzone",
       "Canzone.KPX",
       lrc,
       {"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MID"},
       true},
      {"a MIDI take without lyrics",
       "take.midi",
       "Canzone.KPX",
       "Canzone.KPX",
       "\r\n",
       {"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MID"},
       false},
      {"an MP3 take under another name",
       "take.mp3",
       "Serata.kpx",
       "Serata.kpx",
       lrc,
       {"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MP3"},
       false},
      {"a package again, its members in TMPK",
       "old.KPX",
       "Canzone",
       "Canzone.KPX",
       {},
       {"BackingTrack.MP3", "vocaltrack.MP3"},
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const QString song = out.filePath(QLatin1String(row.song));
    ASSERT_TRUE(putFile(song, QByteArray("the song ") + row.song));
    c().CMDialog1.FileName = song;
    const QString syncro = path(QStringLiteral("syncro.lrc"));
    // Removed first, so that a row with no lyrics file does not inherit that of the row before.
    QFile::remove(syncro);
    if (!row.syncro.isEmpty()) {
      ASSERT_TRUE(putFile(syncro, row.syncro));
    }
    // Files an earlier row left in TMPK would be packed again: a ZZZZ.MID still lying there would
    // turn up among the tracks of the MP3 row.
    for (const char* n : {"ZZZZ.MID", "ZZZZ.MP3", "LIRICA.LRC", "Canzone.txt"})
      QFile::remove(tmpk + "/" + n);

    dialogs.chooseFile(out.filePath(QLatin1String(row.chosen)));
    // False means that the builder closed itself, which it does only after a package was made.
    EXPECT_FALSE(withBuilder([&](Form1& f) {
      type(f, kCanzone);
      f.CmdSalva->click();
      f.Command5->click();
    }));
    ASSERT_EQ(takeMessages().size(), 1u);

    const QString pkg = out.filePath(QLatin1String(row.package));
    const QString player = out.filePath(QStringLiteral("player"));
    // mkpath also succeeds when the folder exists, as it does from the second row on.
    ASSERT_TRUE(QDir().mkpath(player));
    const package::PackageTracks t = package::Decrypt(pkg, player);
    ASSERT_TRUE(t.extracted) << t.error.toStdString();
    EXPECT_EQ(t.names, row.tracks);
    EXPECT_EQ(!t.lrcPath.isEmpty(), row.lyrics);
    if (row.lyrics) {
      EXPECT_EQ(fileBytes(t.lrcPath), lrc);
    }
    // Only rows with a third track have paths[2]. Its bytes must be those of the chosen song, "the
    // song take.kar" in the first row, so it was packed unchanged under its new name.
    if (row.tracks.size() == 3) {
      EXPECT_EQ(fileBytes(t.paths[2]), QByteArray("the song ") + row.song);
    }
    // In the Serata.kpx row the facts were saved as Canzone.txt, so the reader must find them
    // without relying on the package's name.
    const std::optional<package::PackageFacts> facts = package::readFacts(player, pkg);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->Title, QStringLiteral("Canzone"));
    EXPECT_EQ(facts->Performer, kCanzone.performer);
    EXPECT_EQ(facts->Authors, kCanzone.authors);
    EXPECT_EQ(facts->Publisher, kCanzone.publisher);
    EXPECT_EQ(facts->Key, kCanzone.key);
  }
}

TEST_F(BuilderWindow, TheBarsFollowThePackingAndStartAgainAtZero) {
  // Bytes that do not compress, so that the packing takes more than one read.
  QByteArray noise(600000, 0);
  // A fixed seed gives the same bytes in each run. The unsigned product wraps at 32 bits and the
  // top byte is taken: the first x is 1664525 + 1013904223 = 1015568748, which gives 60.
  uint32_t x = 1;
  for (char& b : noise) b = char((x = x * 1664525u + 1013904223u) >> 24);
  // The real MP3 comes first so that the track counts as audio; the noise behind it only adds
  // size.
  ASSERT_TRUE(putFile(tmpk + "/BackingTrack.MP3", mp3(0.2) + noise));
  ASSERT_TRUE(putFile(tmpk + "/vocaltrack.MP3", mp3(0.2) + noise.left(200000)));
  std::vector<int> file, overall;
  dialogs.chooseFile(out.filePath(QStringLiteral("Canzone.KPX")));
  withBuilder([&](Form1& f) {
    // Connected once the form is up, so only changes made from here on are recorded. valueChanged
    // is silent when the value stays the same.
    QObject::connect(f.ProgressBar1, &QProgressBar::valueChanged,
                     [&](int v) { file.push_back(v); });
    QObject::connect(f.overallprogress, &QProgressBar::valueChanged,
                     [&](int v) { overall.push_back(v); });
    type(f, kCanzone);
    f.CmdSalva->click();
    f.Command5->click();
  });
  for (std::vector<int>* bar : {&file, &overall}) {
    // At least one value on the way, then 100, then the closing 0. This also keeps back() valid
    // after the pop below.
    ASSERT_GE(bar->size(), 3u);
    EXPECT_EQ(bar->back(), 0) << "the bar was not reset";
    bar->pop_back();
    EXPECT_EQ(bar->back(), 100);
    // With the closing 0 taken off, no other may be left, so neither bar may fall back to 0
    // between two files.
    for (size_t i = 0; i < bar->size(); ++i) EXPECT_GT((*bar)[i], 0) << i;
  }
  // Only the overall bar has to rise throughout; the file bar may drop when the next file begins.
  EXPECT_TRUE(std::is_sorted(overall.begin(), overall.end()));
  EXPECT_TRUE(std::any_of(overall.begin(), overall.end(), [](int v) { return v > 0 && v < 100; }))
      << "the overall bar jumped to its end";
}

TEST_F(BuilderWindow, TheMenuOpensItEmptyAndClosingItByItsFrameMakesNoPackage) {
  QAction* entry = nullptr;
  for (QAction* a : c().cvmenu->actions())
    if (a->text() == QStringLiteral("Crea KPX File")) entry = a;
  ASSERT_NE(entry, nullptr);
  // The first round fills the fields and closes by the frame; the second shows that nothing of it
  // was kept.
  for (int round = 0; round < 2; ++round) {
    withBuilder(
        [&](Form1& f) {
          EXPECT_EQ(f.windowTitle(), QStringLiteral("Crea KPX File"));
          EXPECT_TRUE(f.TxtTitle->text().isEmpty()) << "the fields kept the last opening's";
          EXPECT_FALSE(f.Command5->isEnabled());
          type(f, kCanzone);
        },
        [&] { entry->trigger(); });
  }
  EXPECT_TRUE(dialogs.fileCalls().empty());
  EXPECT_TRUE(takeMessages().empty());
  EXPECT_EQ(treeUnder(out.path()), std::set<QString>{});
}

TEST_F(BuilderWindow, NoPackageIsMadeWithoutATrackThePlayerCanHear) {
  const QByteArray sound = mp3(0.3);
  struct Row {
    const char* what;
    std::vector<std::pair<const char*, QByteArray>> inTmpk;
    const char* song;  // the song the take was made on
    QByteArray songBytes;
    bool made;
  };
  // The package needs audio in one of its first two tracks. "ID3" is the start of a tag with no
  // frame behind it, and a playable third track does not help when the first two are junk. In the
  // last row the voice alone is enough.
  const std::vector<Row> rows = {
      {"a MIDI take whose encodings failed", {}, "take.kar", "MThd", false},
      {"encodings cut before their first frame",
       {{"BackingTrack.MP3", {}}, {"vocaltrack.MP3", "ID3"}},
       "take.kar",
       "MThd",
       false},
      {"only the third of three sounds, and it plays silent",
       {{"BackingTrack.MP3", "x"}, {"vocaltrack.MP3", "x"}},
       "take.mp3",
       sound,
       false},
      {"the voice alone over a MIDI song", {{"vocaltrack.MP3", sound}}, "take.kar", "MThd", true},
  };
  const QString package = out.filePath(QStringLiteral("Canzone.KPX"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Clears what SetUp put there and what the row before left, so the folder holds just the files
    // of this row.
    ASSERT_TRUE(package::emptyFolder(tmpk, nullptr));
    for (const auto& [name, bytes] : row.inTmpk) ASSERT_TRUE(putFile(tmpk + "/" + name, bytes));
    const QString song = out.filePath(QLatin1String(row.song));
    ASSERT_TRUE(putFile(song, row.songBytes));
    c().CMDialog1.FileName = song;
    // The existence check below has to speak of this row alone.
    QFile::remove(package);
    dialogs.chooseFile(package);
    const bool leftOpen = withBuilder([&](Form1& f) {
      type(f, kCanzone);
      f.CmdSalva->click();
      f.Command5->click();
    });
    const std::vector<ui::MessageRequest> shown = takeMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(QFile::exists(package), row.made);
    // A refused package leaves the builder open, a finished one closes it.
    EXPECT_EQ(leftOpen, !row.made);
    if (row.made)
      EXPECT_EQ(shown[0].text, QStringLiteral("KPX CREATO CON SUCCESSO!"));
    else
      EXPECT_TRUE(shown[0].text.contains(QStringLiteral("holds no audio track")))
          << shown[0].text.toStdString();
  }
}

TEST_F(BuilderWindow, AnEmptyWorkFolderGivesNoPackage) {
  ASSERT_TRUE(package::emptyFolder(tmpk, nullptr));
  // With no song chosen there is no third track either, so the saved facts are all there is to
  // pack.
  c().CMDialog1.FileName.clear();
  dialogs.chooseFile(out.filePath(QStringLiteral("Canzone.KPX")));
  EXPECT_TRUE(withBuilder([&](Form1& f) {
    type(f, kCanzone);
    f.CmdSalva->click();
    f.Command5->click();
  }));
  const std::vector<ui::MessageRequest> shown = takeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].text.contains(QStringLiteral("holds no audio track")))
      << shown[0].text.toStdString();
  EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("Canzone.KPX"))));
}

}  // namespace
}  // namespace quorvel::testing

namespace quorvel::testing {
namespace {

TEST_F(BuilderWindow, KeptFolderPathsLeaveOutTheUnpackedSongOfAZip) {
  // A take sung over an MP3+G song from a ZIP: its two members wait in TMPK/MP3G.
  ASSERT_TRUE(QDir().mkpath(tmpk + "/MP3G"));
  ASSERT_TRUE(putFile(tmpk + "/MP3G/Party.mp3", QByteArray(5000, 'p')));
  ASSERT_TRUE(putFile(tmpk + "/MP3G/Party.cdg", QByteArray(2400, 'g')));
  // The counterpart to MP3G: a folder that must be packed. Without it the test would also pass if
  // all subfolders were left out.
  ASSERT_TRUE(QDir().mkpath(tmpk + "/Notes"));
  ASSERT_TRUE(putFile(tmpk + "/Notes/words.txt", "the singer's own"));
  c().CMDialog1.FileName.clear();

  dialogs.chooseFile(out.filePath("Party.KPX"));
  withBuilder([&](Form1& f) {
    type(f, kCanzone);
    f.Check1->setChecked(true);
    f.CmdSalva->click();
    f.Command5->click();
  });
  // Read as a plain archive, because the names of the members with their folders are what is
  // tested here.
  zip::Archive a;
  QString error;
  ASSERT_TRUE(a.open(out.filePath("Party.KPX"), &error)) << error.toStdString();
  QStringList names;
  for (const auto& m : a.members()) names << m.name;
  EXPECT_TRUE(names.contains("Notes/words.txt")) << names.join(", ").toStdString();
  // Looks for MP3G anywhere in a name and in any case, so a differently spelled folder does not
  // slip through.
  EXPECT_TRUE(names.filter("MP3G", Qt::CaseInsensitive).isEmpty())
      << names.join(", ").toStdString();
}

}  // namespace
}  // namespace quorvel::testing
