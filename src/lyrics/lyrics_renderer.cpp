#include "lyrics/lyrics_renderer.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

namespace quorvel {
namespace {

QFont lyricFont() {
  QFont f(QStringLiteral("Tahoma"));
  if (QFontInfo(f).family() != QStringLiteral("Tahoma")) f = QFont(QStringLiteral("DejaVu Sans"));
  f.setWeight(QFont::Bold);
  f.setItalic(false);
  f.setUnderline(false);
  f.setStrikeOut(false);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferNoHinting);
  // Pick the pixel size whose character cell (ascent + descent) is the cell height.
  f.setPixelSize(LyricsRenderer::kFontHeight);
  const double cell = QFontMetricsF(f).height();
  if (cell > 0)
    f.setPixelSize(
        std::max(1, int(LyricsRenderer::kFontHeight * LyricsRenderer::kFontHeight / cell)));
  return f;
}

}  // namespace

LyricsRenderer::LyricsRenderer(QSize pane, LyricColors colors)
    : pane_(pane), colors_(colors), font_(lyricFont()) {
  const double avg = QFontMetricsF(font_).averageCharWidth();
  if (avg > 0) naturalAverage_ = avg;
}

double LyricsRenderer::textWidth(const QString& text, int width) const {
  return QFontMetricsF(font_).horizontalAdvance(text) * width / naturalAverage_;
}

int LyricsRenderer::fittingWidth(const QString& text) const {
  // Narrow one unit at a time, as far as width 1; a line that still does not fit is clipped.
  int w = kFontWidth;
  while (w > 1 && textWidth(text, w) > pane_.width() - kLeft) --w;
  return w;
}

// The UTF-16 offset of the character `chars` characters into `s` (or the end).
static qsizetype offsetOfCharacter(const QString& s, qsizetype chars) {
  qsizetype i = 0;
  for (; i < s.size() && chars > 0; --chars)
    i += (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
  return i + chars;  // past the end: keep counting, so searches from there fail
}

QString LyricsRenderer::sungPart(const QString& line, const QString& syllable, int32_t column) {
  if (line.isEmpty()) return {};
  // 1-based search start at the column value
  const qsizetype from = offsetOfCharacter(line, column > 0 ? column - 1 : 0);
  if (syllable.isEmpty()) return line.left(from);
  const qsizetype p = from <= line.size() ? line.indexOf(syllable, from) : -1;
  if (p < 0)  // not there: take it as sitting at its column
    return line.left(offsetOfCharacter(line, column) + syllable.size());
  return line.left(p + syllable.size());
}

std::array<LyricsRenderer::Slot, 4> LyricsRenderer::layout(const LyricTimeline& tl,
                                                           int16_t currentLine, const QString& text,
                                                           int32_t column) const {
  const int o = currentLine;
  const bool odd = (o % 2) != 0;
  const int firstLine = odd ? o - 1 : o;
  const bool upper = (o % 4) < 2;
  static constexpr int kUpperY[] = {40, 70, 130, 160};
  static constexpr int kLowerY[] = {130, 160, 40, 70};

  const QString current =
      (o >= 0 && o < tl.Lines.size() && o <= tl.LastLine) ? tl.Lines[o] : QString();
  const QString sung = sungPart(current, text, column);

  std::array<Slot, 4> out;
  bool markerPlaced = false;
  for (int s = 0; s < 4; ++s) {
    const int line = firstLine + s;
    Slot& slot = out[size_t(s)];
    if (line > tl.LastLine) {
      if (!markerPlaced) slot.Text = kLyricsEndMarker;
      markerPlaced = true;
    } else if (line >= 0 && line < tl.Lines.size()) {
      slot.Text = tl.Lines[line];
    }
    slot.Y = (upper ? kUpperY : kLowerY)[s];
    slot.FontWidth = fittingWidth(slot.Text);
  }
  out[0].Color = odd ? colors_.SungColor : colors_.UnsungColor;
  out[1].Color = colors_.UnsungColor;
  out[2].Color = out[3].Color = colors_.NextColor;
  (odd ? out[1] : out[0]).Sung = sung;
  return out;
}

QImage LyricsRenderer::TypeItX5Pic(const LyricTimeline& tl, int16_t currentLine,
                                   const QString& text, int32_t column) const {
  QImage image(pane_, QImage::Format_RGB32);
  image.fill(colors_.Background);
  QPainter painter(&image);
  paint(painter, tl, currentLine, text, column);
  painter.end();
  return image;
}

void LyricsRenderer::paint(QPainter& painter, const LyricTimeline& tl, int16_t currentLine,
                           const QString& text, int32_t column) const {
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setFont(font_);
  painter.setClipRect(QRect(QPoint(0, 0), pane_));
  const double ascent = QFontMetricsF(font_).ascent();
  for (const Slot& slot : layout(tl, currentLine, text, column)) {
    painter.save();
    painter.translate(kLeft, slot.Y);
    painter.scale(slot.FontWidth / naturalAverage_, 1.0);
    painter.setPen(slot.Color);
    painter.drawText(QPointF(0, ascent), slot.Text);
    if (!slot.Sung.isEmpty()) {
      painter.setPen(colors_.SungColor);
      painter.drawText(QPointF(0, ascent), slot.Sung);
    }
    painter.restore();
  }
  painter.restore();
}

}  // namespace quorvel
