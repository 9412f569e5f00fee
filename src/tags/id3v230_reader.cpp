#include "tags/id3v230_reader.h"

#include <array>

#include "common/input_file.h"
#include "tags/byte_view.h"
#include "tags/id3_frames.h"
#include "tags/id3_walk.h"

namespace quorvel::modID3V230Reader {
namespace {

using tags::ByteCursor;
using tags::id3::appendItem;

constexpr uint32_t kPlainLimit = 0x80000000u;  // plain sizes from here on are refused

// Version 2.3 as the player always read it: an unsynchronised tag refused with a message,
// plain frame sizes, and the walk going on while its position, counted from the start of
// the file, is below the tag's size.
void walkV23(const ByteCursor& c, ID3TagInfo& info, const FrameHook& perFrame,
             const tags::id3::FrameText& text) {
  const uint8_t flags = c.at(5);
  // Tested before the other flags, so a refused tag leaves Experimental and ExtendedHeader false
  // and carries only the message.
  if (flags & 0x80) {
    info.InfoMessage = QString::fromLatin1(kUnsyncMessage);
    return;
  }
  info.Experimental = (flags & 0x20) != 0;
  info.ExtendedHeader = (flags & 0x40) != 0;
  // Each byte adds seven bits: 00 00 02 01 gives 2 * 128 + 1 = 257.
  const uint64_t tagSize = (uint64_t(c.at(6)) << 21) | (uint64_t(c.at(7)) << 14) |
                           (uint64_t(c.at(8)) << 7) | uint64_t(c.at(9));
  uint64_t pos = 10;

  if (info.ExtendedHeader) {
    if (!c.has(10, 10)) return;
    const uint32_t extSize = c.be32(10);
    if (extSize >= kPlainLimit) return;
    // The CRC is recognised by the header's size, not by its flag bytes: size 10 is the usual 6
    // plus four CRC bytes at offsets 20 to 23.
    if (extSize == 10) {
      if (!c.has(20, 4)) return;
      info.HasCrc = true;
    }
    // The size does not count its own four bytes at offset 10, hence 14: size 6 puts the first
    // frame at 20, size 10 at 24.
    pos = 14 + uint64_t(extSize);
  }

  do {
    // Also runs on the pass that then meets padding or a broken frame.
    if (perFrame) perFrame();
    if (pos > c.size() || !c.has(size_t(pos), 10)) return;
    const std::string_view id = c.slice(size_t(pos), 4);
    // The explicit length matters: built from the literal alone, the view would end at the first
    // zero and be empty. Four zero bytes are padding, which ends the walk successfully.
    if (id == std::string_view("\0\0\0\0", 4)) break;
    const uint32_t size = c.be32(size_t(pos) + 4);
    const uint8_t formatFlags = c.at(size_t(pos) + 9);
    pos += 10;
    if (size >= kPlainLimit) return;
    // Listed before the body is checked, so a picture that is empty, cut off, compressed or
    // encrypted still appears. pos is already past the frame header, so pos - 10 is where that
    // header starts.
    if (id == "APIC") {
      appendItem(info.PictureOffsets, QString::number(pos - 10));
      appendItem(info.PictureSizes, QString::number(size));
    }
    if (size == 0 || !c.has(size_t(pos), size)) return;
    const std::string_view body = c.slice(size_t(pos), size);
    pos += size;
    const bool compressed = formatFlags & 0x80, encrypted = formatFlags & 0x40;
    // Compressed or encrypted frames are skipped without failing the walk, as pos already points
    // behind them.
    if (!compressed && !encrypted && !tags::id3::decodeFrame(id, body, info, text)) return;
  } while (pos < tagSize);
  info.TagRead = true;
}

}  // namespace

QString PictureTypeName(uint8_t type) {
  static const std::array<const char*, 21> kNames = {"Other",
                                                     "32x32 Icon",
                                                     "Other Icon",
                                                     "Front Cover",
                                                     "Back Cover",
                                                     "Leaflet Page",
                                                     "Media",
                                                     "Lead Performer",
                                                     "Artist",
                                                     "Conductor",
                                                     "Band",
                                                     "Composer",
                                                     "Lyricist",
                                                     "Recording Location",
                                                     "During Recording",
                                                     "During Performance",
                                                     "Movie Capture",
                                                     "A Bright Colored Fish???",
                                                     "Illustration",
                                                     "Band Logo",
                                                     "Publisher Logo"};
  // The bound is checked before indexing: 20 gives "Publisher Logo", 21 falls back to "Other".
  return QString::fromLatin1(type < kNames.size() ? kNames[type] : "Other");
}

void ReadID3TagBytes(std::string_view file, ID3TagInfo& info, const FrameHook& perFrame,
                     const LyricEncoding& lyrics) {
  info = ID3TagInfo{};
  info.SyltEncoding = lyrics.resolvedFor({});
  const ByteCursor c{file};
  // Ten bytes are required up front because the walkers read the flags and size at offsets 5 to 9
  // without checking again.
  if (!c.has(0, 10) || !c.equals(0, "ID3")) return;
  const tags::id3::FrameText text{c.at(3), lyrics};
  switch (c.at(3)) {
    case 2:
      tags::id3::walkV22(c, info, perFrame, text);
      break;
    case 3:
      walkV23(c, info, perFrame, text);
      break;
    case 4:
      tags::id3::walkV24(c, info, perFrame, text);
      break;
    default:
      break;  // a version this reader does not know
  }
}

bool ReadID3Tag(const QString& path, ID3TagInfo& info, const FrameHook& perFrame,
                const LyricEncoding& lyrics) {
  // The tag is at the start of the file; a tag running past the first 64 MB is left
  // unread rather than the whole of a long recording held in memory. A file that does not
  // start with a tag is not read past its first bytes.
  const auto start = tags::FileBytes::open(path, 10);
  if (!start) return false;
  if (!start->head().starts_with("ID3")) {
    ReadID3TagBytes(start->head(), info, perFrame, lyrics);
    return true;
  }
  const auto bytes = tags::FileBytes::open(path, size_t(kMaxTextFileBytes));
  if (!bytes) return false;
  ReadID3TagBytes(bytes->head(), info, perFrame, lyrics);
  return true;
}

}  // namespace quorvel::modID3V230Reader
