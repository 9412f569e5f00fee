// The frame walk of an ID3v2.2 tag: three-letter frame IDs and three-byte sizes, no frame
// flags, and unsynchronisation over the whole tag. Its frames are decoded as the ID3v2.3
// frames of the same meaning.
#include <array>
#include <optional>
#include <string>

#include "tags/id3_walk.h"

namespace quorvel::tags::id3 {
namespace {

constexpr std::array<std::pair<const char*, const char*>, 16> kNames = {{
    {"TT2", "TIT2"},
    {"TP1", "TPE1"},
    {"TAL", "TALB"},
    {"TYE", "TYER"},
    {"TCO", "TCON"},
    {"TEN", "TENC"},
    {"TCM", "TCOM"},
    {"TOA", "TOPE"},
    {"TCR", "TCOP"},
    {"TT3", "TIT3"},
    {"TLA", "TLAN"},
    {"COM", "COMM"},
    {"TRK", "TRCK"},
    {"WXX", "WXXX"},
    {"ULT", "USLT"},
    {"SLT", "SYLT"},
}};

// A PIC body as the APIC body it stands for: its three-letter image format ("PNG", "JPG")
// becomes a MIME type ending in a zero byte.
std::string pictureBody(std::string_view pic) {
  if (pic.size() < 4) return std::string(pic);
  std::string format(pic.substr(1, 3));
  for (char& ch : format)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
  return std::string(pic.substr(0, 1)) + "image/" + format + '\0' + std::string(pic.substr(4));
}

// The frames of the tag, unsynchronisation undone; none for a tag that is not read (a
// compressed tag, 0x40, has no defined compression).
std::optional<std::string> tagFrames(const ByteCursor& c) {
  if (!c.has(0, 10)) return std::nullopt;
  const uint8_t flags = c.at(5);
  const std::optional<uint32_t> tagSize = synchsafe(c, 6);
  if (!tagSize || (flags & 0x40)) return std::nullopt;
  // Of a tag larger than the bytes held, what is held.
  const size_t end = std::min<size_t>(10 + size_t(*tagSize), c.split ? c.data.size() : c.size());
  std::string tag(c.slice(10, end - 10));
  if (flags & 0x80) tag = withoutUnsync(tag);
  return tag;
}

uint32_t frameSize(const ByteCursor& t, size_t pos) {
  return (uint32_t(t.at(pos + 3)) << 16) | (uint32_t(t.at(pos + 4)) << 8) | t.at(pos + 5);
}

}  // namespace

bool v22HasFrame(const ByteCursor& c, std::string_view wanted) {
  const std::optional<std::string> tag = tagFrames(c);
  if (!tag) return false;
  const ByteCursor t{*tag};
  // The same steps as the walk below, without decoding: a frame only counts when the walk
  // would reach it whole.
  for (size_t pos = 0; t.size() - pos >= 6 && t.at(pos) != 0;) {
    const std::string_view id = t.slice(pos, 3);
    const size_t size = frameSize(t, pos);
    pos += 6;
    if (!isFrameId(id) || size == 0 || size > t.size() - pos) return false;
    if (id == wanted) return true;
    pos += size;
  }
  return false;
}

void walkV22(const ByteCursor& c, ID3TagInfo& info, const FrameHook& perFrame,
             const FrameText& text) {
  const std::optional<std::string> tag = tagFrames(c);
  if (!tag) return;
  const ByteCursor t{*tag};
  size_t pos = 0;

  for (;;) {
    if (perFrame) perFrame();
    if (t.size() - pos < 6) break;  // no room for another frame: the tag ends
    if (t.at(pos) == 0) break;      // padding
    const std::string_view id = t.slice(pos, 3);
    if (!isFrameId(id)) return;
    const size_t size = frameSize(t, pos);
    pos += 6;
    if (id == "PIC") {
      appendItem(info.PictureOffsets, QString::number(10 + pos - 6));
      appendItem(info.PictureSizes, QString::number(size));
    }
    if (size == 0 || size > t.size() - pos) return;
    const std::string_view data = t.slice(pos, size);
    pos += size;

    bool decoded = true;
    if (id == "PIC") {
      decoded = decodeFrame("APIC", pictureBody(data), info, text);
    } else {
      std::string_view name = id;
      for (const auto& [v22, v23] : kNames)
        if (id == v22) name = v23;
      decoded = decodeFrame(name, data, info, text);
    }
    if (!decoded) return;
  }
  info.TagRead = true;
}

}  // namespace quorvel::tags::id3
