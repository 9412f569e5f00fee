#pragma once
// modID3V230Reader: the ID3v2 tag at the start of an audio file, read for its synchronised
// lyrics (SYLT) and a fixed set of text, comment, link and picture frames. Version 2.3 is
// read as the player always read it; versions 2.4 and 2.2, which tag editors write, give
// the same fields from the frames of the same meaning.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "common/lyric_encoding.h"

namespace quorvel {

struct SyltEntry {
  double TimeStamp = 0;  // the frame's 32-bit stamp, unchanged (every uint32 fits a double)
  QString Syllable;
};

struct ID3TagInfo {
  bool TagRead = false;
  bool Experimental = false;
  bool ExtendedHeader = false;
  bool HasCrc = false;
  QString Title, Artist, Album, Year, Genre, EncodedBy, Composer, OriginalArtist, RightsText,
      Subtitle, Language, Comment;
  uint8_t TrackNumber = 0;
  uint8_t TrackCount = 0;
  QString Urls;  // "|"-joined lists from here on
  QString Lyrics;
  QString PictureOffsets;
  QString PictureSizes;
  QString PictureTypes;
  QString PictureDescriptions;
  QString OtherFrames;
  QString SyltDescriptor;
  QString SyltText;
  QStringList SyltLines;
  std::vector<SyltEntry> SyltEntries;  // ends with one spare empty entry once a SYLT frame is read
  // What the last SYLT frame's 8-bit syllables were decoded with (Detect made definite).
  LyricEncoding SyltEncoding;
  // The information box the window shows after this read (empty: none). The reader never
  // shows boxes itself; the caller passes this text to its Dialogs service.
  QString InfoMessage;
};

namespace modID3V230Reader {

inline constexpr const char* kUnsyncMessage =
    "This ID3 Tag is Unsyncronized.  This application is not equipped to read this kind of ID3 "
    "Tag.";

// Called once per frame of the walk so a window can let pending events run.
using FrameHook = std::function<void()>;

// Reads the tag of the file at path into info (from its first 64 MB). When the file cannot
// be opened or is no regular file, info is left as it was and false is returned; otherwise
// info is reset and filled, and true is returned (whether a tag was read is info.TagRead).
// `lyrics` decodes the 8-bit text of the lyric frames (SYLT, USLT).
bool ReadID3Tag(const QString& path, ID3TagInfo& info, const FrameHook& perFrame = {},
                const LyricEncoding& lyrics = {});

// The same over the bytes of a whole file.
void ReadID3TagBytes(std::string_view file, ID3TagInfo& info, const FrameHook& perFrame = {},
                     const LyricEncoding& lyrics = {});

// The name of an APIC picture-type byte ("Front Cover" …, "Other" for 0 and 21..255).
QString PictureTypeName(uint8_t type);

}  // namespace modID3V230Reader
}  // namespace quorvel
