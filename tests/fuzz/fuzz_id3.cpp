// ID3v2 reader (versions 2.2, 2.3 and 2.4) and the SYLT timeline over arbitrary bytes, with
// the standard text rule, Detect and a multi-byte code page for the lyric frames.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/lyric_encoding.h"
#include "tags/id3v230_reader.h"
#include "tags/sylt_lyrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const auto& lyrics : {quorvel::LyricEncoding(), quorvel::LyricEncoding::detect(),
                             *quorvel::LyricEncoding::fromName(QStringLiteral("Shift-JIS"))}) {
    quorvel::ID3TagInfo info;
    quorvel::modID3V230Reader::ReadID3TagBytes(bytes, info, {}, lyrics);
    const auto timeline = quorvel::sylt::buildTimeline(info.SyltEntries);
    // The timeline's own rules must hold for whatever the tag gave.
    for (const auto& unit : timeline.Units)
      if (unit.Line < 0 || unit.Line > timeline.LastLine) __builtin_trap();
    if (timeline.Lines.size() != timeline.LastLine + 1) __builtin_trap();
    if (info.SyltEncoding.isDetect()) __builtin_trap();  // always made definite
  }
  return 0;
}
