// The frame walk of an ID3v2.4 tag: synchsafe sizes everywhere, an extended header that
// counts itself, and per-frame flags that put a group byte, an encryption method and a
// data length in front of the data and may unsynchronise it.
#include <string>

#include "tags/id3_walk.h"

namespace quorvel::tags::id3 {
namespace {

// The second flags byte of a frame.
constexpr uint8_t kGrouping = 0x40;
constexpr uint8_t kCompressed = 0x08;
constexpr uint8_t kEncrypted = 0x04;
constexpr uint8_t kUnsynchronised = 0x02;
constexpr uint8_t kDataLength = 0x01;

}  // namespace

void walkV24(const ByteCursor& c, ID3TagInfo& info, const FrameHook& perFrame,
             const FrameText& text) {
  const uint8_t flags = c.at(5);
  const std::optional<uint32_t> tagSize = synchsafe(c, 6);
  if (!tagSize) return;  // not a size of this version: no tag
  info.Experimental = (flags & 0x20) != 0;
  info.ExtendedHeader = (flags & 0x40) != 0;
  // The tag's own flag says every frame is unsynchronised, whatever the frame says.
  const bool allUnsynchronised = (flags & 0x80) != 0;
  const size_t end = std::min<size_t>(10 + size_t(*tagSize), c.size());
  size_t pos = 10;

  if (info.ExtendedHeader) {
    const std::optional<uint32_t> extSize = synchsafe(c, 10);
    if (!extSize || *extSize < 6 || *extSize > end - 10) return;
    // Its flag bytes follow the count of them; 0x20 of the first says a CRC is there.
    info.HasCrc = c.at(14) >= 1 && (c.at(15) & 0x20);
    pos = 10 + size_t(*extSize);
  }

  for (;;) {
    if (perFrame) perFrame();
    if (end - pos < 10) break;  // no room for another frame: the tag ends
    if (c.at(pos) == 0) break;  // padding
    const std::string_view id = c.slice(pos, 4);
    const std::optional<uint32_t> size = synchsafe(c, pos + 4);
    if (!isFrameId(id) || !size) return;
    const uint8_t format = c.at(pos + 9);
    pos += 10;
    if (id == "APIC") {
      appendItem(info.PictureOffsets, QString::number(pos - 10));
      appendItem(info.PictureSizes, QString::number(*size));
    }
    if (*size == 0 || *size > end - pos) return;
    std::string_view data = c.slice(pos, *size);
    pos += *size;

    const size_t extra = ((format & kGrouping) ? 1 : 0) + ((format & kEncrypted) ? 1 : 0) +
                         ((format & kDataLength) ? 4 : 0);
    if (extra >= data.size()) return;  // the frame ends inside its own header bytes
    data.remove_prefix(extra);
    if (format & (kCompressed | kEncrypted)) continue;  // not decoded, as in version 2.3
    std::string plain;
    if (allUnsynchronised || (format & kUnsynchronised)) {
      plain = withoutUnsync(data);
      data = plain;
    }
    if (!decodeFrame(id, data, info, text)) return;
  }
  info.TagRead = true;
}

}  // namespace quorvel::tags::id3
