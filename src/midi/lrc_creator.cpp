#include "midi/lrc_creator.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <string>

#include "common/input_file.h"
#include "common/output_file.h"
#include "common/text_codec.h"
#include "midi/lyric_marks.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel {
namespace {

// From this mark on, a mark earlier than the one before it ends the scan.
constexpr DWORD kOrderCheckedFrom = 25;

bool isCrLf(QChar ch) {
  return ch == u'\r' || ch == u'\n';
}

int16_t wholeSeconds(double seconds) {
  if (!(seconds > 0)) return 0;
  return int16_t(std::min(std::floor(seconds), double(INT16_MAX)));
}

// Collects the marks' texts into lines. A line starts at a mark beginning with "/", "<" or
// a backslash, or, as the player's timeline reads such files, at a mark after a CR or LF;
// it is timed by its second syllable, the break syllable counting as the first.
class LineCollector {
 public:
  LineCollector(std::vector<LrcLine>& lines, const LyricEncoding& lyrics)
      : lines_(lines), lyrics_(lyrics) {}

  void add(const QByteArray& raw, double seconds) {
    QString text = upperOneToOne(lyrics_.decode({raw.constData(), size_t(raw.size())}));
    const bool crBreak = breakPending_ || (!text.isEmpty() && isCrLf(text.front()));
    const bool trailingCr = !text.isEmpty() && isCrLf(text.back());
    text.remove(u'\r');
    text.remove(u'\n');
    // Empty marks and the information texts of karaoke files are no syllables; a line
    // break they carry waits for the next sung text.
    if (text.isEmpty() || text.front() == u'@') {
      breakPending_ = crBreak || trailingCr;
      return;
    }
    breakPending_ = trailingCr;

    if (text.endsWith(u'|')) counting_ = true;
    const QChar f = text.front();
    const bool markBreak = f == u'/' || f == u'<' || f == u'\\';
    if (markBreak || crBreak) {
      if (markBreak) text.remove(0, 1);
      if (linePending_ || !firstBreakSeen_) writeLine();
      firstBreakSeen_ = true;
      linePending_ = false;
      syllables_ = 0;
      pending_.clear();
      counting_ = true;
    } else if (!firstBreakSeen_ && !counting_) {
      // Text before the first break is a line of its own, kept whole and timed like any.
      pending_ += text;
      countSyllable(seconds);
      return;
    }
    if (counting_) {
      countSyllable(seconds);
      pending_ += text;
      linePending_ = true;
    }
  }

  void finish() { writeLine(); }

 private:
  void countSyllable(double seconds) {
    if (++syllables_ <= 2) lineTime_ = wholeSeconds(seconds);
  }
  void writeLine() {
    if (!pending_.isEmpty()) lines_.push_back(LrcLine{lineTime_, pending_});
  }

  std::vector<LrcLine>& lines_;
  const LyricEncoding& lyrics_;
  QString pending_;
  int16_t lineTime_ = 0;
  int syllables_ = 0;
  bool linePending_ = false;
  bool firstBreakSeen_ = false;
  bool counting_ = false;
  bool breakPending_ = false;
};

QString openFailure(const QString& path) {
  const int code = BASS_ErrorGetCode();
  if (code == BASS_ERROR_FILEFORM)
    return QStringLiteral("%1: not a MIDI file (BASS error %2)").arg(path).arg(code);
  return QStringLiteral("%1: cannot be opened as a MIDI song (BASS error %2)").arg(path).arg(code);
}

}  // namespace

