/*
 * Turns settings structs into the lines of a settings file and back. A writer appends its fields
 * in a fixed order, and the matching reader takes them from a LineReader in the same order, so a
 * line added on one side must be added on the other and in the count given to the LineReader. The
 * first fault sticks in the LineReader and makes its later calls return nothing, so the readers
 * run straight through and copy the fault out at the end. The lyric encoding line stands outside
 * this order and is found by its key.
 */
#include "settings/settings_file.h"

#include <QList>
#include <cmath>

#include "common/input_file.h"
#include "common/text_codec.h"

namespace quorvel::settings {

namespace {

// Beyond this no control has a place for a number, and sums such as 10 - v stay exact.
constexpr double kLargestValue = 1e6;

QByteArray zeroLines(int n) {
  QByteArray out;
  for (int i = 0; i < n; ++i) out += numberLine(0);
  return out;
}

void writeBands(QByteArray& out, const Bands& eq) {
  for (const std::optional<int>& band : eq) out += numberLine(band.value_or(0));
}

// The lines of a file in order, taken one value at a time. The first line that is missing
// or of the wrong kind ends the reading: it and every later value come back absent.
class LineReader {
 public:
  LineReader(const QByteArray& data, int layoutLines) : layoutLines_(layoutLines) {
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;  // a byte-order mark from an editor
    const qsizetype n = data.size();
    qsizetype start = i;
    while (i < n) {
      const char ch = data[i];
      if (ch == '\r' || ch == '\n') {
        lines_.push_back(data.mid(start, i - start));
        // CR LF is one line end. Counted as two, it would put an empty line after each value, and
        // number() would read those as 0.
        if (ch == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
        start = ++i;
      } else {
        ++i;
      }
    }
    // Text without a line end at the close of the file still counts, while a final CR LF adds no
    // empty line.
    if (start < n) lines_.push_back(data.mid(start));
  }

  std::optional<QString> text() {
    const std::optional<QByteArray> line = next();
    if (!line) return std::nullopt;
    return fileNameFromLocal(*line);
  }

  std::optional<int> number() {
    const std::optional<QByteArray> line = next();
    if (!line) return std::nullopt;
    const QByteArray t = line->trimmed();
    if (t.isEmpty()) return 0;
    if (t.compare("True", Qt::CaseInsensitive) == 0) return -1;
    if (t.compare("False", Qt::CaseInsensitive) == 0) return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return refuse(t, QStringLiteral("not a number"));
    if (std::fabs(v) > kLargestValue) return refuse(t, QStringLiteral("too large a number"));
    // Rounds down on both sides of zero: 2.7 gives 2, -2.5 gives -3.
    return int(std::floor(v));  // a slider's value cut to its integer part
  }

  std::optional<bool> flag() {
    const std::optional<QByteArray> line = next();
    if (!line) return std::nullopt;
    const QByteArray t = line->trimmed();
    if (t.compare("True", Qt::CaseInsensitive) == 0) return true;
    if (t.compare("False", Qt::CaseInsensitive) == 0 || t.isEmpty()) return false;
    bool ok = false;
    // Numbers pass as flags too, so -1 and 1 are both true and 0 is false.
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return refuseFlag(t);
    return v != 0;
  }

  // Skipped lines are still parsed as numbers, so a word on one of them ends the reading there.
  void skip(int n) {
    for (int i = 0; i < n; ++i) number();
  }
  void fill(Bands& eq) {
    for (std::optional<int>& band : eq) band = number();
  }

  QString fault() const { return fault_; }

 private:
  std::optional<QByteArray> next() {
    if (!fault_.isEmpty()) return std::nullopt;
    if (next_ >= lines_.size()) {
      fault_ = lines_.empty()
                   ? QStringLiteral("it is empty")
                   : QStringLiteral("it ends after line %1 of %2").arg(next_).arg(layoutLines_);
      return std::nullopt;
    }
    // After this step next_ is the 1-based number of the line handed out, which refuse() and
    // refuseFlag() print.
    return lines_[next_++];
  }

  static QString shown(const QByteArray& t) {
    constexpr qsizetype kShown = 40;
    QString s = decodeFileText(t.left(kShown));
    if (t.size() > kShown) s += QStringLiteral("...");
    return s;
  }

  std::nullopt_t refuse(const QByteArray& t, const QString& what) {
    // The last two texts go in through one arg call: a %3 inside the file's own text is then not
    // taken for a place marker.
    fault_ = QStringLiteral("line %1 holds \"%2\", %3").arg(next_).arg(shown(t), what);
    return std::nullopt;
  }
  std::nullopt_t refuseFlag(const QByteArray& t) {
    fault_ = QStringLiteral("line %1 holds \"%2\", not True or False").arg(next_).arg(shown(t));
    return std::nullopt;
  }

  std::vector<QByteArray> lines_;
  size_t next_ = 0;  // lines taken so far
  int layoutLines_;
  QString fault_;
};

}  // namespace

QByteArray numberLine(int value) {
  QByteArray out;
  if (value >= 0) out += ' ';
  out += QByteArray::number(value);
  out += " \r\n";
  return out;
}

QByteArray flagLine(bool on) {
  return on ? QByteArrayLiteral("True\r\n") : QByteArrayLiteral("False\r\n");
}

QByteArray writeMidi(const MidiSettings& m) {
  QByteArray out = localFileName(m.soundFontPath.value_or(QString())) + "\r\n";
  out += zeroLines(3);
  out += numberLine(m.tempo.value_or(0));
  out += numberLine(m.key.value_or(0));
  out += numberLine(m.volume.value_or(0));
  writeBands(out, m.eq);
  out += numberLine(m.melodyVolume.value_or(0));
  for (int i = 0; i < 3; ++i) out += numberLine(m.key.value_or(0));
  return out;
}

QByteArray writeAudio(const AudioSettings& a) {
  QByteArray out = flagLine(a.eqOn.value_or(false));
  out += numberLine(a.vocalRemover.value_or(0));
  out += zeroLines(2);
  out += numberLine(a.tempo.value_or(0));
  out += numberLine(a.key.value_or(0));
  out += numberLine(a.volume.value_or(0));
  out += zeroLines(1);
  writeBands(out, a.eq);
  out += zeroLines(3);
  return out;
}

QByteArray writePackage(const PackageSettings& p) {
  QByteArray out = zeroLines(3);
  out += flagLine(p.eqOn.value_or(false));
  out += numberLine(p.tempo.value_or(0));
  out += numberLine(p.key.value_or(0));
  out += numberLine(p.master.value_or(0));
  writeBands(out, p.eq);
  for (const TrackSettings& t : p.tracks) {
    out += numberLine(t.volume.value_or(0));
    out += numberLine(t.on.value_or(0));
  }
  out += numberLine(p.countIn.value_or(0));
  out += numberLine(p.compressorOn.value_or(0));
  out += numberLine(p.compressorGain.value_or(0));
  out += numberLine(p.volume.value_or(0));
  out += numberLine(p.reverbOn.value_or(0));
  out += numberLine(p.reverbLevel.value_or(0));
  out += numberLine(p.reverbOn.value_or(0));
  return out;
}

namespace {
constexpr char kLyricEncodingKey[] = "LyricEncoding=";
}  // namespace

QByteArray lyricEncodingLine(const QString& name) {
  return QByteArray(kLyricEncodingKey) + name.toLatin1() + "\r\n";
}

std::optional<QString> readLyricEncoding(const QByteArray& data) {
  // Line 1 of a MIDI song's file is a SoundFont path, which could read like anything.
  const QList<QByteArray> lines = QByteArray(data).replace('\r', '\n').split('\n');
  // CR LF leaves an empty entry between lines, so i is no line number, but index 0 is still the
  // first line. The search goes by key, so it works even where the layout itself breaks off.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.startsWith(kLyricEncodingKey))
      return QString::fromLatin1(line.mid(qsizetype(sizeof kLyricEncodingKey) - 1)).trimmed();
  }
  return std::nullopt;
}

MidiSettings readMidi(const QByteArray& data) {
  LineReader r(data, 18);
  MidiSettings m;
  m.soundFontPath = r.text();
  r.skip(3);
  m.tempo = r.number();
  m.key = r.number();
  m.volume = r.number();
  r.fill(m.eq);
  m.melodyVolume = r.number();
  r.skip(3);
  m.fault = r.fault();
  return m;
}

AudioSettings readAudio(const QByteArray& data) {
  LineReader r(data, 18);
  AudioSettings a;
  a.eqOn = r.flag();
  a.vocalRemover = r.number();
  r.skip(2);
  a.tempo = r.number();
  a.key = r.number();
  a.volume = r.number();
  r.skip(1);
  r.fill(a.eq);
  r.skip(3);
  a.fault = r.fault();
  return a;
}

PackageSettings readPackage(const QByteArray& data, int trackCount) {
  // A negative count would become a huge size in the resize below.
  trackCount = std::max(trackCount, 0);
  LineReader r(data, 21 + 2 * trackCount);
  PackageSettings p;
  r.skip(3);
  p.eqOn = r.flag();
  p.tempo = r.number();
  p.key = r.number();
  p.master = r.number();
  r.fill(p.eq);
  // The vector has trackCount entries even when the file ends early, so a caller may index it by
  // the count it passed.
  p.tracks.resize(size_t(trackCount));
  for (TrackSettings& t : p.tracks) {
    t.volume = r.number();
    t.on = r.number();
  }
  p.countIn = r.number();
  p.compressorOn = r.number();
  p.compressorGain = r.number();
  p.volume = r.number();
  p.reverbOn = r.number();
  p.reverbLevel = r.number();
  r.skip(1);
  p.fault = r.fault();
  return p;
}

}  // namespace quorvel::settings
