#include "lyrics/lyrics_renderer.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace quorvel {
namespace {

QFont lyricFont() {
  QFont f(QStringLiteral("Tahoma"));
  // QFontInfo tells which family was really matched, so another name means Tahoma is not
  // installed.
  if (QFontInfo(f).family() != QStringLiteral("Tahoma")) f = QFont(QStringLiteral("DejaVu Sans"));
  f.setWeight(QFont::Bold);
  f.setItalic(false);
  f.setUnderline(false);
  f.setStrikeOut(false);
  f.setKerning(false);
  f.setHintingPreference(QFont::PreferNoHinting);
  // Pick the pixel size whose character cell (ascent + descent) is the cell height.
  f.setPixelSize(LyricsRenderer::kFontHeight);
  // The first size is corrected by the cell it gives: a cell of 40 at 32 pixels leads to 32 * 32 /
  // 40 = 25.6, cut to 25.
  const double cell = QFontMetricsF(f).height();
  if (cell > 0)
    f.setPixelSize(
        std::max(1, int(LyricsRenderer::kFontHeight * LyricsRenderer::kFontHeight / cell)));
  return f;
}

}  // namespace

LyricsRenderer::LyricsRenderer(QSize pane, LyricColors colors)
    : pane_(pane), colors_(colors), font_(lyricFont()) {
  // Without a usable average the default stays, so later divisions by naturalAverage_ never meet
  // zero.
  const double avg = QFontMetricsF(font_).averageCharWidth();
  if (avg > 0) naturalAverage_ = avg;
  // The end marker is narrowed as far as it needs to fit; it is no lyric, so past the
  // narrowest width it is shortened rather than broken.
  const double room = pane_.width() - kLeft;
  marker_ = kLyricsEndMarker;
  // Tests widths 16 down to 13 and stops at 12, (16 * 7 + 9) / 10, without testing it, which is
  // why the shortening loop measures again.
  for (markerWidth_ = kFontWidth; markerWidth_ > kLeastFontWidth; --markerWidth_)
    if (textWidth(marker_, markerWidth_) <= room) break;
  while (marker_.size() > 1 && textWidth(marker_, markerWidth_) > room) marker_.chop(1);
}

double LyricsRenderer::textWidth(const QString& text, int width) const {
  return QFontMetricsF(font_).horizontalAdvance(text) * width / naturalAverage_;
}

