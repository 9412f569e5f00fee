// ID3v2.3 reader and the SYLT timeline over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tags/id3v230_reader.h"
#include "tags/sylt_lyrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quorvel::ID3TagInfo info;
  quorvel::modID3V230Reader::ReadID3TagBytes(
      std::string_view(reinterpret_cast<const char*>(data), size), info);
  const auto timeline = quorvel::sylt::buildTimeline(info.SyltEntries);
  // The timeline's own rules must hold for whatever the tag gave.
  for (const auto& unit : timeline.Units)
    if (unit.Line < 0 || unit.Line > timeline.LastLine) __builtin_trap();
  if (timeline.Lines.size() != timeline.LastLine + 1) __builtin_trap();
  return 0;
}
