// The ZIP component on real archives in temporary folders: what extraction refuses and
// what it writes, passwords, damaged and oversized archives, and archives it writes as
// other ZIP tools read them.
#include "platform/zip/zip_archive.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

#include "zip_files.h"

namespace quorvel::zip {
namespace {

using testing::fileBytes;
using testing::putFile;
using testing::RawEntry;
using testing::treeUnder;
using testing::writeRawZip;

// What one run of extractAll leaves behind: the result, the log lines in the order they came, and
// how often the password callback was called.
struct Extraction {
  ExtractResult result;
  std::vector<QString> log;
  int asked = 0;
};

// Opens, extracts and closes in one go. `answer` has two levels: empty outside, no password
// callback is installed at all; set outside but empty inside, the callback is there and returns no
// password, as when the person cancels; set on both levels, it returns that password.
Extraction extractAll(const QString& archivePath, const QString& folder,
                      std::optional<std::optional<QString>> answer = std::nullopt,
                      const QString& mask = QStringLiteral("*.*")) {
  Extraction e;
  Archive a;
  QString error;
  // A failed open comes back in `result.error` like a failed extraction, so the tests look in one
  // place for either.
  if (!a.open(archivePath, &error)) {
    e.result.error = error;
    return e;
  }
  a.setExtractionFolder(folder);
  // Both callbacks hold a reference to `e`, which is declared before the archive and so outlives
  // it.
  a.setLog([&e](const QString& line) { e.log.push_back(line); });
  if (answer)
    a.setPasswordProvider([&e, answer] {
      ++e.asked;
      return *answer;
    });
  // The folder, the log and the password callback must be set by now, since extraction uses all
  // three.
  e.result = a.extract(mask);
  a.close(nullptr);
  return e;
}

// Keyed by member name, so two skipped members of the same name would count as one; the archives
// made here give each member its own name.
std::map<QString, SkipKind> skippedKinds(const ExtractResult& r) {
  std::map<QString, SkipKind> out;
  for (const SkippedMember& s : r.skipped) out[s.name] = s.kind;
  return out;
}

// A set, so the tests compare which members were extracted and leave their order open.
std::set<QString> extractedNames(const ExtractResult& r) {
  std::set<QString> out;
  for (const ExtractedMember& m : r.extracted) out.insert(m.name);
  return out;
}

// Gives each test its own temporary folder. Archives go in `root_` and extraction goes to `out_`
// one level below, so a member that climbs out by one ".." lands in `root_`, where a listing of
// the tree shows it.
class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path();
    out_ = root_ + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out_));
  }
  QTemporaryDir tmp_;
  QString root_, out_;
};

