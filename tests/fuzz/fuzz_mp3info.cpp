// ID3v1, Lyrics3 and first-frame facts over arbitrary bytes, and the Lyrics3 lyrics as the
// player builds its timeline from them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lyrics/timed_text.h"
#include "tags/mp3_info.h"
#include "tags/tag_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto info =
      quorvel::mMP3::ReadMp3InfoBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  if (info.Lyrics3Read && !info.HasLyrics3) __builtin_trap();
  (void)quorvel::tags::audioTagJson(info, false);
  if (info.Lyrics3Read) {
    quorvel::LyricTimeline tl;
    quorvel::Show_Lyrics(quorvel::lyrics3Text(info.Lyrics3Text), tl);
    if (tl.Units.size() > size_t(quorvel::kMaxTimedUnits) + 1) __builtin_trap();
  }
  return 0;
}
