/*
 * Breaks a too-wide lyric line in one greedy pass over its words. One full-width piece is kept
 * open and stretched while the next word still fits; otherwise it is closed into the result and a
 * new one begins. A word too wide by itself is cut at its syllable starts, and its last part may
 * stay open for the words after it. Pieces come out in line order and never overlap.
 */
#include "lyrics/line_wrap.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <optional>

namespace quorvel {
namespace {

class Wrapper {
 public:
  // Keeps references to the rules and the measuring function, so both must outlive the wrapper.
  Wrapper(QStringView line, const WrapRules& rules, const TextWidthFn& width)
      : line_(line), rules_(rules), width_(width) {}

  std::vector<LinePiece> wrap(std::span<const qsizetype> syllableStarts) {
    const qsizetype n = line_.size();
    std::vector<qsizetype> starts(syllableStarts.begin(), syllableStarts.end());
    std::sort(starts.begin(), starts.end());
    qsizetype i = 0;
    while (true) {
      qsizetype ws = i;
      while (ws < n && line_[ws].isSpace()) ++ws;
      if (ws == n) break;
      qsizetype we = ws;
      while (we < n && !line_[we].isSpace()) ++we;
      i = we;
      // Measured from the start of the piece, so the spaces between its words count towards the
      // width.
      if (open_ && fits(open_->Start, we, rules_.FullWidth)) {
        open_->End = we;
        continue;
      }
      close();
      // The line's leading spaces stay with its first word, as when the line fits.
      const qsizetype start = out_.empty() ? 0 : ws;
      if (fits(start, we, rules_.FullWidth)) {
        open_ = LinePiece{start, we, rules_.FullWidth};
        continue;
      }
      std::vector<qsizetype> cuts{start};
      // Sorted starts and strict comparisons drop duplicates and keep every part non-empty: a word
      // at 2 to 10 with starts 5, 2, 5 and start 2 gives the cuts 2, 5, 10.
      for (qsizetype s : starts)
        if (s > ws && s < we && s > cuts.back()) cuts.push_back(s);
      cuts.push_back(we);
      for (size_t k = 0; k + 1 < cuts.size(); ++k) syllable(cuts[k], cuts[k + 1]);
    }
    close();
    if (out_.empty()) out_.push_back(LinePiece{0, 0, rules_.FullWidth});
    // Moves the result out, so a wrapper serves for one call.
    return std::move(out_);
  }

 private:
  bool fits(qsizetype a, qsizetype b, int fontWidth) const {
    return width_(line_.sliced(a, b - a), fontWidth) <= rules_.Room;
  }

  void close() {
    if (open_) out_.push_back(*open_);
    open_.reset();
  }

  // A part of a word too wide for a piece of its own, from one syllable start to the next.
  void syllable(qsizetype a, qsizetype b) {
    // The previous piece was closed before the word was cut, so an open piece here holds earlier
    // parts of the same word.
    if (open_ && fits(open_->Start, b, rules_.FullWidth)) {
      open_->End = b;
      return;
    }
    close();
    if (fits(a, b, rules_.FullWidth)) {
      open_ = LinePiece{a, b, rules_.FullWidth};
      return;
    }
    for (int w = rules_.FullWidth - 1; w >= rules_.LeastWidth; --w)
      if (fits(a, b, w)) {
        // A squeezed piece goes straight to the result and is never left open, because later text
        // is measured at full width.
        out_.push_back(LinePiece{a, b, w});
        return;
      }
    // Between characters: a piece holds at least one, however narrow the pane.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line_);
    auto next = [&](qsizetype p) {
      graphemes.setPosition(p);
      const qsizetype q = graphemes.toNextBoundary();
      // Clipped to b, so a piece never runs into the next syllable; no further boundary also means
      // b.
      return q < 0 ? b : std::min(q, b);
    };
    for (qsizetype s = a; s < b;) {
      qsizetype e = next(s);
      // The first character is taken unmeasured, which guarantees progress; more are added while
      // the longer range fits.
      for (qsizetype f = next(e); e < b && fits(s, f, rules_.LeastWidth); f = next(e)) e = f;
      out_.push_back(LinePiece{s, e, rules_.LeastWidth});
      s = e;
    }
  }

  QStringView line_;
  const WrapRules& rules_;
  const TextWidthFn& width_;
  std::vector<LinePiece> out_;
  std::optional<LinePiece> open_;  // at full width, open to the words after it
};

}  // namespace

std::vector<LinePiece> wrapLine(QStringView line, std::span<const qsizetype> syllableStarts,
                                const WrapRules& rules, const TextWidthFn& width) {
  // Trailing spaces count here. A line too wide only because of them still comes back from the
  // wrapper as one piece, ending at its last word.
  if (width(line, rules.FullWidth) <= rules.Room)
    return {LinePiece{0, line.size(), rules.FullWidth}};
  return Wrapper(line, rules, width).wrap(syllableStarts);
}

}  // namespace quorvel