// Each way out of the folder is refused by name and logged; everything else, names with
// dots inside them included, lands inside the folder. A link already in the folder is
// not walked through either.
TEST_F(ZipTest, NamesLeadingOutsideAndLinksAreRefusedTheRestExtracted) {
  const QString outside = root_ + QStringLiteral("/outside");
  ASSERT_TRUE(QDir().mkpath(outside));
  // The link has to stand in the folder before extraction starts: it plays the part of something
  // already there, not of something the archive brought.
  ASSERT_EQ(
      ::symlink(outside.toLocal8Bit().constData(), (out_ + "/trap").toLocal8Bit().constData()), 0);
  // Points into `root_`, so a file written there would show up in the listing at the end.
  const QByteArray absolute = (root_ + "/absolute.txt").toLocal8Bit();

  // Both slashes count as separators and a drive letter is refused with or without a slash after
  // it. "sub/../../escape2.txt" goes down one level and up two, ending in `root_`, so looking at
  // the first part of the name alone would miss it.
  const std::map<QByteArray, SkipKind> refused = {
      {"../escape.txt", SkipKind::UnsafeName},
      {"sub/../../escape2.txt", SkipKind::UnsafeName},
      {"sub\\..\\..\\escape3.txt", SkipKind::UnsafeName},
      {"..", SkipKind::UnsafeName},
      {absolute, SkipKind::UnsafeName},
      {"\\rooted.txt", SkipKind::UnsafeName},
      {"C:drive.txt", SkipKind::UnsafeName},
      {"c:/drive2.txt", SkipKind::UnsafeName},
      {"link", SkipKind::Link},
      {"trap/inside.txt", SkipKind::Unwritable},
  };
  // Only a whole part equal to ".." climbs; dots at the start or end of a longer name are ordinary
  // characters. "./here.txt" is reported under its stored name but lands as "here.txt".
  const std::set<QString> safe = {QStringLiteral("ok/..name.txt"), QStringLiteral("..dots.mp3"),
                                  QStringLiteral("x.."), QStringLiteral("deep/er/song.mp3"),
                                  QStringLiteral("./here.txt")};
  std::vector<RawEntry> entries;
  for (const auto& [name, kind] : refused) {
    // For the link entry the data is its target: "../outside" seen from `out_` is the folder made
    // above.
    const bool link = kind == SkipKind::Link;
    entries.push_back(
        {name, link ? QByteArray("../outside") : QByteArray("evil"), ZIP_EM_NONE, {}, link});
  }
  // Each file holds its own name, so its content tells which member was written there.
  for (const QString& name : safe) entries.push_back({name.toUtf8(), name.toUtf8()});
  const QString zip = root_ + QStringLiteral("/evil.zip");
  ASSERT_TRUE(writeRawZip(zip, entries));

  const Extraction e = extractAll(zip, out_);
  // Refused members do not make the extraction fail: `ok` stays true and they are listed in
  // `skipped`.
  ASSERT_TRUE(e.result.ok) << e.result.error.toStdString();
  EXPECT_EQ(extractedNames(e.result), safe);
  const auto kinds = skippedKinds(e.result);
  for (const auto& [name, kind] : refused) {
    const QString n = QString::fromUtf8(name);
    // Stops here when the name is missing, because `at` below would throw.
    ASSERT_TRUE(kinds.count(n)) << name.toStdString() << " was not refused";
    EXPECT_EQ(int(kinds.at(n)), int(kind)) << name.toStdString();
  }
  // One log line for each refused member, ten here, and none for the extracted ones.
  EXPECT_EQ(e.log.size(), refused.size());
  for (const QString& line : e.log)
    EXPECT_TRUE(line.contains(QStringLiteral("evil.zip"))) << line.toStdString();

  // Both routes into this folder are covered: the link that was already there and the one the
  // archive carries.
  EXPECT_EQ(treeUnder(outside), std::set<QString>{});
  // The exact tree, so anything extra fails too: a file that escaped, a "link" entry created, or
  // an empty "sub" left over from a refused name. "out/trap" is listed as an entry but not
  // entered.
  EXPECT_EQ(treeUnder(root_),
            (std::set<QString>{"evil.zip", "outside", "out", "out/trap", "out/ok",
                               "out/ok/..name.txt", "out/..dots.mp3", "out/x..", "out/deep",
                               "out/deep/er", "out/deep/er/song.mp3", "out/here.txt"}));
  EXPECT_EQ(fileBytes(out_ + "/ok/..name.txt"), QByteArray("ok/..name.txt"));
}

TEST_F(ZipTest, ExtractionByMaskTakesMatchingMembersWithoutRegardToCase) {
  const QString zip = root_ + QStringLiteral("/m.zip");
  ASSERT_TRUE(writeRawZip(zip, {{"a.mp3", "1"}, {"B.MP3", "2"}, {"c.txt", "3"}, {"noext", "4"}}));
  struct Row {
    QString mask;
    std::set<QString> names;
  };
  // "?" stands for exactly one character, so "?.TXT" takes "c.txt". "*.*" means every member, even
  // "noext", which has no dot.
  for (const Row& row : {Row{"*.mp3", {"a.mp3", "B.MP3"}}, Row{"?.TXT", {"c.txt"}},
                         Row{"*.*", {"a.mp3", "B.MP3", "c.txt", "noext"}}}) {
    // A new folder for each mask, or files from the row before would be counted in this one.
    QTemporaryDir dir;
    const Extraction e = extractAll(zip, dir.path(), std::nullopt, row.mask);
    // The reported names and the files on disk are compared separately: a member could be reported
    // and not written, or the reverse.
    EXPECT_EQ(extractedNames(e.result), row.names) << row.mask.toStdString();
    EXPECT_EQ(treeUnder(dir.path()), row.names) << row.mask.toStdString();
  }
}

