// cdg: the PNG of a made CD+G file at times of the song, and what bad input leaves.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "cdg_writer.h"
#include "cli_test_support.h"

namespace quorvel::cli::testing {
namespace {

namespace w = quorvel::testing::cdg;

// Draws the screen of a small made CD+G song to a PNG with the cdg command and checks chosen
// pixels at several times, then checks that bad input gives the right exit code and message. The
// fixture owns a temporary folder: write puts a file there and returns its path, and read gives a
// file's bytes back, which shows whether an existing PNG was left alone.
class CliCdg : public ::testing::Test {
 protected:
  QString write(const QString& name, const std::string& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
    return path;
  }
  // The marker for a file that cannot be opened keeps a deleted image apart from an empty one.
  static QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  QTemporaryDir dir_;
};

// Red from the first packet in a green frame, a white tile at 2 s, all blue at 4 s.
std::string song() {
  // Presets name entries of the colour table: 1 is red, 2 green, 3 blue and 4 white. CD+G tiles
  // are 6 by 12 pixels, so the tile at row 10, column 30 covers x 180 to 185 and y 120 to 131,
  // around the tested point (183,125).
  w::Writer s;
  s.coloursLow({0x000, 0xF00, 0x0F0, 0x00F, 0xFFF, 0, 0, 0})
      .memoryPreset(1)
      .borderPreset(2)
      .padToSeconds(2)
      .tile(1, 4, 10, 30, w::kFull)
      .padToSeconds(4)
      .memoryPreset(3)
      .padToSeconds(5);
  return s.str();
}

TEST_F(CliCdg, TheScreenAtEachTime) {
  const QString cdg = write("song.cdg", song());
  const QString png = dir_.filePath("frame.png");
  const QRgb black = 0xFF000000, red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF,
             white = 0xFFFFFFFF;
  const struct {
    QStringList at;
    QRgb frame, inside, tile;  // (0,0), (100,100), the tile at (183,125)
  } cases[] = {
      {{}, black, black, black},  // before the first packet
      {{"--at", "1"}, green, red, red},
      {{"--at=3.5"}, green, red, white},
      {{"--at", "4.5"}, green, blue, blue},
      {{"--at", "1e6"}, green, blue, blue},  // long after the end: the last screen
  };
  // The second memory preset paints over the tile but not the border, so at 4.5 s the tile point
  // is blue while the frame stays green.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at.join(' ').toStdString());
    const CliRun r = run(QStringList{"cdg", cdg, "-o", png} + c.at);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty() && r.err.isEmpty()) << r.err.toStdString();
    const QImage image(png, "PNG");
    ASSERT_EQ(image.size(), QSize(300, 216));
    EXPECT_EQ(image.pixel(0, 0), c.frame);
    // The opposite corner is the last pixel of the picture, so a border that stops short shows
    // here.
    EXPECT_EQ(image.pixel(299, 215), c.frame);
    EXPECT_EQ(image.pixel(100, 100), c.inside);
    EXPECT_EQ(image.pixel(183, 125), c.tile);
  }
}

TEST_F(CliCdg, BadInputIsRefusedAndTheOldImageStays) {
  const QString cdg = write("song.cdg", song());
  // 2,400 bytes make 100 whole 24-byte packets, so the length alone does not give the text away.
  const QString text = write("notes.cdg", std::string(2400, 'x'));
  const QString png = write("keep.png", "old image");
  // Code 1 is for a file that cannot be used, code 2 for wrong arguments. Qt's number parser
  // accepts "nan" and "inf", so those two need a check beyond a successful parse.
  const struct {
    QStringList args;
    int code;
    const char* says;
  } cases[] = {
      {{"cdg", dir_.filePath("missing.cdg"), "-o", png}, 1, "missing.cdg"},
      {{"cdg", dir_.path(), "-o", png}, 1, ""},
      {{"cdg", text, "-o", png}, 1, "not CD+G"},
      {{"cdg", write("short.cdg", "\x09\x01"), "-o", png}, 1, "not CD+G"},
      {{"cdg", cdg, "-o", png, "--at", "-1"}, 2, "--at"},
      {{"cdg", cdg, "-o", png, "--at", "soon"}, 2, "soon"},
      {{"cdg", cdg, "-o", png, "--at", "nan"}, 2, "--at"},
      {{"cdg", cdg, "-o", png, "--at", "inf"}, 2, "--at"},
      {{"cdg", cdg, "-o", png, "--at"}, 2, "--at"},
      {{"cdg", cdg}, 2, "-o FRAME.png"},
      {{"cdg", cdg, "-o", dir_.filePath("frame.jpg")}, 2, ".png"},
      {{"cdg", "-o", png}, 2, "FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const CliRun r = run(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(read(png), "old image");
  }
  EXPECT_FALSE(QFile::exists(dir_.filePath("frame.jpg")));
}

}  // namespace
}  // namespace quorvel::cli::testing
