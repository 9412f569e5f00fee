#pragma once
// The frames of an ID3v2 tag decoded into ID3TagInfo, whatever the tag's version: each
// version's frame walker hands every frame body here under its ID3v2.3 name.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/lyric_encoding.h"
#include "tags/byte_view.h"
#include "tags/id3v230_reader.h"

namespace quorvel::tags::id3 {

// How the frames of one tag hold their text.
struct FrameText {
  uint8_t major = 3;  // the tag's version: 2, 3 or 4
  // Decodes the 8-bit text (encoding 0) of the lyric frames, SYLT and USLT.
  LyricEncoding lyrics;
};

// Appends to a "|"-joined list.
void appendItem(QString& list, const QString& item);

// Decodes one frame body (never empty) by its ID; false when the frame makes the walk fail.
// An ID this reader does not decode goes to OtherFrames as it is spelled.
bool decodeFrame(std::string_view id, std::string_view body, ID3TagInfo& info,
                 const FrameText& text);

// The bytes with unsynchronisation undone: FF 00 becomes FF.
std::string withoutUnsync(std::string_view bytes);

// A size of four bytes with the top bit of each clear, else nothing.
std::optional<uint32_t> synchsafe(const ByteCursor& c, size_t offset);

// Frame IDs are capital letters and digits.
bool isFrameId(std::string_view id);

}  // namespace quorvel::tags::id3
