// quorvel-cli pack and unpack, run in-process on real folders.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

#include "cli/cli.h"
#include "package/package_facts.h"
#include "package_files.h"
#include "zip_files.h"

namespace quorvel::cli {
namespace {

using quorvel::testing::fileBytes;
using quorvel::testing::putFile;
using quorvel::testing::treeUnder;

// Each test builds its input in a fresh temporary folder, passes an argument list to run, and
// compares the captured text, the exit code or the files on disk with what it expects. The command
// runs inside the test process, so a CliRun holds what a shell user would see. The tests expect
// code 0 for a finished job, 1 for one that failed or left members out, and 2 for arguments
// refused.
struct CliRun {
  int code = -1;
  QString out, err;
};

CliRun run(const QStringList& args) {
  CliRun r;
  // The streams write straight into r's strings, so the text is in the result as soon as runCli
  // returns.
  QTextStream out(&r.out), err(&r.err);
  CliIo io{out, err};
  r.code = runCli(args, commands(), io);
  return r;
}

TEST(PackCli, PacksAFolderWithItsFactsAndUnpacksItAgain) {
  QTemporaryDir dir;
  const QString src = dir.path() + "/src";
  ASSERT_TRUE(putFile(src + "/BackingTrack.MP3", QByteArray(5000, 'b')));
  ASSERT_TRUE(putFile(src + "/vocaltrack.MP3", QByteArray(4000, 'v')));
  const QString out = dir.path() + "/Canzone.KPX";
  // Both option forms are mixed on purpose, a separate value and one joined by an equals sign. The
  // comma in the authors stays inside one value.
  const CliRun pack = run({"pack", src, "-o", out, "--title", "Canzone", "--authors=Rossi, Bianchi",
                           "--key", QStringLiteral("Tonalità")});
  ASSERT_EQ(pack.code, 0) << pack.err.toStdString();
  // The facts member goes into the package only; no Canzone.txt may appear in the source folder.
  EXPECT_EQ(treeUnder(src), (std::set<QString>{"BackingTrack.MP3", "vocaltrack.MP3"}))
      << "FOLDER changed";

  // Neither new nor new/dest exists yet, so unpack has to create both levels.
  const CliRun unpack = run({"unpack", out, "-o", dir.path() + "/new/dest"});
  ASSERT_EQ(unpack.code, 0) << unpack.err.toStdString();
  EXPECT_EQ(treeUnder(dir.path() + "/new/dest"),
            (std::set<QString>{"BackingTrack.MP3", "Canzone.txt", "vocaltrack.MP3"}));
  EXPECT_TRUE(unpack.out.contains(dir.path() + "/new/dest/Canzone.txt\n"))
      << unpack.out.toStdString();
  // Eight lines ending in CR LF: title, performer, authors, an empty fourth, key, then three
  // empty. Facts not given keep their empty line, since position alone tells them apart. The
  // accented letter is the single Latin-1 byte E0, not the two bytes of UTF-8.
  EXPECT_EQ(fileBytes(dir.path() + "/new/dest/Canzone.txt"),
            QByteArray("Canzone\r\n\r\nRossi, Bianchi\r\n\r\nTonalit\xE0\r\n\r\n\r\n\r\n"));
}

// The player looks for the facts under the package's own name, so a package named
// otherwise than its title carries them under both (one member when the names differ
// only in case).
TEST(PackCli, FactsAreFoundUnderThePackagesOwnName) {
  QTemporaryDir dir;
  const QString src = dir.path() + "/src";
  ASSERT_TRUE(putFile(src + "/BackingTrack.MP3", QByteArray(5000, 'b')));
  struct Case {
    const char* package;
    std::set<QString> members;
  } cases[] = {
      {"Built.KPX", {"BackingTrack.MP3", "Built.txt", "Titolo.txt"}},
      {"titolo.kpx", {"BackingTrack.MP3", "Titolo.txt"}},
  };
  for (const Case& c : cases) {
    const QString out = dir.path() + "/" + c.package;
    const CliRun pack = run({"pack", src, "-o", out, "--title", "Titolo", "--performer", "Io"});
    ASSERT_EQ(pack.code, 0) << pack.err.toStdString();
    EXPECT_TRUE(pack.err.isEmpty()) << pack.err.toStdString();
    // One destination per case, or the second listing would also show the first case's files.
    const QString dest = dir.path() + "/dest-" + c.package;
    const CliRun unpack = run({"unpack", out, "-o", dest});
    ASSERT_EQ(unpack.code, 0) << unpack.err.toStdString();
    EXPECT_EQ(treeUnder(dest), c.members) << c.package;
    // The package path supplies the name to look for: titolo.kpx must find Titolo.txt, so letter
    // case cannot matter here.
    const std::optional<package::PackageFacts> facts = package::readFacts(dest, out);
    ASSERT_TRUE(facts) << c.package;
    EXPECT_EQ(facts->Title, "Titolo");
    EXPECT_EQ(facts->Performer, "Io");
  }
}

TEST(PackCli, UnpackRefusesMembersLeadingOutsideAndNamesThem) {
  QTemporaryDir dir;
  const QString pkg = dir.path() + "/evil.KPX";
  ASSERT_TRUE(quorvel::testing::makePackage(
      pkg, {{"../../escape.mp3", "x"}, {"song.mp3", "fine"}, {"voice.mp3", "secret", true}}));
  const CliRun r = run({"unpack", pkg, "-o", dir.path() + "/dest"});
  // song.mp3 is extracted, yet the code is 1: a partly unpacked package counts as a failure.
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("../../escape.mp3")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("--password")) << r.err.toStdString();
  // The protected voice.mp3 leaves nothing behind, not even an empty file.
  EXPECT_EQ(treeUnder(dir.path()), (std::set<QString>{"evil.KPX", "dest", "dest/song.mp3"}));