// The password is asked for once, whatever number of members it protects; wrong or
// cancelled, the protected members are left out and the rest is extracted.
TEST_F(ZipTest, ProtectedMembersTakeThePasswordAskedForOnce) {
  const QString zip = root_ + QStringLiteral("/p.zip");
  const QByteArray secret(5000, 's');
  // Two protected members with different encryption, so one answer has to serve both. Their
  // contents differ by the "aes" at the end, which would show if they were mixed up.
  ASSERT_TRUE(writeRawZip(zip, {{"plain.mp3", "open"},
                                {"pkware.mp3", secret, ZIP_EM_TRAD_PKWARE, "kpx"},
                                {"aes.mp3", secret + "aes", ZIP_EM_AES_256, "kpx"}}));
  struct Row {
    const char* what;
    std::optional<std::optional<QString>> answer;
    bool secretsRead;
    int asked;
  };
  // The inner optional is written out in the first three rows to install the callback; the bare
  // nullopt of the last row leaves it out.
  for (const Row& row : {Row{"right", std::optional<QString>("kpx"), true, 1},
                         Row{"wrong", std::optional<QString>("nope"), false, 1},
                         Row{"cancelled", std::optional<QString>(), false, 1},
                         Row{"no one to ask", std::nullopt, false, 0}}) {
    QTemporaryDir dir;
    const Extraction e = extractAll(zip, dir.path(), row.answer);
    ASSERT_TRUE(e.result.ok) << row.what;
    // Still one after a wrong or cancelled answer, although two members needed it: the answer is
    // remembered, not asked for again at the next member.
    EXPECT_EQ(e.asked, row.asked) << row.what;
    EXPECT_EQ(fileBytes(dir.path() + "/plain.mp3"), QByteArray("open")) << row.what;
    if (row.secretsRead) {
      EXPECT_EQ(fileBytes(dir.path() + "/pkware.mp3"), secret);
      EXPECT_EQ(fileBytes(dir.path() + "/aes.mp3"), secret + "aes");
      EXPECT_TRUE(e.result.skipped.empty());
    } else {
      // Not even an empty file may remain for a protected member that could not be read.
      EXPECT_EQ(treeUnder(dir.path()), std::set<QString>{"plain.mp3"}) << row.what;
      const auto kinds = skippedKinds(e.result);
      EXPECT_EQ(kinds.size(), 2u) << row.what;
      for (const auto& [name, kind] : kinds)
        EXPECT_EQ(int(kind), int(SkipKind::Locked)) << row.what;
    }
  }
}

// A member 7-Zip protected with AES-256 (AE-2) and deflated: it stores no CRC, so its
// authentication code decides. Made by 7-Zip 16.02:
// 7z a -tzip -mem=AES256 -mm=Deflate -pkpx aes.zip Voce.txt
const char kSevenZipAes[] =
    "504b03043300010063001a1a245e00000000ce0000002e04000008000b00566f63652e747874019907000200414503"
    "08"
    "00ede42becbf1dc0b07039607d5dde68f31c9f2b62e17a8b12e524d15e2703e8e3cc49317bcf65231d46b8e1b61511"
    "45"
    "e241e4fe1a0352b185f2e4859c1d67d1eea47bd24519b1b3b4f952e086a21ddac00ff5ff84d91e5083235b02974db6"
    "74"
    "ae33578127775164571cc9d6ed27a88b23ba5c825f411b1f7a6a15ff55995afb3b30baf578b3301c6623fdb27ae05d"
    "77"
    "161dc2112a138613be17f4dab6e96667a8eb2d872c1af492eb772b9c7bab44d2bdc180375fefab59a4051b34e9fcf9"
    "c0"
    "8bee5ab96f337ac6b7123384bcddd3504b01023f033300010063001a1a245e00000000ce0000002e04000008002f00"
    "00"
    "00000000002080a48100000000566f63652e7478740a0020000000000001001800313e690afa9bdd01000000000000"
    "00"
    "0000000000000000000199070002004145030800504b0506000000000100010065000000ff0000000000";

// Rebuilds the text the archive above holds, 40 lines such as "[00:07.00]la la la riga 7". Ten
// lines of 26 bytes and thirty of 27 make 1070 bytes; changing one character here breaks the
// comparison with the extracted file.
QByteArray sevenZipAesText() {
  QByteArray text;
  for (int i = 0; i < 40; ++i)
    text += QStringLiteral("[00:%1.00]la la la riga %2\n")
                .arg(i % 60, 2, 10, QLatin1Char('0'))
                .arg(i)
                .toLatin1();
  return text;
}

