#pragma once
// "Print Lyrics" without the window: whether a song's lyrics may be printed, the lines of
// the printout, their pages, and the printout itself on a printer (a PDF printer for the
// command line and the tests).
#include <QString>
#include <QStringList>
#include <vector>

#include "model/lyric_timeline.h"
#include "model/song_kind.h"

class QPrinter;

namespace quorvel {

enum class PrintRefusal { None, OnlyMidiAndMp3, NoLyrics, NoLines };

// Why the lyrics of a song of `kind` cannot be printed, or None. An audio song prints with
// a synchronised-lyrics frame (`hasSylt`), a MIDI song once its lyric timeline is ready.
PrintRefusal printRefusal(SongKind kind, bool hasSylt, const LyricTimeline& timeline);

// The message box of a refusal: its text and its title.
QString refusalText(PrintRefusal refusal);
QString refusalTitle(PrintRefusal refusal);

// One line of the printout: its text, its font size in points and where it starts, in
// twips from the left edge of the printable area.
struct PrintoutLine {
  QString Text;
  int PointSize = 12;
  int LeftTwips = 0;
};

inline constexpr int kTitlePointSize = 18;
inline constexpr int kLinePointSize = 12;
inline constexpr int kTitleLeftTwips = 4000;

// The title as it is, an empty line in the title's size, then every lyric line in capitals.
std::vector<PrintoutLine> printoutLines(const QString& title, const QStringList& lines);

// Where each line goes: its page (from 0) and its top on that page.
struct PlacedLine {
  int Page = 0;
  double Top = 0;
};

// Lines of the given heights one below the other, a line that would pass the bottom of a
// page `pageHeight` high going to the top of the next (a page holds at least one line).
std::vector<PlacedLine> paginate(const std::vector<double>& heights, double pageHeight);

// Prints `title` and `lines` on `printer` in its default font and ends the document. False,
// with the reason in `error`, when the printer could not start or a page failed.
bool printLyrics(QPrinter& printer, const QString& title, const QStringList& lines, QString* error);

}  // namespace quorvel