  // Unpacks into the same folder, where song.mp3 already lies, and must still deliver voice.mp3.
  const CliRun withPassword = run({"unpack", pkg, "-o", dir.path() + "/dest", "--password", "kpx"});
  EXPECT_EQ(withPassword.code, 1);  // the escaping member is still refused
  EXPECT_EQ(fileBytes(dir.path() + "/dest/voice.mp3"), QByteArray("secret"));
}

TEST(PackCli, ManyMembersLeftOutAreNamedFirstFewThenCounted) {
  QTemporaryDir dir;
  const QString pkg = dir.path() + "/molti.KPX";
  std::vector<quorvel::testing::Member> members = {{"song.wav", "fine"}};
  for (int i = 0; i < 30; ++i)
    members.push_back({QStringLiteral("p%1.wav").arg(i), "secret", true});
  ASSERT_TRUE(quorvel::testing::makePackage(pkg, members));
  for (const QStringList& args : {QStringList{"unpack", pkg, "-o", dir.path() + "/dest"},
                                  QStringList{"info", pkg}, QStringList{"lyrics", pkg}}) {
    SCOPED_TRACE(args.front().toStdString());
    const CliRun r = run(args);
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    // The closing summary has no quoted member name, so it is not counted among the named lines.
    const qsizetype named = std::count_if(lines.begin(), lines.end(), [](const QString& l) {
      return l.contains("member \"p") && l.contains("not extracted");
    });
    EXPECT_EQ(named, 10) << r.err.toStdString();
    // A whole line must match. With 30 protected members and 10 named, 20 remain for the count.
    EXPECT_TRUE(
        lines.contains("quorvel-cli " + args.front() +
                       QStringLiteral(": \u2026 and 20 more (30 in all) members not extracted")))
        << r.err.toStdString();
  }
}

TEST(PackCli, BadArgumentsAndBadInputsSayWhyAndWriteNothing) {
  QTemporaryDir dir;
  const QString src = dir.path() + "/src";
  ASSERT_TRUE(putFile(src + "/a.mp3", "a"));
  // The extension is right and only the content is wrong, so the refusal has to come from reading
  // the file.
  ASSERT_TRUE(putFile(dir.path() + "/text.KPX", "no zip"));
  struct Row {
    QStringList args;
    int code;
    const char* errHas;
  };
  for (const Row& row :
       {Row{{"pack", src}, 2, "-o OUT.KPX"},
        Row{{"pack", src, "-o", dir.path() + "/x.zip"}, 2, ".KPX"},
        Row{{"pack", src, "-o", dir.path() + "/x.KPX", "--key", "Do"}, 2, "--title"},
        Row{{"pack", src, "-o", dir.path() + "/x.KPX", "--tempo", "3"}, 2, "unknown option"},
        Row{{"pack", dir.path() + "/none", "-o", dir.path() + "/x.KPX"}, 1, "not a folder"},
        Row{{"unpack", dir.path() + "/text.KPX"}, 2, "-o FOLDER"},
        Row{{"unpack", dir.path() + "/text.KPX", "-o", dir.path() + "/d"}, 1, "not a ZIP archive"},
        Row{{"unpack", dir.path() + "/none.KPX", "-o", dir.path() + "/d"}, 1, "none.KPX"}}) {
    const CliRun r = run(row.args);
    EXPECT_EQ(r.code, row.code) << row.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(row.errHas))) << r.err.toStdString();
  }
  // Checked once after all rows: an x.zip, x.KPX or d left by any of them would show up here.
  EXPECT_EQ(treeUnder(dir.path()), (std::set<QString>{"src", "src/a.mp3", "text.KPX"}));
}

}  // namespace
}  // namespace quorvel::cli