TEST_F(ZipTest, ASevenZipAesMemberIsReadWithItsPasswordAndDamageIsNotAWrongPassword) {
  const QByteArray archive = QByteArray::fromHex(kSevenZipAes);
  // fromHex skips characters that are not hexadecimal without complaint, so a slip in the constant
  // would show only as a wrong size. It also keeps the offsets 70 and 103 below inside the array.
  ASSERT_EQ(archive.size(), 378);
  struct Row {
    const char* what;
    QString password;
    qsizetype flipped;  // a byte of the encrypted data changed; -1 none
    // Empty when the member is expected to come out whole.
    std::optional<SkipKind> skipped;
    const char* says;
  };
  const Row rows[] = {
      {"the right password", "kpx", -1, std::nullopt, ""},
      {"a wrong password", "kpy", -1, SkipKind::Locked, "the password is wrong"},
      // Still inflates, to other bytes: only the authentication code tells.
      {"damage deflate lets through", "kpx", 103, SkipKind::Damaged, "its data is damaged"},
      {"damage deflate sees", "kpx", 70, SkipKind::Damaged, "its data is damaged"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QByteArray bytes = archive;
    // Exclusive-or with 0x10 turns over a single bit, so the byte is certain to change.
    if (r.flipped >= 0) bytes[r.flipped] = char(bytes[r.flipped] ^ 0x10);
    const QString zip = root_ + QStringLiteral("/aes.zip");
    ASSERT_TRUE(putFile(zip, bytes));
    QTemporaryDir dir;
    const Extraction e = extractAll(zip, dir.path(), std::optional<QString>(r.password));
    // True in every row: a member that cannot be read is skipped and does not fail the archive.
    ASSERT_TRUE(e.result.ok);
    if (!r.skipped) {
      EXPECT_EQ(e.log, std::vector<QString>{});
      EXPECT_EQ(fileBytes(dir.path() + "/Voce.txt"), sevenZipAesText());
      continue;
    }
    // Has to stop on a mismatch, as the lines below index the first element.
    ASSERT_EQ(e.result.skipped.size(), 1u);
    EXPECT_EQ(int(e.result.skipped[0].kind), int(*r.skipped));
    EXPECT_TRUE(e.result.skipped[0].reason.contains(QLatin1String(r.says)))
        << e.result.skipped[0].reason.toStdString();
    EXPECT_EQ(treeUnder(dir.path()), std::set<QString>{}) << "nothing of it is written";
  }
}

// What is not an archive says so with libzip's own words; a member whose data is broken
// is left out whole. Either way nothing is left in or beside the folder.
TEST_F(ZipTest, DamagedOrForeignFilesGiveAClearErrorAndWriteNothing) {
  const QString good = root_ + QStringLiteral("/good.zip");
  QByteArray payload;
  // 7919 and 10007 share no factor and i stays below 10007, so all 4000 numbers differ (7919,
  // 5831, ... after the leading 0). Deflate therefore cannot shrink the payload to a handful of
  // bytes, and the damaged stretch stays within its data.
  for (int i = 0; i < 4000; ++i) payload += QByteArray::number(i * 7919 % 10007) + ' ';
  ASSERT_TRUE(writeRawZip(good, {{"first.txt", payload}, {"second.txt", "intact"}}));
  const QByteArray bytes = fileBytes(good);

  QByteArray brokenData = bytes;
  // The first hit is the name in the local header, since the central directory comes at the end of
  // the file. Nine bytes skip the name and 40 more go well into the data.
  const qsizetype dataAt = bytes.indexOf("first.txt") + 9 + 40;  // inside its deflated data
  // No byte keeps its value under an exclusive-or with a nonzero number, so all 30 are changed.
  for (qsizetype i = dataAt; i < dataAt + 30; ++i) brokenData[i] = char(brokenData[i] ^ 0x5A);

  struct Row {
    const char* name;
    QByteArray bytes;
    QString errorHas;  // empty: the archive opens, "first.txt" is left out
  };
  // The half file has lost the central directory, which a ZIP keeps at its end, so it fails to
  // open like the two files that never were archives. The broken one keeps its directory and
  // opens; its fault shows only when the member is read.
  for (const Row& row :
       {Row{"empty.KPX", {}, "libzip"},
        Row{"text.KPX", "just some text, no archive\n", "not a ZIP archive (libzip:"},
        Row{"cut.KPX", bytes.left(bytes.size() / 2), "libzip"},
        Row{"broken.KPX", brokenData, {}}}) {
    const QString path = root_ + QStringLiteral("/") + QLatin1String(row.name);
    ASSERT_TRUE(putFile(path, row.bytes));
    QTemporaryDir dir;
    const Extraction e = extractAll(path, dir.path());
    if (!row.errorHas.isEmpty()) {
      EXPECT_FALSE(e.result.ok) << row.name;
      EXPECT_TRUE(e.result.error.contains(row.errorHas)) << e.result.error.toStdString();
      // The message names the file as well, so the person knows which one is meant.
      EXPECT_TRUE(e.result.error.contains(QLatin1String(row.name))) << e.result.error.toStdString();
      EXPECT_EQ(treeUnder(dir.path()), std::set<QString>{}) << row.name;
    } else {
      ASSERT_TRUE(e.result.ok) << e.result.error.toStdString();
      // The intact member after the damaged one is still extracted.
      EXPECT_EQ(treeUnder(dir.path()), std::set<QString>{"second.txt"});
      const auto kinds = skippedKinds(e.result);
      ASSERT_EQ(kinds.count("first.txt"), 1u);
      EXPECT_EQ(int(kinds.at("first.txt")), int(SkipKind::Damaged));
      EXPECT_TRUE(e.result.skipped.front().reason.contains(QLatin1String("libzip")));
    }
  }
  // A folder given in place of an archive fails at open, with a message.
  QString error;
  Archive a;
  EXPECT_FALSE(a.open(out_, &error));
  EXPECT_FALSE(error.isEmpty());
}

// Sizes the archive declares are checked before anything is written; a member holding
// more than it declares is cut off and removed, not left half-written.
TEST_F(ZipTest, OversizedDeclarationsAreRefusedBeforeAnythingIsWritten) {
  // The real members are small, 3000 bytes each; only the sizes they declare are changed below.
  const QString base = root_ + QStringLiteral("/base.zip");
  ASSERT_TRUE(writeRawZip(base, {{"a.mp3", QByteArray(3000, 'a')},
                                 {"b.mp3", QByteArray(3000, 'b')},
                                 {"c.mp3", QByteArray(3000, 'c')}}));
  const QByteArray bytes = fileBytes(base);
  struct Row {
    const char* what;
    std::vector<std::pair<QByteArray, quint32>> declare;
    QString errorHas;  // empty: only the lying member is left out
  };
  // All in 32 bits without overflow: 3 * gb is 3221225472, below 4294967296. 3 * gb / 2 multiplies
  // first and gives 1.5 GB, under the 2 GB limit for one member, so three of them, 4.5 GB, can be
  // refused only by the 4 GB limit on the total.
  const quint32 gb = 1u << 30;
  for (const Row& row : {Row{"a member of 3 GB", {{"b.mp3", 3 * gb}}, "2 GB"},
                         Row{"4.5 GB in all",
                             {{"a.mp3", 3 * gb / 2}, {"b.mp3", 3 * gb / 2}, {"c.mp3", 3 * gb / 2}},
                             "4 GB"},
                         Row{"a member holding more than declared", {{"b.mp3", 100}}, {}}}) {
    QByteArray patched = bytes;
    // The size stands in the local header and in the central directory, and both must be changed
    // or the row would test two headers that disagree.
    for (const auto& [name, size] : row.declare)
      ASSERT_TRUE(testing::patchDeclaredSize(patched, name, size));
    const QString path = root_ + QStringLiteral("/bomb.zip");
    ASSERT_TRUE(putFile(path, patched));
    QTemporaryDir dir;
    const Extraction e = extractAll(path, dir.path());
    if (!row.errorHas.isEmpty()) {
      EXPECT_FALSE(e.result.ok) << row.what;
      EXPECT_TRUE(e.result.error.contains(row.errorHas)) << e.result.error.toStdString();
      EXPECT_TRUE(e.result.error.contains(QLatin1String("nothing was extracted")));
      // Members within the limits are held back too: the refusal covers the whole archive.
      EXPECT_EQ(treeUnder(dir.path()), std::set<QString>{}) << row.what;
    } else {
      ASSERT_TRUE(e.result.ok);
      // Here only "b.mp3" goes, with 3000 bytes where 100 were declared; its neighbours on both
      // sides are extracted.
      EXPECT_EQ(treeUnder(dir.path()), (std::set<QString>{"a.mp3", "c.mp3"}));
      ASSERT_EQ(e.result.skipped.size(), 1u);
      EXPECT_EQ(int(e.result.skipped.front().kind), int(SkipKind::Damaged));
    }
  }
}

// A folder written as an archive: members at the top level (or under their relative
// paths with preserve-paths on), real byte progress, and read back the same.
TEST_F(ZipTest, AFolderIsWrittenWithByteProgressAndReadsBack) {
  const QString src = root_ + QStringLiteral("/src");
  QByteArray audio(300000, 0);
  // The multiplication is unsigned and wraps at 32 bits, and its top byte is kept: 0 for i = 0,
  // 0x9E for i = 1. The bytes vary all along, so a misplaced or missing block would show when they
  // are compared.
  for (int i = 0; i < audio.size(); ++i) audio[i] = char((i * 2654435761u) >> 24);
  const QByteArray text = QByteArray("la la la\r\n").repeated(5000);
  ASSERT_TRUE(putFile(src + "/BackingTrack.MP3", audio));
  ASSERT_TRUE(putFile(src + "/notes.txt", text));
  ASSERT_TRUE(putFile(src + "/sub/deeper.txt", "deep"));

  // Without preserve-paths the subfolder is left out altogether, not flattened: "sub/deeper.txt"
  // is expected only in the second pass.
  for (const bool preserve : {false, true}) {
    const QString zip = root_ + (preserve ? "/kept.zip" : "/flat.zip");
    std::vector<Progress> events;
    Archive a;
    QString error;
    ASSERT_TRUE(a.create(zip, &error)) << error.toStdString();
    // Set before addFolder, which picks the members and their names.
    a.setPreservePaths(preserve);
    a.setProgress([&](const Progress& p) { events.push_back(p); });
    ASSERT_TRUE(a.addFolder(src, &error)) << error.toStdString();
    // Adding only queues the files; the archive appears at close, which is therefore where errors
    // in writing it can surface.
    EXPECT_FALSE(QFileInfo::exists(zip)) << "written before close";
    ASSERT_TRUE(a.close(&error)) << error.toStdString();

    // 300000 + 50000 bytes, and the 4 of "deep" when the subfolder is included.
    const qint64 total = audio.size() + text.size() + (preserve ? 4 : 0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().allTotal, total);
    EXPECT_EQ(events.back().overallPercent(), 100);
    // Asks for at least one event strictly between 0 and 100 % both in its file and overall.
    // Events at the start and end of each file alone would not satisfy it.
    bool between = false;
    for (size_t i = 1; i < events.size(); ++i) {
      EXPECT_GE(events[i].allDone, events[i - 1].allDone);
      between |= events[i].overallPercent() > 0 && events[i].overallPercent() < 100 &&
                 events[i].filePercent() > 0 && events[i].filePercent() < 100;
    }
    EXPECT_TRUE(between) << "no progress inside a file";
    // Each member must reach 100 % at some event; compared below with the names in the archive.
    std::set<QString> finished;
    for (const Progress& p : events)
      if (p.filePercent() == 100) finished.insert(p.member);

    Archive r;
    ASSERT_TRUE(r.open(zip, &error)) << error.toStdString();
    std::set<QString> names;
    for (const MemberInfo& m : r.members()) names.insert(m.name);
    std::set<QString> expected = {"BackingTrack.MP3", "notes.txt"};
    if (preserve) expected.insert("sub/deeper.txt");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(finished, expected);
    QTemporaryDir dir;
    r.setExtractionFolder(dir.path());
    ASSERT_TRUE(r.extract().ok);
    EXPECT_EQ(fileBytes(dir.path() + "/BackingTrack.MP3"), audio);
    EXPECT_EQ(fileBytes(dir.path() + "/notes.txt"), text);
  }
}

// Other ZIP readers see the members at the top level, the accented name in the code
// page the packages' home system uses, and decrypt a protected member.
TEST_F(ZipTest, WrittenArchivesAreReadByStandardTools) {
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
  // Skipped only when both tools are missing; with one of them the test runs on that one.
  if (python.isEmpty() && unzip.isEmpty()) GTEST_SKIP() << "neither python3 nor unzip here";
  const QString src = root_ + QStringLiteral("/src");
  ASSERT_TRUE(putFile(src + "/vocaltrack.MP3", QByteArray(20000, 'v')));
  ASSERT_TRUE(putFile(src + QStringLiteral("/Perché.txt"), "facts\r\n"));
  // The empty password leaves the archive unprotected, so both kinds go through the same readers.
  for (const QString& password : {QString(), QStringLiteral("kpx")}) {
    const QString zip = root_ + (password.isEmpty() ? "/open.KPX" : "/locked.KPX");
    Archive a;
    QString error;
    ASSERT_TRUE(a.create(zip, &error));
    // The password comes before the files are added, so that it applies to them.
    a.setPassword(password);
    ASSERT_TRUE(a.addFolder(src, &error));
    ASSERT_TRUE(a.close(&error)) << error.toStdString();

    if (!python.isEmpty()) {
      QProcess p;
      // zipfile decodes a name without the UTF-8 flag as cp437, so encoding it back gives the
      // stored bytes, which are then read as cp1252. The stored byte 0xE9 becomes "é" this way; a
      // name stored in UTF-8 would come out as "Ã©" and fail. Python also reads only the
      // traditional ZIP encryption, so members locked with AES would fail at z.read.
      p.start(python, {"-c",
                       "import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "if sys.argv[2]: z.setpassword(sys.argv[2].encode())\n"
                       "for i in z.infolist():\n"
                       "    raw = i.filename.encode('cp437') if not i.flag_bits & 0x800 else "
                       "i.filename.encode()\n"
                       "    print(raw.decode('cp1252'), len(z.read(i)))\n",
                       zip, password});
      ASSERT_TRUE(p.waitForFinished(30000));
      EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
      // The lengths are those of the unpacked contents: "facts" with its line end is 7 bytes. The
      // lines follow the order of the members in the archive.
      EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
                QStringLiteral("Perché.txt 7\nvocaltrack.MP3 20000\n"));
    }
    if (!unzip.isEmpty()) {
      QProcess p;
      // -t unpacks each member in memory and checks its CRC, writing nothing; -P gives the
      // password so that unzip does not stop to ask for it.
      QStringList args = {"-t"};
      if (!password.isEmpty()) args << "-P" << password;
      p.start(unzip, args << zip);
      ASSERT_TRUE(p.waitForFinished(30000));
      EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
    }
    // Listing the names takes no password, even for the locked archive, and the accented one comes
    // back as it was.
    Archive r;
    ASSERT_TRUE(r.open(zip, &error));
    std::set<QString> names;
    for (const MemberInfo& m : r.members()) names.insert(m.name);
    EXPECT_EQ(names, (std::set<QString>{QStringLiteral("Perché.txt"), "vocaltrack.MP3"}));
  }
}

