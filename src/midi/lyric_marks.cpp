#include "midi/lyric_marks.h"

#include "common/text_codec.h"

namespace quorvel {
namespace {

bool isBreak(QChar ch) {
  return ch == u'\r' || ch == u'\n';
}

}  // namespace

LyricMarkKind chooseMarkKind(const LyricMarks& marks) {
  if (!marks.Opened) return LyricMarkKind::None;
  // The kinds are never mixed: with 5 lyric marks and 21 text marks the texts are used and the 5
  // are ignored.
  if (marks.Lyrics.size() >= kLyricMarksNeeded) return LyricMarkKind::Lyric;
  if (marks.Texts.size() >= kTextMarksNeeded) return LyricMarkKind::Text;
  return LyricMarkKind::None;
}

namespace {

// The result points into `marks`, so it must not outlive them; null means that no kind has enough
// marks.
const std::vector<LyricMark>* chosenMarks(const LyricMarks& marks) {
  switch (chooseMarkKind(marks)) {
    case LyricMarkKind::Lyric:
      return &marks.Lyrics;
    case LyricMarkKind::Text:
      return &marks.Texts;
    case LyricMarkKind::None:
      break;
  }
  return nullptr;
}

}  // namespace

std::string lyricBytes(const LyricMarks& marks) {
  std::string out;
  if (const auto* list = chosenMarks(marks))
    for (const LyricMark& m : *list) {
      out.append(m.Text.constData(), size_t(m.Text.size()));
      out += '\n';
    }
  return out;
}

LyricTimeline ScanLyricMarks(const LyricMarks& marks, double msPerTick,
                             const LyricEncoding& chosen) {
  LyricTimeline tl;
  const std::vector<LyricMark>* chosenList = chosenMarks(marks);
  if (!chosenList) return tl;
  const auto& list = *chosenList;
  const LyricEncoding lyrics = chosen.resolvedFor(chosen.isDetect() ? lyricBytes(marks) : "");

  int n = 0;                  // line
  int c = 0;                  // column
  bool breakPending = false;  // the previous mark ended with CR or LF
  QStringList lines{QString()};

  for (const LyricMark& mark : list) {
    // Units already holds the filler, so the loop stops once 851 real units have been added.
    if (tl.Units.size() > size_t(kMaxMidiUnits)) break;
    QString text = upperOneToOne(lyrics.decode({mark.Text.constData(), size_t(mark.Text.size())}));
    const bool leadingBreak = !text.isEmpty() && isBreak(text.front());
    const bool trailingBreak = !text.isEmpty() && isBreak(text.back());
    text.remove(u'\r');
    text.remove(u'\n');
    if (text.isEmpty()) {
      // Real files carry empty lyric events mid-song; they add nothing but a line break.
      breakPending = breakPending || leadingBreak || trailingBreak;
      continue;
    }
    // Length is stored in 16 bits, so a longer text is cut to 32767.
    if (text.size() > INT16_MAX) text.truncate(INT16_MAX);

    const bool first = tl.Units.size() == 1;
    bool started = false;  // the unit's text replaces the line instead of extending it
    bool lineBegun = false;
    auto startLine = [&] {
      ++n;
      c = 0;
      started = lineBegun = true;
    };
    if (text.endsWith(u'|')) startLine();
    const QChar f = text.front();
    if (f == u'/' || f == u'\\' || f == u'<') {
      text.remove(0, 1);
      startLine();
    } else if (f == u'@') {
      text.clear();
      if (first) {
        ++n;
        c = 0;
        lineBegun = true;
      }
    } else if (first && !leadingBreak) {
      startLine();
    }
    // A CR or LF before the text, or after the previous one, breaks the line once.
    // An empty unit (an @ line) passes the break on to the next one with text.
    bool keepPending = false;
    if ((leadingBreak || breakPending) && !lineBegun) {
      if (text.isEmpty())
        keepPending = true;
      else
        startLine();
    }
    // Assigned, not or-ed: a break that has been used is dropped here, or every later mark would
    // start a new line.
    breakPending = trailingBreak || keepPending;

    while (lines.size() <= n) lines.append(QString());
    if (started)
      lines[n] = text;
    else
      lines[n] += text;

    LyricEvent e;
    e.Time = e.TimeCopy = double(mark.Tick) * msPerTick;
    e.Text = text;
    e.Length = int16_t(characterCount(text));
    e.Column = c;
    e.Line = int16_t(n);
    tl.Units.push_back(e);
    c += characterCount(text);
  }

  tl.Lines = lines;
  tl.Units[0] = LyricTimeline::placeholder();
  tl.Ready = tl.Units.size() > 1;
  return tl;
}

PreparedWords PrepareWordsForDisplay(const LyricMarks& marks, double msPerTick,
                                     const LyricEncoding& lyrics) {
  PreparedWords out;
  // Detect is settled here, so the Encoding handed back is the one the scan decodes with.
  out.Encoding = lyrics.resolvedFor(lyrics.isDetect() ? lyricBytes(marks) : "");
  out.Timeline = ScanLyricMarks(marks, msPerTick, out.Encoding);
  if (out.Timeline.Ready) {
    out.Timeline.LastLine = int16_t(out.Timeline.Lines.size() - 1);
    out.Timeline.LineTexts = out.Timeline.Lines;
  } else {
    out.StopHighlighterAndClear = true;
  }
  return out;
}

}  // namespace quorvel
