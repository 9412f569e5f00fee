#pragma once
// The frame walk of each ID3v2 version, from the tag's header to its padding, handing each
// frame to the shared frame decoder. A walk that meets a broken frame stops there with
// TagRead false, keeping what it decoded before; it never reads outside the file.
#include "tags/byte_view.h"
#include "tags/id3_frames.h"
#include "tags/id3v230_reader.h"

namespace quorvel::tags::id3 {

using modID3V230Reader::FrameHook;

// Each starts behind the ten-byte tag header the caller has checked ("ID3" and the version).
void walkV22(const ByteCursor& c, ID3TagInfo& info, const FrameHook& perFrame,
             const FrameText& text);
// Whether the v2.2 tag at the start of `c` has a frame `id` that its walk reaches whole.
bool v22HasFrame(const ByteCursor& c, std::string_view id);
void walkV24(const ByteCursor& c, ID3TagInfo& info, const FrameHook& perFrame,
             const FrameText& text);

}  // namespace quorvel::tags::id3
