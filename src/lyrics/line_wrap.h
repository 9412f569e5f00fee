#pragma once
// Where a lyric line too wide for the lyrics pane is broken into pieces, each drawn as a line
// of its own. Only the measuring is left to the caller, so the rules stay plain logic.
#include <QString>
#include <QStringView>
#include <functional>
#include <span>
#include <vector>

namespace quorvel {

// A piece of a line: the UTF-16 range [Start, End) of the line, drawn at average character
// width FontWidth.
struct LinePiece {
  qsizetype Start = 0;
  qsizetype End = 0;
  int FontWidth = 0;
  friend bool operator==(const LinePiece&, const LinePiece&) = default;
};

struct WrapRules {
  double Room = 0;      // the width a piece may take
  int FullWidth = 16;   // the font's width for text that fits
  int LeastWidth = 12;  // the narrowest a word is ever squeezed to
};

// The width of `text` drawn at average character width `fontWidth`.
using TextWidthFn = std::function<double(QStringView text, int fontWidth)>;

// The pieces of `line`: the whole line when it fits at full width; else as many words as fit
// on each piece, broken at spaces (the spaces at a break are not drawn). A word wider than a
// piece on its own is broken at the syllable starts inside it (UTF-16 offsets into the line,
// any order); a syllable, or a word without starts, that is still too wide is squeezed as far
// as LeastWidth and, when it still does not fit, broken between characters at that width.
// Never empty; a line with nothing to draw is one empty piece.
std::vector<LinePiece> wrapLine(QStringView line, std::span<const qsizetype> syllableStarts,
                                const WrapRules& rules, const TextWidthFn& width);

}  // namespace quorvel
