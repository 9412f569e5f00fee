/*
 * Checks the JSON object made from a timeline: its flags, its line lists and its units, with text
 * lengths counted in characters and times written without rounding.
 */
#include "lyrics/lyrics_json.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace quorvel {
namespace {

TEST(LyricsJson, TimelineDocument) {
  LyricTimeline tl;
  LyricEvent e;
  e.Time = e.TimeCopy = 1041.6666666666667;
  e.Text = QString::fromUtf8("HÉ😀");
  // Three characters, but four UTF-16 units and seven UTF-8 bytes, so a wrong way of counting
  // shows up in the length.
  e.Length = int16_t(characterCount(e.Text));
  e.Line = 1;
  tl.Units.push_back(e);
  tl.Lines = {"", e.Text};
  tl.LineTexts = tl.Lines;
  tl.LastLine = 1;
  tl.Ready = true;

  const QJsonObject o = lyricsJson(tl);
  EXPECT_TRUE(o["ready"].toBool());
  EXPECT_EQ(o["lastLine"].toInt(), 1);
  EXPECT_EQ(o["lines"].toArray(), (QJsonArray{"", e.Text}));
  EXPECT_EQ(o["lineTexts"].toArray(), (QJsonArray{"", e.Text}));
  const QJsonArray units = o["units"].toArray();
  // One unit was added, but the placeholder at index 0 is written too. Its length of 42 is a
  // stored value, not the length of its empty text.
  ASSERT_EQ(units.size(), 2);
  EXPECT_EQ(units[0].toObject(),
            (QJsonObject{{"time", 0}, {"text", ""}, {"length", 42}, {"column", 0}, {"line", 0}}));
  EXPECT_EQ(units[1]["time"].toDouble(), 1041.6666666666667);
  EXPECT_EQ(units[1]["length"].toInt(), 3);  // characters, not UTF-16 units or bytes
  EXPECT_EQ(units[1]["text"].toString(), e.Text);
  // Looks at the written text itself, since the digits must survive serialising and not just the
  // value held in the object.
  EXPECT_TRUE(
      QJsonDocument(o).toJson(QJsonDocument::Compact).contains("\"time\":1041.6666666666667"));
}

}  // namespace
}  // namespace quorvel
