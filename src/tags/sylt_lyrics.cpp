#include "tags/sylt_lyrics.h"

#include <algorithm>
#include <cstdint>

#include "common/input_file.h"
#include "common/text_codec.h"
#include "tags/byte_view.h"
#include "tags/id3_walk.h"

namespace quorvel::sylt {

namespace {

bool isV22Tag(std::string_view head) {
  return head.size() >= 10 && head.substr(0, 4) == std::string_view("ID3\x02", 4);
}

// Three letters turn up by chance (in a picture, say) far more often than four: only a
// frame of that name counts.
bool v22HasSlt(std::string_view head) {
  return isV22Tag(head) && tags::id3::v22HasFrame(tags::ByteCursor{head}, "SLT");
}

}  // namespace

bool containsSylt(std::string_view file) {
  return file.find("SYLT") != std::string_view::npos || v22HasSlt(file);
}

std::optional<bool> SyltContr(const QString& path) {
  const std::optional<bool> found = tags::fileContains(path, "SYLT");
  if (!found || *found) return found;
  const auto header = tags::FileBytes::open(path, 10);
  if (!header || !isV22Tag(header->head())) return false;
  // Only the tag is read, and of a tag larger than the reader takes, what it takes.
  const std::string_view h = header->head();
  size_t size = 0;
  for (size_t i = 6; i < 10; ++i) size = (size << 7) | (uint8_t(h[i]) & 0x7F);
  const auto tag = tags::FileBytes::open(path, std::min<size_t>(10 + size, kMaxTextFileBytes));
  return tag && v22HasSlt(tag->head());
}

AudioLyricSource audioLyricSource(const Mp3Info& info) {
  if (!info.HasLyrics3) return AudioLyricSource::Sylt;
  const bool usable = info.Lyrics3Read && !info.Lyrics3Text.isEmpty();  // already trimmed
  return usable ? AudioLyricSource::Lyrics3 : AudioLyricSource::None;
}

LyricTimeline buildTimeline(const std::vector<SyltEntry>& entries) {
  LyricTimeline tl;  // placeholder unit and one empty line
  int n = 0;
  int32_t c = 0;
  for (size_t i = 0; i + 1 < entries.size(); ++i) {
    QString text = upperOneToOne(entries[i].Syllable);
    const bool marked = text.startsWith(QLatin1Char('/'));
    if (marked) text.remove(0, 1);
    // Line and Length are 16-bit: past the last line number a mark no longer starts a line,
    // and an overlong syllable counts as the longest length.
    if (marked && n < INT16_MAX) {
      c = 0;
      ++n;
      tl.Lines.append(text);
    } else {
      tl.Lines[n] += text;
    }
    LyricEvent e;
    e.Time = e.TimeCopy = entries[i].TimeStamp;
    e.Text = text;
    e.Length = int16_t(std::min<qsizetype>(text.toUcs4().size(), INT16_MAX));
    e.Column = c;
    e.Line = int16_t(n);
    tl.Units.push_back(e);
    c += e.Length;
  }
  tl.LastLine = int16_t(n);
  tl.LineTexts = tl.Lines;
  tl.Ready = true;
  return tl;
}

std::optional<LyricTimeline> Mp3Sylt(const QString& path, QString* infoMessage,
                                     const modID3V230Reader::FrameHook& perFrame,
                                     const LyricEncoding& lyrics, LyricEncoding* used) {
  ID3TagInfo info;
  if (!modID3V230Reader::ReadID3Tag(path, info, perFrame, lyrics)) return std::nullopt;
  if (infoMessage) *infoMessage = info.InfoMessage;
  if (used) *used = info.SyltEncoding;
  return buildTimeline(info.SyltEntries);
}

}  // namespace quorvel::sylt
