#include "tags/mp3_info.h"

#include <algorithm>
#include <cstdio>

#include "common/text_codec.h"
#include "tags/byte_view.h"
#include "tags/id3v230_reader.h"

namespace quorvel::mMP3 {
namespace {

using tags::ByteCursor;

// Trims spaces only: other white space (line ends of lyrics) is content.
std::string_view trimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

QString trimSpaces(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b] == QLatin1Char(' ')) ++b;
  while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
  return s.mid(b, e - b);
}

QString id3v1Text(std::string_view field) {
  std::string s(field);
  s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
  return decodeFileText(trimSpaces(s));
}

void readId3v1(const ByteCursor& c, Mp3Info& info) {
  if (c.size() < 128 || !c.equals(c.size() - 128, "TAG")) return;
  const size_t t = c.size() - 128 + 3;
  info.Title = id3v1Text(c.slice(t, 30));
  info.Artist = id3v1Text(c.slice(t + 30, 30));
  info.Album = id3v1Text(c.slice(t + 60, 30));
  info.Year = id3v1Text(c.slice(t + 90, 4));
  // ID3v1.1 keeps a track number in the last comment byte behind a zero: not comment text.
  const bool v11 = c.at(t + 94 + 28) == 0 && c.at(t + 94 + 29) != 0;
  info.Comment = id3v1Text(c.slice(t + 94, v11 ? 28 : 30));
  info.GenreNumber = uint16_t(c.at(t + 124) + 1);
  info.HasID3v1 = true;
}

std::optional<size_t> digits(const ByteCursor& c, size_t offset, size_t count) {
  if (!c.has(offset, count)) return std::nullopt;
  size_t v = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t d = c.at(offset + i);
    if (d < '0' || d > '9') return std::nullopt;
    v = v * 10 + (d - '0');
  }
  return v;
}

// The Lyrics3 v2.00 tag whose end marker begins at e; true when walked to its end. A size
// that points outside the tag ends the walk unread.
bool readLyrics3(const ByteCursor& c, size_t e, Mp3Info& info, const LyricEncoding& lyrics) {
  if (!c.equals(e, "LYRICS200") || e < 6) return false;
  const auto size = digits(c, e - 6, 6);
  if (!size || *size > e - 6) return false;
  const size_t begin = e - 6 - *size;
  if (!c.equals(begin, "LYRICSBEGIN")) return false;
  const size_t end = e - 6;  // the fields stop at the size digits
  size_t pos = begin + 11;
  while (pos + 9 < e) {
    const auto fieldSize = digits(c, pos + 3, 5);
    if (!fieldSize || pos + 8 > end || *fieldSize > end - pos - 8) return false;
    if (c.equals(pos, "LYR")) {
      const std::string_view text = trimSpaces(c.slice(pos + 8, *fieldSize));
      info.Lyrics3Encoding = lyrics.resolvedFor(text);
      info.Lyrics3Text = info.Lyrics3Encoding.decode(text);
    }
    pos += 8 + *fieldSize;
  }
  return true;
}

QString twoDigits(uint64_t v) {
  return QString::asprintf("%02llu", static_cast<unsigned long long>(v));
}

QString durationText(uint64_t seconds) {
  const uint64_t h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
  QString out = twoDigits(m) + QLatin1Char(':') + twoDigits(s);
  if (h > 0) out.prepend(twoDigits(h) + QLatin1Char(':'));
  return out;
}

// Where the audio begins behind an ID3v2 tag at the start of the file (0 without one).
size_t id3v2End(const ByteCursor& c) {
  if (!c.has(0, 10) || !c.equals(0, "ID3") || c.at(3) < 2 || c.at(3) > 4) return 0;
  for (int i = 6; i < 10; ++i)
    if (c.at(i) & 0x80) return 0;  // not a synchsafe size: not a tag
  size_t end = 10 + ((size_t(c.at(6)) << 21) | (size_t(c.at(7)) << 14) | (size_t(c.at(8)) << 7) |
                     size_t(c.at(9)));
  if (c.at(3) == 4 && (c.at(5) & 0x10)) end += 10;  // footer
  return end;
}