// A new archive replaces a file of its name only when it is complete; a member can be
// taken out of an archive opened for update, and only of one.
TEST_F(ZipTest, ReplacingAndRemovingKeepWhatWasThereUntilDone) {
  const QString zip = root_ + QStringLiteral("/song.KPX");
  ASSERT_TRUE(putFile(zip, "the old package"));
  QString error;
  {
    // Goes out of scope without close, so the new archive is given up and the old file must stay
    // byte for byte.
    Archive a;
    ASSERT_TRUE(a.create(zip, &error));
    EXPECT_FALSE(a.addFolder(root_ + "/missing", &error));
    EXPECT_TRUE(error.contains(QLatin1String("missing"))) << error.toStdString();
  }
  EXPECT_EQ(fileBytes(zip), QByteArray("the old package"));
  Archive onFolder;
  // Refused already at create, before any member is added.
  EXPECT_FALSE(onFolder.create(out_, &error));
  EXPECT_TRUE(error.contains(QLatin1String("folder"))) << error.toStdString();

  ASSERT_TRUE(writeRawZip(zip, {{"keep.mp3", "k"}, {"drop.txt", "d"}}));
  {
    Archive readOnly;
    ASSERT_TRUE(readOnly.open(zip, &error));
    // Opened without the third argument, the archive is for reading only and remove fails.
    EXPECT_FALSE(readOnly.remove("drop.txt", &error));
  }
  Archive a;
  ASSERT_TRUE(a.open(zip, &error, true));
  // A failed remove leaves the archive usable: the next one succeeds and close writes the change.
  EXPECT_FALSE(a.remove("absent.txt", &error));
  ASSERT_TRUE(a.remove("drop.txt", &error)) << error.toStdString();
  ASSERT_TRUE(a.close(&error)) << error.toStdString();
  // Read again from disk, which shows that the removal reached the file.
  const Extraction e = extractAll(zip, out_);
  EXPECT_EQ(extractedNames(e.result), std::set<QString>{"keep.mp3"});
}

}  // namespace
}  // namespace quorvel::zip