// The UTF-16 offset of the character `chars` characters into `s` (or the end).
static qsizetype offsetOfCharacter(const QString& s, qsizetype chars) {
  // A surrogate pair counts as one character but advances two units, so a cut never falls inside
  // it.
  qsizetype i = 0;
  for (; i < s.size() && chars > 0; --chars)
    i += (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
  return i + chars;  // past the end: keep counting, so searches from there fail
}

// The search starts one character before the column, or at the line's start for column 0. In "la
// la la" with syllable "la" at column 3 it starts at offset 2, finds offset 3 and returns "la la".
// An empty syllable gives just the text before the search start.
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

const LyricsRenderer::Rows& LyricsRenderer::rows(const LyricTimeline& tl) const {
  const auto sameSyllables = [&] {
    if (rows_.Syllables.size() != tl.Units.size()) return false;
    for (size_t i = 0; i < tl.Units.size(); ++i)
      if (rows_.Syllables[i] != std::pair(tl.Units[i].Line, tl.Units[i].Column)) return false;
    return true;
  };
  if (rows_.Made && rows_.LastLine == tl.LastLine && rows_.Lines == tl.Lines && sameSyllables()) {
    rows_.Lines = tl.Lines;  // equal: share its data, so the next look is a pointer compare
    return rows_;
  }

  Rows r;
  r.Made = true;
  r.Lines = tl.Lines;
  r.LastLine = tl.LastLine;
  const int count = std::max(0, tl.LastLine + 1);
  r.Starts.resize(static_cast<size_t>(count));
  for (const LyricEvent& e : tl.Units) {
    r.Syllables.emplace_back(e.Line, e.Column);
    if (e.Line >= 0 && e.Line < count && e.Line < tl.Lines.size())
      r.Starts[size_t(e.Line)].push_back(offsetOfCharacter(tl.Lines[e.Line], e.Column));
  }
  r.FirstPiece.push_back(0);
  rows_ = std::move(r);
  return rows_;
}

void LyricsRenderer::breakNextLine(const LyricTimeline& tl) const {
  Rows& r = rows_;
  const int line = r.brokenLines();
  const QString text = line < tl.Lines.size() ? tl.Lines[line] : QString();
  const std::vector<qsizetype>& starts = r.Starts[size_t(line)];
  // Lines that share one text and its syllables (a line sung at many times) break alike.
  const bool likePrevious = line > 0 && starts == r.Starts[size_t(line) - 1] &&
                            text.constData() == tl.Lines[line - 1].constData() &&
                            text.size() == tl.Lines[line - 1].size();
  if (likePrevious) {
    const int from = r.FirstPiece[size_t(line) - 1], to = r.FirstPiece[size_t(line)];
    for (int k = from; k < to; ++k) r.Pieces.push_back(r.Pieces[size_t(k)]);
  } else {
    const QFontMetricsF metrics(font_);
    const TextWidthFn width = [&](QStringView t, int w) {
      return metrics.horizontalAdvance(t.toString()) * w / naturalAverage_;
    };
    const WrapRules rules{double(pane_.width() - kLeft), kFontWidth, kLeastFontWidth};
    for (const LinePiece& p : wrapLine(text, starts, rules, width)) r.Pieces.push_back(p);
  }
  r.FirstPiece.push_back(int(r.Pieces.size()));
  const bool wrapped = r.pieceCount(line) > 1;
  if (wrapped && r.rowCount() % 2 != 0) r.LineOf.push_back(-1);
  r.FirstRow.push_back(r.rowCount());
  for (int k = wrapped ? 2 : 1; k > 0; --k) r.LineOf.push_back(int16_t(line));
}

void LyricsRenderer::breakThroughLine(const LyricTimeline& tl, int line) const {
  while (!rows_.complete() && rows_.brokenLines() <= line) breakNextLine(tl);
}

void LyricsRenderer::breakRows(const LyricTimeline& tl, int rowCount) const {
  while (!rows_.complete() && rows_.rowCount() < rowCount) breakNextLine(tl);
}

std::vector<LinePiece> LyricsRenderer::pieces(const LyricTimeline& tl, int line) const {
  const Rows& r = rows(tl);
  breakThroughLine(tl, line);
  if (line < 0 || line >= r.brokenLines()) return {};
  return {r.Pieces.begin() + r.FirstPiece[size_t(line)],
          r.Pieces.begin() + r.FirstPiece[size_t(line) + 1]};
}

std::array<LyricsRenderer::Slot, 4> LyricsRenderer::layout(const LyricTimeline& tl,
                                                           int16_t currentLine, const QString& text,
                                                           int32_t column) const {
  const Rows& rw = rows(tl);
  const int o = currentLine;
  const QString current =
      (o >= 0 && o < tl.Lines.size() && o <= tl.LastLine) ? tl.Lines[o] : QString();
  const QString sung = sungPart(current, text, column);

  // The row being sung: the current line's, or for a wrapped line the row of its pair that
  // shows the piece holding the end of the sung part. A line of more pieces than a pair
  // holds shows two of them from the one sung (the last two at its end).
  // Rows before the first line and past the last go on as the lines would.
  breakThroughLine(tl, o);
  int row = o;
  int shift = 0;  // the current line's first piece shown
  if (o > tl.LastLine) {
    row = rw.rowCount() + (o - tl.LastLine - 1);
  } else if (o >= 0) {
    const int first = rw.FirstPiece[size_t(o)], count = rw.pieceCount(o);
    int sungPiece = 0;
    for (int k = 1; k < count; ++k)
      if (rw.Pieces[size_t(first + k)].Start < sung.size()) sungPiece = k;
    shift = std::clamp(sungPiece, 0, std::max(0, count - 2));
    row = rw.FirstRow[size_t(o)] + (sungPiece - shift);
  }
  const bool odd = (row % 2) != 0;
  const int firstRow = odd ? row - 1 : row;
  // The page's four rows, or as many as the song has.
  breakRows(tl, firstRow + 4);
  const int rowCount = rw.rowCount();
  const bool upper = (row % 4) < 2;
  static constexpr int kUpperY[] = {40, 70, 130, 160};
  static constexpr int kLowerY[] = {130, 160, 40, 70};

  std::array<Slot, 4> out;
  bool markerPlaced = false;
  for (int s = 0; s < 4; ++s) {
    const int r = firstRow + s;
    Slot& slot = out[size_t(s)];
    const LinePiece* piece = nullptr;
    if (r >= rowCount) {
      if (!markerPlaced) {
        slot.Text = marker_;
        slot.FontWidth = markerWidth_;
      }
      markerPlaced = true;
    } else if (r >= 0 && rw.LineOf[size_t(r)] >= 0) {
      const int16_t line = rw.LineOf[size_t(r)];
      const int k =
          rw.FirstPiece[size_t(line)] + (r - rw.FirstRow[size_t(line)]) + (line == o ? shift : 0);
      piece = &rw.Pieces[size_t(k)];
      slot.Line = line;
      slot.Start = piece->Start;
      slot.FontWidth = piece->FontWidth;
      if (line < tl.Lines.size())
        slot.Text = tl.Lines[line].mid(piece->Start, piece->End - piece->Start);
    }
    slot.Y = (upper ? kUpperY : kLowerY)[s];
    if (s >= 2) {
      slot.Color = colors_.NextColor;
    } else if (r < row) {  // sung to its end, on an earlier line or an earlier piece of this one
      slot.Color = colors_.SungColor;
    } else {
      slot.Color = colors_.UnsungColor;
      if (r == row && piece)
        slot.Sung = sung.mid(piece->Start, std::clamp(sung.size() - piece->Start, qsizetype(0),
                                                      piece->End - piece->Start));
    }
  }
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
    // Only the horizontal axis is scaled, and after the translation, so neither the left margin
    // nor the height changes with the font width.
    painter.scale(slot.FontWidth / naturalAverage_, 1.0);
    painter.setPen(slot.Color);
    painter.drawText(QPointF(0, ascent), slot.Text);
    // Sung is the beginning of Text, so drawing it from the same origin covers the same letters.
    if (!slot.Sung.isEmpty()) {
      painter.setPen(colors_.SungColor);
      painter.drawText(QPointF(0, ascent), slot.Sung);
    }
    painter.restore();
  }
  painter.restore();
}

}  // namespace quorvel
