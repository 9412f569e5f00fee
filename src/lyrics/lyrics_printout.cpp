/*
 * Turns a title and lyric lines into a paged printout. printRefusal is the gate to ask first;
 * printLyrics then builds the styled lines, measures them for the printer, lets paginate assign
 * pages and tops, and draws them in order. printoutLines and paginate touch no printer, so they
 * can be used on their own.
 */
#include "lyrics/lyrics_printout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include "common/text_codec.h"

namespace quorvel {

PrintRefusal printRefusal(SongKind kind, bool hasSylt, const LyricTimeline& timeline) {
  if (kind == SongKind::Package) return PrintRefusal::OnlyMidiAndMp3;
  const bool hasLyrics = kind == SongKind::Midi ? timeline.Ready : hasSylt;
  if (!hasLyrics) return PrintRefusal::NoLyrics;
  // Line 0 is the blank line every timeline starts with.
  if (timeline.Lines.size() <= 1) return PrintRefusal::NoLines;
  return PrintRefusal::None;
}

QString refusalText(PrintRefusal refusal) {
  switch (refusal) {
    case PrintRefusal::OnlyMidiAndMp3:
      return QStringLiteral("ONLY Mid/Kar and Mp3 ");
    case PrintRefusal::NoLyrics:
      return QStringLiteral("No Lyrics ");
    case PrintRefusal::NoLines:
      return QStringLiteral("NO LYRICS ! ");
    case PrintRefusal::None:
      break;
  }
  return {};
}

QString refusalTitle(PrintRefusal refusal) {
  return refusal == PrintRefusal::OnlyMidiAndMp3 || refusal == PrintRefusal::NoLyrics
             ? QStringLiteral("Printer")
             : QString();
}

std::vector<PrintoutLine> printoutLines(const QString& title, const QStringList& lines) {
  std::vector<PrintoutLine> out;
  out.reserve(size_t(lines.size()) + 2);
  out.push_back({title, kTitlePointSize, kTitleLeftTwips});
  out.push_back({QString(), kTitlePointSize, 0});
  for (const QString& line : lines) out.push_back({upperOneToOne(line), kLinePointSize, 0});
  return out;
}

std::vector<PlacedLine> paginate(const std::vector<double>& heights, double pageHeight) {
  std::vector<PlacedLine> out;
  out.reserve(heights.size());
  int page = 0;
  double top = 0;
  for (double h : heights) {
    // The top > 0 test keeps a line taller than the page from leaving an empty page before it.
    // With heights 40, 40, 40 and a page of 100, the first two sit at 0 and 40; 80 + 40 passes
    // 100, so the third goes to page 1 at 0.
    if (top > 0 && top + h > pageHeight) {
      ++page;
      top = 0;
    }
    out.push_back({page, top});
    top += h;
  }
  return out;
}

bool printLyrics(QPrinter& printer, const QString& title, const QStringList& lines,
                 QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  QPainter painter;
  if (!painter.begin(&printer))
    return fail(printer.outputFileName().isEmpty()
                    ? QStringLiteral("the printer could not start the document")
                    : QStringLiteral("cannot write %1").arg(printer.outputFileName()));

  const std::vector<PrintoutLine> printout = printoutLines(title, lines);
  const double dpi = printer.resolution();
  std::vector<QFont> fonts;
  std::vector<double> heights;
  for (const PrintoutLine& line : printout) {
    QFont font = painter.font();  // the printer's default font
    font.setPointSize(line.PointSize);
    // Measured against the printer, so heights are in the same device units as the viewport height
    // that paginate compares them with.
    heights.push_back(QFontMetricsF(font, &printer).height());
    fonts.push_back(font);
  }
  const double pageHeight = painter.viewport().height();
  const std::vector<PlacedLine> places = paginate(heights, pageHeight);

  int page = 0;
  for (size_t i = 0; i < printout.size(); ++i) {
    // Page numbers from paginate rise by at most one between lines, so one newPage is enough.
    if (places[i].Page != page) {
      if (!printer.newPage()) {
        painter.end();
        // page still holds the 0-based number of the page just filled, so a failure right after
        // the first page reports page 2.
        return fail(QStringLiteral("the printer could not start page %1").arg(page + 2));
      }
      page = places[i].Page;
    }
    painter.setFont(fonts[i]);
    // 1440 twips make an inch: at 600 dpi the title's 4000 twips become about 1667 dots.
    const double x = printout[i].LeftTwips * dpi / 1440.0;
    // drawText places the baseline, so the ascent is added to the line's top.
    painter.drawText(QPointF(x, places[i].Top + QFontMetricsF(fonts[i], &printer).ascent()),
                     printout[i].Text);
  }
  if (!painter.end()) return fail(QStringLiteral("the printer could not finish the document"));
  return true;
}

}  // namespace quorvel