void readFirstFrame(const ByteCursor& c, Mp3Info& info) {
  // The search starts behind a leading ID3v2 tag: bytes inside it are never a frame (UTF-16
  // byte-order marks FF FE and picture data would pass for a frame sync), and a tag with
  // cover art is often longer than the whole window. The audio's size is what follows it.
  const size_t tagEnd = std::min<size_t>(id3v2End(c), c.size());
  const size_t window = std::min<size_t>(c.size(), tagEnd + 4096);
  size_t p = tagEnd;
  bool found = false;
  for (; p + 3 < window; ++p) {
    const uint8_t h1 = c.at(p + 1);
    if (c.at(p) == 255 && ((h1 >= 250) || (h1 >= 242 && h1 <= 247))) {
      found = true;
      break;
    }
  }
  if (!found) return;
  const uint8_t h1 = c.at(p + 1), h2 = c.at(p + 2), h3 = c.at(p + 3);
  const uint64_t fileSize = c.size() - tagEnd;

  info.CrcProtected = (h1 & 1) ? QStringLiteral("No") : QStringLiteral("Yes");
  const bool mpeg2 = h1 >= 242 && h1 <= 247;
  const int factor = mpeg2 ? 1 : 2;
  info.Version = mpeg2 ? QStringLiteral("MPEG 2.0") : QStringLiteral("MPEG 1.0");
  if (h1 == 250 || h1 == 251 || h1 == 242 || h1 == 243)
    info.Layer = QStringLiteral("layer 3");
  else if (h1 == 252 || h1 == 253 || h1 == 244 || h1 == 245)
    info.Layer = QStringLiteral("layer 2");
  else
    info.Layer = QStringLiteral("layer 1");

  const int r = h2 & 15;
  const double base = r <= 3 ? 22.05 : r <= 7 ? 24.0 : 16.0;
  info.SampleRate = QString::number(factor * base, 'g', 15) + QStringLiteral(" Hz");

  const int m = h2 >> 4;
  int k;
  if (!mpeg2)
    k = m <= 5 ? m * 8 + 24 : m <= 9 ? m * 16 - 16 : m <= 13 ? m * 32 - 160 : 320;
  else
    k = m <= 7 ? m * 8 : m * 16 - 64;

  std::optional<uint64_t> seconds;
  if (c.equals(p + 36, "Xing")) {
    if (c.has(p + 45, 3)) {
      const int64_t frames =
          (int64_t(c.at(p + 45)) << 16) | (int64_t(c.at(p + 46)) << 8) | int64_t(c.at(p + 47));
      // About 38 1/3 frames a second: 38 each second and one more every third. The count
      // is the smallest s with 38 s + s / 3 frames covering the rest.
      const int64_t rest = frames - 57;
      uint64_t s = 0;
      if (rest > 0) {
        int64_t t = std::max<int64_t>(0, rest * 3 / 115 - 2);
        while (38 * t + t / 3 < rest) ++t;
        s = uint64_t(t);
      }
      seconds = s;
      if (s > 0)
        info.Bitrate = QString::number(uint64_t(double(fileSize) * 8 / (double(s) * 1000))) +
                       QStringLiteral(" Kbit (VBR)");
    }
  } else {
    info.Bitrate = QString::number(k) + QStringLiteral(" Kbps");
    const int bytesPerMs = k / 8;
    if (bytesPerMs > 0) seconds = fileSize / uint64_t(bytesPerMs) / 1000;
  }
  if (seconds) info.Duration = durationText(*seconds);

  info.HeaderBit3 = (h3 & 8) ? QStringLiteral("Yes") : QStringLiteral("No");
  info.HeaderBit2 = (h3 & 4) ? QStringLiteral("Yes") : QStringLiteral("No");
  static const char* const kEmphasis[] = {"None", "50/15 microsec", "invalid", "CITT j. 17"};
  static const char* const kModes[] = {"Stereo", "Joint Stereo", "2 Channel", "Mono"};
  info.Emphasis = QString::fromLatin1(kEmphasis[h3 & 3]);
  info.ChannelMode = QString::fromLatin1(kModes[h3 >> 6]);
}

// Most files tagged today carry no ID3v1 tag; their ID3v2 tag names the song.
void readSongNames(const ByteCursor& c, Mp3Info& info) {
  info.SongTitle = info.Title;
  info.SongArtist = info.Artist;
  if (info.HasID3v1) return;
  ID3TagInfo tag;
  modID3V230Reader::ReadID3TagBytes(c.data, tag);
  info.SongTitle = trimSpaces(tag.Title);
  info.SongArtist = trimSpaces(tag.Artist);
}

Mp3Info readMp3Info(const ByteCursor& c, const LyricEncoding& lyrics) {
  Mp3Info info;
  info.Lyrics3Encoding = lyrics.resolvedFor({});
  readId3v1(c, info);
  const size_t back = info.HasID3v1 ? 137 : 9;
  if (c.size() >= back) {
    const size_t e = c.size() - back;
    if (c.equals(e, "LYRICS")) {
      info.HasLyrics3 = true;
      info.Lyrics3Read = readLyrics3(c, e, info, lyrics);
    }
  }
  readFirstFrame(c, info);
  readSongNames(c, info);
  info.FileSize = QString::asprintf("%.2f", double(c.size()) / 1024 / 1024) + QStringLiteral(" MB");
  return info;
}

// What is read of an audio file: the first frame lies in the 4096 bytes behind a leading
// ID3v2 tag (plus the frame's own header), and the tags at its end fit in the tail: ID3v1
// is 128 bytes and a Lyrics3 v2.00 tag at most 999999 bytes plus its markers. An ID3v2
// tag's size field can name at most 256 MB.
constexpr size_t kHeadBytes = 64 * 1024;
constexpr size_t kTailBytes = 2 * 1024 * 1024;
constexpr size_t kMaxTagBytes = 256 * 1024 * 1024 + 20;

}  // namespace

Mp3Info ReadMp3InfoBytes(std::string_view file, const LyricEncoding& lyrics) {
  return readMp3Info(ByteCursor{file}, lyrics);
}

Mp3Info ReadMp3Info(const QString& path, const LyricEncoding& lyrics) {
  size_t head = kHeadBytes;
  if (const auto start = tags::FileBytes::open(path, 10))
    head = std::max(head, std::min(id3v2End(start->cursor()), kMaxTagBytes) + 4096 + 8);
  const auto bytes = tags::FileBytes::open(path, head, kTailBytes);
  if (!bytes) return Mp3Info{};
  return readMp3Info(bytes->cursor(), lyrics);
}

}  // namespace quorvel::mMP3
