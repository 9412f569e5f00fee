// The song facts of a package: found by the package's own name, read line by line into
// the labels' captions, and written byte for byte as the builder writes them.
#include "package/package_facts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "zip_files.h"

namespace quorvel::package {
namespace {

using testing::fileBytes;
using testing::putFile;
using testing::treeUnder;

// Two tests cover both directions: rows put a facts file into a fresh folder and read it through
// readFacts and factsCaptions, then a filled PackageFacts is written and compared as bytes. The
// written form is one fact a line, CR LF ends, Latin-1 letters and eight lines. Reading takes the
// file name from the package's name and writing takes it from Title, so the two meet only while
// the package is named after its title.
TEST(PackageFacts, AreFoundByThePackageNameAndShownWithTheirLeadingSpaces) {
  struct Row {
    const char* what;
    QString file;
    QByteArray bytes;
    QString package;
    std::optional<std::array<QString, 5>> fields;
  };
  const std::array<QString, 5> canzone = {"Canzone", "Mario Rossi", "Rossi, Bianchi", "EMI",
                                          QStringLiteral("Tonalità: Do")};
  // 0xE0 is "à" in one Latin-1 byte, where the UTF-8 row needs two. The three bare line ends at
  // the close fill the file up to eight lines.
  const QByteArray written =
      "Canzone\r\nMario Rossi\r\nRossi, Bianchi\r\nEMI\r\nTonalit\xE0: Do\r\n\r\n\r\n\r\n";
  const std::vector<Row> rows = {
      {"as built", "Canzone.txt", written, "/songs/Canzone.KPX", canzone},
      {"a Windows path and other letter case", "canzone.TXT", written, "C:\\songs\\Canzone.kpx",
       canzone},
      {"lines ended by LF alone, in UTF-8", "Canzone.txt",
       QStringLiteral("Canzone\nMario Rossi\nRossi, Bianchi\nEMI\nTonalità: Do\n").toUtf8(),
       "Canzone.KPX", canzone},
      {"fewer lines than eight", "Canzone.txt", "Canzone\r\nMario Rossi", "Canzone.KPX",
       std::array<QString, 5>{"Canzone", "Mario Rossi", "", "", ""}},
      {"the package renamed after it was built", "Canzone.txt", written, "Altro.KPX", std::nullopt},
  };
  for (const Row& row : rows) {
    QTemporaryDir dir;
    ASSERT_TRUE(putFile(dir.path() + QLatin1Char('/') + row.file, row.bytes));
    const std::optional<PackageFacts> facts = readFacts(dir.path(), row.package);
    ASSERT_EQ(facts.has_value(), row.fields.has_value()) << row.what;
    // A row that expects no facts ends here, because row.fields is empty and must not be
    // dereferenced.
    if (!facts) continue;
    const auto& f = *row.fields;
    EXPECT_EQ(facts->Title, f[0]) << row.what;
    EXPECT_EQ(facts->Authors, f[2]) << row.what;
    const std::array<QString, 5> captions = factsCaptions(*facts);
    EXPECT_EQ(captions[0], QString(9, ' ') + f[0]) << row.what;
    EXPECT_EQ(captions[1], QString(18, ' ') + f[1]) << row.what;
    EXPECT_EQ(captions[2], QString(13, ' ') + f[2]) << row.what;
    EXPECT_EQ(captions[3], QString(15, ' ') + f[3]) << row.what;
    EXPECT_EQ(captions[4], QString(11, ' ') + f[4]) << row.what;
  }
}

TEST(PackageFacts, TheFileIsWrittenByteForByte) {
  QTemporaryDir dir;
  PackageFacts f;
  f.Title = "Canzone";
  f.Performer = "Mario Rossi";
  f.Authors = "Rossi, Bianchi";
  f.Publisher = "EMI";
  f.Key = QStringLiteral("Tonalità: Do");
  // Rest is filled to show that it stays out of the file: the last three lines expected below are
  // empty.
  f.Rest = {"never", "written", "here"};
  ASSERT_TRUE(putFile(dir.path() + "/CANZONE.TXT", "an older save"));
  QString error;
  ASSERT_TRUE(writeFactsFile(dir.path(), f, &error)) << error.toStdString();
  EXPECT_EQ(treeUnder(dir.path()), std::set<QString>{"Canzone.txt"});
  EXPECT_EQ(
      fileBytes(dir.path() + "/Canzone.txt"),
      QByteArray(
          "Canzone\r\nMario Rossi\r\nRossi, Bianchi\r\nEMI\r\nTonalit\xE0: Do\r\n\r\n\r\n\r\n"));

  // A line break inside a field would push the later facts down a line, so CR LF becomes one
  // space.
  f.Performer = "two\r\nlines";
  EXPECT_TRUE(factsFileBytes(f).startsWith("Canzone\r\ntwo lines\r\nRossi, Bianchi\r\n"));

  // The title names the file, so an empty one or one with a slash must fail with a reason.
  for (const QString& title : {QString(), QStringLiteral("AC/DC")}) {
    PackageFacts bad = f;
    bad.Title = title;
    EXPECT_FALSE(writeFactsFile(dir.path(), bad, &error)) << title.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
  EXPECT_EQ(treeUnder(dir.path()), std::set<QString>{"Canzone.txt"});
}

}  // namespace
}  // namespace quorvel::package