LrcLines readLrcLines(const QString& songPath, float tempoFactor, const LyricEncoding& lyrics) {
  LrcLines out;
  // Only a regular file goes to the MIDI layer: its open of a FIFO would wait for a writer.
  if (const QString why = inputFileProblem(songPath, kMaxTextFileBytes); !why.isEmpty()) {
    out.Error = why;
    return out;
  }
  const std::wstring wide = wideFileName(songPath);
  const HSTREAM stream =
      BASS_MIDI_StreamCreateFile(FALSE, wide.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE, 0);
  if (!stream) {
    out.Error = openFailure(songPath);
    return out;
  }
  out.Read = true;

  BASS_MIDI_MARK probe{};
  DWORD kind = 0;
  if (BASS_MIDI_StreamGetMark(stream, BASS_MIDI_MARK_LYRIC, DWORD(kLyricMarksNeeded - 1), &probe))
    kind = BASS_MIDI_MARK_LYRIC;
  else if (BASS_MIDI_StreamGetMark(stream, BASS_MIDI_MARK_TEXT, DWORD(kTextMarksNeeded - 1),
                                   &probe))
    kind = BASS_MIDI_MARK_TEXT;

  // The marks are taken first, so Detect reads all their texts before any is decoded.
  struct Mark {
    QByteArray text;
    double seconds;
  };
  std::vector<Mark> marks;
  if (kind) {
    DWORD previousTick = 0;
    for (DWORD i = 0;; ++i) {
      BASS_MIDI_MARK byBytes{}, byTicks{};
      if (!BASS_MIDI_StreamGetMark(stream, kind, i, &byBytes)) break;
      if (!BASS_MIDI_StreamGetMark(stream, kind | BASS_MIDI_MARK_TICK, i, &byTicks)) {
        out.Error = QStringLiteral("%1: the lyrics could not be read past mark %2 (BASS error %3)")
                        .arg(songPath)
                        .arg(i)
                        .arg(BASS_ErrorGetCode());
        break;
      }
      if (i >= kOrderCheckedFrom && (i >= DWORD(kMaxMidiUnits) || byTicks.pos < previousTick))
        break;
      previousTick = byTicks.pos;
      // The mark's byte position is where the MIDI layer renders it, through the file's
      // tempo map; the factor stretches every tempo of the take alike.
      const double seconds = BASS_ChannelBytes2Seconds(stream, byBytes.pos) * double(tempoFactor);
      marks.push_back({byBytes.text ? QByteArray(byBytes.text) : QByteArray(), seconds});
    }
  }
  std::string all;
  if (lyrics.isDetect())
    for (const Mark& m : marks) all += m.text.toStdString() + '\n';
  out.Encoding = lyrics.resolvedFor(all);
  LineCollector lines(out.Lines, out.Encoding);
  for (const Mark& m : marks) lines.add(m.text, m.seconds);
  lines.finish();
  BASS_StreamFree(stream);
  return out;
}

int lrcLeadShift(int seconds) {
  return seconds < 3 ? seconds : seconds - 1;
}

QByteArray Lrc_format(const LrcLine& line, const LyricEncoding& read) {
  if (line.Text.isEmpty()) return {};
  const int t = lrcLeadShift(line.LineTime);
  const QString tag = QStringLiteral("[%1:%2]")
                          .arg(t / 60, 2, 10, QLatin1Char('0'))
                          .arg(t % 60, 2, 10, QLatin1Char('0'));
  const QString text = tag + line.Text + QStringLiteral("\r\n");
  return read.isStandard() ? encodeCp1252(text) : text.toUtf8();
}

QByteArray lrcFileBytes(const std::vector<LrcLine>& lines, const LyricEncoding& read) {
  QByteArray bytes;
  for (const LrcLine& line : lines) bytes += Lrc_format(line, read);
  return bytes;
}

LrcBatchResult Lrc_batch(const QString& songPath, const QString& folder, float tempoFactor,
                         const LyricEncoding& lyrics) {
  LrcBatchResult r;
  r.Song = readLrcLines(songPath, tempoFactor, lyrics);
  r.Path = QDir(folder).filePath(QLatin1String(kLrcFileName));
  writeFileAtomically(r.Path, lrcFileBytes(r.Song.Lines, r.Song.Encoding), &r.WriteError);
  return r;
}

}  // namespace quorvel
