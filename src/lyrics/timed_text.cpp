#include "lyrics/timed_text.h"

#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <utility>

#include "common/input_file.h"
#include "common/text_codec.h"

namespace quorvel {
namespace {

// A whole number written in the tag (spaces around it allowed), else nullopt.
std::optional<int> wholeNumber(const QString& s) {
  const QString t = s.trimmed();
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok || !std::isfinite(v) || std::fabs(v) > 1e6) return std::nullopt;
  return int(std::nearbyint(v));
}

// The leading number of a text, 0 when it starts with none (leading spaces skipped).
double leadingValue(const QString& s) {
  static const QRegularExpression re(QStringLiteral("^ *([+-]?(\\d+(\\.\\d*)?|\\.\\d+))"));
  const auto m = re.match(s);
  return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

}  // namespace

QString trimSpaces(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b] == u' ') ++b;
  while (e > b && s[e - 1] == u' ') --e;
  return s.mid(b, e - b);
}

std::optional<QString> Chargement_Paroles(const QString& lrcPath, QString* error,
                                          const LyricEncoding& lyrics, LyricEncoding* used) {
  const std::optional<QByteArray> bytes = readRegularFile(lrcPath, kMaxTextFileBytes, error);
  if (!bytes) return std::nullopt;
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  const std::string_view raw(bytes->constData(), size_t(bytes->size()));
  const LyricEncoding encoding = lyrics.resolvedFor(raw);
  if (used) *used = encoding;
  QString out;
  for (const QString& line : encoding.decode(raw).split(lineEnd)) {
    if (trimSpaces(line).isEmpty()) continue;
    out += line;
    out += QStringLiteral("\r\n");
  }
  return out;
}

QString lyrics3Text(const QString& field) {
  QString text = trimSpaces(field);
  if (!text.isEmpty() && !text.endsWith(u'\r') && !text.endsWith(u'\n'))
    text += QLatin1String("\r\n");
  return text;
}

namespace {

// The text after a line's last tag, as its units show it: cut at the bound, upper case.
QString lineText(const QString& part, qsizetype from, bool* cut) {
  QStringView rest = QStringView(part).sliced(from);
  qsizetype end = 0;
  int32_t chars = 0;
  while (end < rest.size() && chars < kMaxTimedLineChars) {
    end += (rest[end].isHighSurrogate() && end + 1 < rest.size() && rest[end + 1].isLowSurrogate())
               ? 2
               : 1;
    ++chars;
  }
  *cut = end < rest.size();
  return upperOneToOne(rest.first(end).toString());
}

// Says in one line what the bounds left out of a text.
void noteBounds(int cutLines, int droppedTags) {
  if (cutLines == 0 && droppedTags == 0) return;
  QStringList said;
  if (cutLines > 0)
    said << QStringLiteral("%1 line(s) cut to %2 characters").arg(cutLines).arg(kMaxTimedLineChars);
  if (droppedTags > 0)
    said << QStringLiteral("%1 time tag(s) dropped past %2 units or %3 characters in all")
                .arg(droppedTags)
                .arg(kMaxTimedUnits)
                .arg(kMaxTimedTextChars);
  std::fprintf(stderr, "quorvel: lyrics: %s\n", qPrintable(said.join(QStringLiteral("; "))));
}

}  // namespace

bool Show_Lyrics(const QString& text, LyricTimeline& timeline) {
  if (trimSpaces(text).isEmpty() || !text.contains(u'[')) return false;

  QStringList parts = text.split(u'\r');
  parts.removeLast();  // the part after the last CR is not used

  std::vector<LyricEvent> units(1, LyricTimeline::placeholder());
  QStringList lines{QString()};
  int minutes = 0;
  int cutLines = 0;
  int droppedTags = 0;
  qsizetype textChars = 0;  // of all units
  for (const QString& raw : parts) {
    const QString part = trimSpaces(raw);
    const qsizetype lastClose = part.lastIndexOf(u']');
    // Every tag of the line shares this one text, however many tags it has.
    std::optional<QString> shared;
    int16_t length = 0;
    bool cut = false;  // counted once the line is in the timeline
    qsizetype pos = 0;
    while (true) {
      const qsizetype open = part.indexOf(u'[', pos);
      if (open < 0) break;
      const qsizetype close = part.indexOf(u']', open + 1);
      if (close < 0) break;
      pos = close + 1;
      const QString content = part.mid(open + 1, close - open - 1);
      // [length: 03:40] and the like are no time tags; mm:ss.xxx (milliseconds) is one.
      static const QRegularExpression withMs(QStringLiteral("^\\d\\d:\\d\\d\\.\\d\\d\\d$"));
      if (content.size() > 8 && !withMs.match(content).hasMatch()) continue;

      // Past a bound every later tag goes too: the timeline stays the song's beginning.
      if (droppedTags > 0 || units.size() > size_t(kMaxTimedUnits)) {
        ++droppedTags;
        continue;
      }
      if (!shared) {
        shared = lineText(part, lastClose + 1, &cut);
        length = int16_t(characterCount(*shared));
      }
      if (textChars + length > kMaxTimedTextChars) {
        ++droppedTags;
        continue;
      }
      textChars += length;
      cutLines += std::exchange(cut, false) ? 1 : 0;

      if (auto m = wholeNumber(content.left(2))) minutes = *m;
      const double seconds = leadingValue(content.mid(3, 2));
      const double time = std::nearbyint(minutes * 60.0 + seconds);

      LyricEvent e;
      e.Text = *shared;
      e.Length = length;
      e.Column = 0;
      e.Time = e.TimeCopy = time * 1000.0;
      e.Line = int16_t(lines.size());
      units.push_back(e);
      lines.append(*shared);
    }
  }
  noteBounds(cutLines, droppedTags);

  if (units.size() > 1) {
    timeline.Units = std::move(units);
    timeline.Lines = lines;
    timeline.LastLine = int16_t(lines.size() - 1);
    timeline.LineTexts = lines;
    timeline.Ready = true;
  }
  return true;
}

}  // namespace quorvel
