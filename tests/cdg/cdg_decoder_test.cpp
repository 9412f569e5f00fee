// The CD+G decoder on made packet streams: each instruction's pixels against a model of
// what it draws, the shown picture, seeking, and damaged or odd streams.
#include "cdg/cdg_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "cdg_writer.h"

namespace quorvel::cdg {
namespace {

namespace w = quorvel::testing::cdg;

// An asymmetric pattern, so a pixel moved or mirrored within a tile shows.
constexpr w::Tile kStairs = {0x20, 0x30, 0x38, 0x3C, 0x3E, 0x3F,
                             0x01, 0x03, 0x07, 0x0F, 0x1F, 0x00};
// Bit 5 of a row byte is the leftmost of its six pixels. Row 0 is 0x20, so x = 0 is set and x = 1
// is not. Taking the remainders lets callers pass screen coordinates directly.
bool stairsBit(int x, int y) {
  return (kStairs[size_t(y % 12)] >> (5 - x % 6)) & 1;
}

int c0Of(int row, int col) {
  return (row * 3 + col) % 16;
}
// This can never equal c0Of for the same tile: equality would need 2 * row - 6 * col to leave 1
// modulo 16, and that side is even. So the pattern is visible in each tile. Row 2, column 3 gets
// colours 9 and 8.
int c1Of(int row, int col) {
  return (row + col * 7 + 1) % 16;
}
// Every tile of the screen drawn with kStairs in colours of its own.
w::Writer& allTiles(w::Writer& out) {
  // 18 rows of 12 pixels and 50 columns of 6 cover the full 300 by 216 memory, so nothing of the
  // initial screen remains.
  for (int r = 0; r < 18; ++r)
    for (int c = 0; c < 50; ++c) out.tile(c0Of(r, c), c1Of(r, c), r, c, kStairs);
  return out;
}
// The pixel model of allTiles. For (7, 12) the tile is row 1, column 1 with colours 4 and 9; its
// bit is clear there, so the result is 4. The scroll cases call it with shifted coordinates, which
// must stay inside the memory.
int allTilesAt(int x, int y) {
  const int r = y / 12, c = x / 6;
  return stairsBit(x, y) ? c1Of(r, c) : c0Of(r, c);
}

Screen decode(const w::Writer& stream) {
  Decoder d(stream.bytes());
  // A position counts the packets already applied, so the packet count itself stands after the
  // last one.
  d.seekToPacket(d.packetCount());
  return d.screen();
}

// The first pixel that differs from `model`, or "" when all match.
std::string firstDifference(const Screen& s, const std::function<int(int, int)>& model) {
  // Goes row by row and stops at the first mismatch, so a failing test prints one coordinate with
  // both values instead of the whole picture.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (s.at(x, y) != model(x, y))
        return "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
               std::to_string(s.at(x, y)) + ", expected " + std::to_string(model(x, y));
  return "";
}

// The frame is 6 pixels wide at the sides and 12 high at the top and bottom, one tile each way,
// which leaves 288 by 192 inside.
bool inFrame(int x, int y) {
  return x < 6 || x >= 294 || y < 12 || y >= 204;
}

// One drawing case: build writes the packets, and model gives the colour index expected at each
// pixel after the last of them. The same build runs on a clean and on a noisy writer, so it must
// not depend on which one it gets.
struct PixelCase {
  const char* name;
  std::function<void(w::Writer&)> build;
  std::function<int(int, int)> model;
};

const std::vector<PixelCase>& pixelCases() {
  static const std::vector<PixelCase> cases = {
      {"memory preset fills everything",
       [](w::Writer& o) { o.tile(3, 4, 5, 5, w::kFull).memoryPreset(5); },
       [](int, int) { return 5; }},
      {"every repeat of a memory preset is drawn",
       [](w::Writer& o) { o.memoryPreset(3, 0).tile(0, 9, 0, 0, w::kFull).memoryPreset(3, 1); },
       [](int, int) { return 3; }},
      {"tile normal draws both colours",
       [](w::Writer& o) { o.memoryPreset(1).tile(4, 9, 2, 3, kStairs); },
       [](int x, int y) {
         // Row 2, column 3 covers x 18 to 23 and y 24 to 35; outside it the preset colour 1 must
         // remain.
         if (x / 6 != 3 || y / 12 != 2) return 1;
         return stairsBit(x, y) ? 9 : 4;
       }},
      {"tile at the last row and column",
       [](w::Writer& o) { o.memoryPreset(2).tile(0, 15, 17, 49, kStairs); },
       [](int x, int y) { return x >= 294 && y >= 204 ? (stairsBit(x, y) ? 15 : 0) : 2; }},
      {"every tile position", [](w::Writer& o) { allTiles(o); }, allTilesAt},
      {"tile XOR mixes with what is there",
       [](w::Writer& o) { o.memoryPreset(5).tileXor(3, 10, 17, 0, kStairs); },
       [](int x, int y) { return x < 6 && y >= 204 ? (stairsBit(x, y) ? 5 ^ 10 : 5 ^ 3) : 5; }},
      {"tile XOR twice restores",
       [](w::Writer& o) {
         // The tile at row 4, column 20 holds colours 0 and 1. The first XOR makes them 7 and 13,
         // the second brings back 0 and 1.
         allTiles(o).tileXor(7, 12, 4, 20, kStairs).tileXor(7, 12, 4, 20, kStairs);
       },
       allTilesAt},
      {"border preset colours the frame only",
       [](w::Writer& o) { o.memoryPreset(2).borderPreset(7); },
       [](int x, int y) { return inFrame(x, y) ? 7 : 2; }},
      {"scroll preset right",
       [](w::Writer& o) { allTiles(o).scrollPreset(11, w::kRight, 0, w::kStay, 0); },
       [](int x, int y) { return x < 6 ? 11 : allTilesAt(x - 6, y); }},
      {"scroll preset left",
       [](w::Writer& o) { allTiles(o).scrollPreset(11, w::kLeft, 0, w::kStay, 0); },
       [](int x, int y) { return x >= 294 ? 11 : allTilesAt(x + 6, y); }},
      {"scroll preset down",
       [](w::Writer& o) { allTiles(o).scrollPreset(12, w::kStay, 0, w::kDown, 0); },
       [](int x, int y) { return y < 12 ? 12 : allTilesAt(x, y - 12); }},
      {"scroll preset up",
       [](w::Writer& o) { allTiles(o).scrollPreset(12, w::kStay, 0, w::kUp, 0); },
       [](int x, int y) { return y >= 204 ? 12 : allTilesAt(x, y + 12); }},
      {"scroll preset right and up at once",
       [](w::Writer& o) { allTiles(o).scrollPreset(13, w::kRight, 0, w::kUp, 0); },
       [](int x, int y) { return x < 6 || y >= 204 ? 13 : allTilesAt(x - 6, y + 12); }},
      {"scroll copy right wraps",
       [](w::Writer& o) { allTiles(o).scrollCopy(w::kRight, 0, w::kStay, 0); },
       [](int x, int y) { return allTilesAt((x + 294) % 300, y); }},
      {"scroll copy left wraps",
       [](w::Writer& o) { allTiles(o).scrollCopy(w::kLeft, 0, w::kStay, 0); },
       [](int x, int y) { return allTilesAt((x + 6) % 300, y); }},
      {"scroll copy down wraps",
       [](w::Writer& o) { allTiles(o).scrollCopy(w::kStay, 0, w::kDown, 0); },
       [](int x, int y) { return allTilesAt(x, (y + 204) % 216); }},
      {"scroll copy up wraps", [](w::Writer& o) { allTiles(o).scrollCopy(w::kStay, 0, w::kUp, 0); },
       [](int x, int y) { return allTilesAt(x, (y + 12) % 216); }},
      {"scroll copy left and down at once",
       [](w::Writer& o) { allTiles(o).scrollCopy(w::kLeft, 0, w::kDown, 0); },
       [](int x, int y) { return allTilesAt((x + 6) % 300, (y + 204) % 216); }},
      {"scroll copy fifty times right is where it started",
       [](w::Writer& o) {
         allTiles(o);
         // Fifty steps of 6 pixels are 300, the full width, so a column lost or misplaced at the
         // wrap in any step would show at the end.
         for (int i = 0; i < 50; ++i) o.scrollCopy(w::kRight, 0, w::kStay, 0);
       },
       allTilesAt},
      {"a scroll command of 3 moves nothing",
       [](w::Writer& o) { allTiles(o).scrollPreset(1, 3, 0, 3, 0).scrollCopy(3, 0, 3, 0); },
       allTilesAt},
      {"unknown instructions and other commands draw nothing",
       [](w::Writer& o) {
         allTiles(o);
         // The command is the CD+G one but these instruction numbers have no meaning in it. The
         // data bytes are not zero, so that drawing by mistake would leave a trace.
         for (uint8_t i : {0, 3, 5, 7, 21, 29, 32, 39, 63}) o.raw(0x09, i, {1, 2, 3, 4, 5, 6});
         // Here the instruction numbers are real ones and the command is not, so both fields have
         // to be checked.
         o.raw(0x08, 1, {9}).raw(0x0A, 6, {9, 9, 1, 1, 63, 63});  // memory preset, tile
       },
       allTilesAt},
      {"out-of-range tiles are ignored, the others drawn",
       [](w::Writer& o) {
         o.memoryPreset(1);
         // The last valid row is 17, and a five-bit row field can hold up to 31.
         for (int r : {18, 25, 31}) o.tile(9, 9, r, 0, w::kFull);
         // The last valid column is 49, and a six-bit column field can hold up to 63.
         for (int c : {50, 63}) o.tile(9, 9, 0, c, w::kFull);
         // A valid tile after the ignored ones shows that they are skipped without stopping the
         // decoder.
         o.tile(0, 6, 0, 0, w::kFull);
         o.tileXor(0, 9, 31, 63, w::kFull);
       },
       [](int x, int y) { return x < 6 && y < 12 ? 6 : 1; }},
  };
  return cases;
}

TEST(CdgDecoder, InstructionsDrawTheirPixels) {
  // CD+G data sits in the low six bits of a byte. The second pass sets the top two as well, and
  // the pictures must come out the same.
  for (const bool noise : {false, true})
    for (const PixelCase& c : pixelCases()) {
      SCOPED_TRACE(std::string(c.name) + (noise ? " (top bits set)" : ""));
      w::Writer stream(noise);
      c.build(stream);
      EXPECT_EQ(firstDifference(decode(stream), c.model), "");
    }
}

TEST(CdgDecoder, ColourTablesExpandFourBitsToEight) {
  for (const bool noise : {false, true}) {
    w::Writer stream(noise);
    // Each four-bit part is repeated into eight bits, which is a multiplication by 17: 0x123
    // becomes 0x112233 under an alpha of 0xFF.
    stream.coloursLow({0x000, 0xFFF, 0xF00, 0x0F0, 0x00F, 0x123, 0x8A5, 0xC3E})
        .coloursHigh({0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x777, 0xEDC});
    const Screen s = decode(stream);
    const std::array<uint32_t, 16> expected = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00,
                                               0xFF0000FF, 0xFF112233, 0xFF88AA55, 0xFFCC33EE,
                                               0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444,
                                               0xFF555555, 0xFF666666, 0xFF777777, 0xFFEEDDCC};
    EXPECT_EQ(s.palette, expected) << (noise ? "top bits set" : "");
  }
  // Loading the high half leaves the low half as it was.
  w::Writer high;
  high.coloursLow({0xABC, 0, 0, 0, 0, 0, 0, 0}).coloursHigh({0xFFF, 0, 0, 0, 0, 0, 0, 0});
  const Screen s = decode(high);
  EXPECT_EQ(s.palette[0], 0xFFAABBCCu);
  EXPECT_EQ(s.palette[8], 0xFFFFFFFFu);
  EXPECT_EQ(Screen{}.palette[3], 0xFF000000u) << "a fresh screen is black, not clear";
}

TEST(CdgDecoder, ScrollOffsetsBorderAndTransparentColourAreKept) {
  // The offsets end at 5 across and 11 down, one less than a tile. Larger values are held there,
  // so 7 and 15 are kept as 5 and 11.
  struct Case {
    int hOffset, vOffset, wantH, wantV;
  } cases[] = {{0, 0, 0, 0}, {5, 11, 5, 11}, {3, 7, 3, 7}, {7, 15, 5, 11}, {6, 12, 5, 11}};
  for (const Case& c : cases) {
    for (const bool copy : {false, true}) {
      w::Writer stream;
      if (copy)
        stream.scrollCopy(w::kStay, c.hOffset, w::kStay, c.vOffset);
      else
        stream.scrollPreset(4, w::kStay, c.hOffset, w::kStay, c.vOffset);
      const Screen s = decode(stream);
      EXPECT_EQ(s.hOffset, c.wantH) << c.hOffset << (copy ? " copy" : " preset");
      EXPECT_EQ(s.vOffset, c.wantV) << c.vOffset << (copy ? " copy" : " preset");
      // A fresh screen is colour 0 and the preset variant carries colour 4, so a fill made by
      // mistake would be seen.
      EXPECT_EQ(firstDifference(s, [](int, int) { return 0; }), "") << "no move, no fill";
    }
  }
  w::Writer stream;
  // The default of -1 lies outside the 16 colours and means that none is transparent. The same
  // stream is decoded again below after two more packets.
  EXPECT_EQ(decode(stream).transparent, -1);
  EXPECT_EQ(decode(stream).border, 0);
  stream.transparent(9).borderPreset(7);
  EXPECT_EQ(decode(stream).transparent, 9);
  EXPECT_EQ(decode(stream).border, 7);
}

// ---- The picture a player shows -----------------------------------------------------------

Screen paletteOfIndexes() {
  // Colour i is 0xi i i, so a shown pixel names the index it came from.
  w::Writer s;
  s.coloursLow({0x000, 0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x777})
      .coloursHigh({0x888, 0x999, 0xAAA, 0xBBB, 0xCCC, 0xDDD, 0xEEE, 0xFFF});
  allTiles(s);
  return decode(s);
}
// The palette is grey, so the blue byte alone identifies the index: 0xEE is 238, and 238 / 17 is
// 14.
int indexShown(uint32_t argb) {
  return int(argb & 0xFF) / 17;
}

TEST(CdgPicture, FrameInBorderColourInsideTheMemoryAtTheOffsets) {
  // The pairs include no offset and the largest one. Even then the inner area reads no further
  // than x = 293 + 5 = 298 and y = 203 + 11 = 214, still inside the memory.
  for (const auto& [h, v] : {std::pair{0, 0}, std::pair{5, 11}, std::pair{2, 9}}) {
    Screen s = paletteOfIndexes();
    s.border = 14;
    s.hOffset = h;
    s.vOffset = v;
    const std::vector<uint32_t> argb = toArgb(s);
    ASSERT_EQ(argb.size(), size_t(kWidth) * kHeight);
    std::string bad;
    for (int y = 0; y < kHeight && bad.empty(); ++y)
      for (int x = 0; x < kWidth && bad.empty(); ++x) {
        const uint32_t p = argb[size_t(y) * kWidth + x];
        // The offsets move the picture under the frame, while the frame itself stays in place.
        const int want = inFrame(x, y) ? 14 : allTilesAt(x + h, y + v);
        if (indexShown(p) != want || p >> 24 != 0xFF)
          bad = "(" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    EXPECT_EQ(bad, "") << "offsets " << h << "," << v;
  }
}

TEST(CdgPicture, TransparentColourIsClearOnlyWhenAsked) {
  Screen s = paletteOfIndexes();
  // Border and transparent colour are the same, so the frame has to turn clear along with the
  // inner pixels of colour 6.
  s.border = 6;
  s.transparent = 6;
  const std::vector<uint32_t> opaque = toArgb(s), clear = toArgb(s, true);
  for (size_t i = 0; i < opaque.size(); ++i) {
    const int x = int(i % kWidth), y = int(i / kWidth);
    const bool isSix = inFrame(x, y) || allTilesAt(x, y) == 6;
    // Setting the alpha back to full must give the opaque pixel, so clearing may touch the alpha
    // and not the colour.
    ASSERT_EQ(opaque[i], clear[i] | 0xFF000000u) << x << "," << y;
    ASSERT_EQ(clear[i] >> 24, isSix ? 0u : 0xFFu) << x << "," << y;
  }
}

// ---- Seeking ---------------------------------------------------------------------------

// A song-like stream: palette loads, presets, tiles, XOR tiles and scrolls, spread out.
w::Writer songLike(unsigned seed, size_t packets) {
  // The generator starts from the given seed, so repeated runs of the test see the same stream and
  // a failure can be reproduced.
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  w::Writer out;
  out.coloursLow({0x000, 0xF00, 0x0F0, 0x00F, 0xFF0, 0x0FF, 0xF0F, 0xFFF})
      .coloursHigh({0x800, 0x080, 0x008, 0x880, 0x088, 0x808, 0x888, 0x444})
      .memoryPreset(0)
      .borderPreset(3);
  // The stream may end up to three packets past the number asked for, since the last step can pad
  // by as many as four. Callers take the real length from the decoder or from packets().
  while (out.packets() < packets) {
    // Out of 100, 40 are tiles and 20 XOR tiles, 8 are scrolls, presets and colour changes, and
    // the remaining 32 pad with one to four empty packets.
    const int kind = pick(100);
    w::Tile t;
    for (auto& b : t) b = uint8_t(pick(64));
    if (kind < 40)
      out.tile(pick(16), pick(16), pick(18), pick(50), t);
    else if (kind < 60)
      out.tileXor(pick(16), pick(16), pick(18), pick(50), t);
    else if (kind < 63)
      out.scrollCopy(pick(3), pick(6), pick(3), pick(12));
    else if (kind < 65)
      out.scrollPreset(pick(16), pick(3), pick(6), pick(3), pick(12));
    else if (kind < 66)
      out.coloursHigh({uint16_t(pick(4096)), 0x123, 0x456, 0x789, 0xABC, 0xDEF, 0x111, 0x222});
    else if (kind < 67)
      out.memoryPreset(pick(16));
    else if (kind < 68)
      out.transparent(pick(16));
    else
      out.padTo(out.packets() + size_t(pick(4)) + 1);
  }
  return out;
}

void expectSame(const Screen& a, const Screen& b, const std::string& what) {
  // Compared as a plain truth value, which keeps 64800 pixels out of the failure text.
  EXPECT_TRUE(a.pixels == b.pixels) << what;
  EXPECT_EQ(a.palette, b.palette) << what;
  EXPECT_EQ(a.border, b.border) << what;
  EXPECT_EQ(a.hOffset, b.hOffset) << what;
  EXPECT_EQ(a.vOffset, b.vOffset) << what;
  EXPECT_EQ(a.transparent, b.transparent) << what;
}

TEST(CdgDecoder, SeekingBackAndForthMatchesAStraightDecode) {
  const w::Writer stream = songLike(7, 6000);
  Decoder moving(stream.bytes());
  const size_t n = moving.packetCount();
  // The targets mix long jumps both ways with a single step (2000 to 2001), the start, the end,
  // and a seek to the place already reached (1500 twice).
  for (const size_t to : {size_t(3000), size_t(10), size_t(5999), size_t(2000), size_t(2001),
                          size_t(0), n, size_t(1500), size_t(1500), size_t(4500)}) {
    moving.seekToPacket(to);
    EXPECT_EQ(moving.position(), to);
    // A new decoder for each target has no earlier seeks behind it, so its screen can serve as the
    // reference.
    Decoder straight(stream.bytes());
    straight.seekToPacket(to);
    expectSame(moving.screen(), straight.screen(), "at packet " + std::to_string(to));
  }
  // Seconds, and past the end: the last screen.
  Decoder straight(stream.bytes());
  straight.seekToPacket(n);
  // At 300 packets a second an hour is 1080000 packets, far more than the stream holds, so the
  // position stops at the end.
  moving.seekToSeconds(3600);
  EXPECT_EQ(moving.position(), n);
  expectSame(moving.screen(), straight.screen(), "past the end");
  moving.seekToSeconds(5.5);
  // 5.5 seconds times 300 packets a second.
  EXPECT_EQ(moving.position(), 1650u);
  moving.seekToSeconds(-1);
  EXPECT_EQ(moving.position(), 0u);
  expectSame(moving.screen(), Screen{}, "before the first packet");
}

TEST(CdgDecoder, GenerationMovesWhenTheScreenMayHaveChanged) {
  w::Writer stream;
  // The preset is packet 0 and the tile packet 10, with empty packets 1 to 9 and 11 to 19. The
  // seeks below stop just before and just after the tile.
  stream.memoryPreset(1).padTo(10).tile(0, 1, 0, 0, w::kFull).padTo(20);
  Decoder d(stream.bytes());
  const uint64_t g0 = d.generation();
  d.seekToPacket(1);
  const uint64_t g1 = d.generation();
  EXPECT_NE(g1, g0);
  d.seekToPacket(10);  // empty packets only
  EXPECT_EQ(d.generation(), g1);
  d.seekToPacket(11);
  const uint64_t g2 = d.generation();
  EXPECT_NE(g2, g1);
  d.seekToPacket(20);
  EXPECT_EQ(d.generation(), g2);
  d.seekToPacket(5);  // redrawn from the top
  // The picture after 5 packets equals the one after 1, but the generation need not go back to g1.
  // It has to differ from the last value seen, or a viewer would keep the old picture.
  EXPECT_NE(d.generation(), g2);
}

// ---- Damaged and odd streams -----------------------------------------------------------

TEST(CdgDecoder, TruncatedAndEmptyFilesDecodeTheWholePackets) {
  const w::Writer stream = songLike(3, 900);
  Decoder whole(stream.bytes());
  whole.seekToPacket(whole.packetCount());
  // A tile packet cut short at every length: the whole packets before it are drawn.
  w::Writer longer = stream;
  // Two packets, 48 bytes, are added, so that the cuts below fall inside the first or inside the
  // second.
  longer.tile(0, 15, 8, 25, w::kFull).memoryPreset(9);
  // Tails of 1, 4 and 23 bytes hold no whole packet. The last one, 43 bytes, is a full tile packet
  // and 19 bytes of the preset after it.
  for (size_t tail : {size_t(1), size_t(4), size_t(23), size_t(24 + 19)}) {
    std::vector<uint8_t> bytes = longer.bytes();
    bytes.resize(stream.bytes().size() + tail);
    Decoder cut(bytes);
    EXPECT_EQ(cut.packetCount(), stream.packets() + tail / 24) << tail;
    // The largest size_t stands for any position past the end and must be held at the packet
    // count.
    cut.seekToPacket(size_t(-1));
    Screen expected = whole.screen();
    // For the 43-byte tail the tile survived the cut, so it is added to the expected screen; the
    // cut preset must not show.
    if (tail >= 24) Decoder::apply(expected, longer.bytes().data() + stream.bytes().size());
    expectSame(cut.screen(), expected, "tail of " + std::to_string(tail));
  }
  // No bytes at all, and one byte short of a packet. The filler 0x09 is the CD+G command, so the
  // short stream begins like a real packet.
  for (const std::vector<uint8_t>& tiny :
       {std::vector<uint8_t>{}, std::vector<uint8_t>(23, 0x09)}) {
    Decoder d(tiny);
    EXPECT_EQ(d.packetCount(), 0u);
    EXPECT_EQ(d.durationSeconds(), 0.0);
    d.seekToSeconds(10);
    expectSame(d.screen(), Screen{}, "no whole packet");
  }
  // A decoder made without a stream takes a seek as well and stays at position 0.
  Decoder none;
  none.seekToPacket(5);
  EXPECT_EQ(none.position(), 0u);
}

TEST(CdgDecoder, ApplyTellsWhichPacketsItDraws) {
  w::Writer s;
  // In order: a preset, an unknown instruction, a known instruction under another command, the
  // empty packet from padTo, and a transparent colour. At 24 bytes each they start at 0, 24, 48,
  // 72 and 96.
  s.memoryPreset(1).raw(0x09, 3).raw(0x08, 1).padTo(4).transparent(2);
  Screen screen;
  const uint8_t* p = s.bytes().data();
  EXPECT_TRUE(Decoder::apply(screen, p));
  EXPECT_FALSE(Decoder::apply(screen, p + 24));
  EXPECT_FALSE(Decoder::apply(screen, p + 48));
  EXPECT_FALSE(Decoder::apply(screen, p + 72));
  // Changing the transparent colour alters no pixel index but does alter the shown picture, so it
  // counts as drawing.
  EXPECT_TRUE(Decoder::apply(screen, p + 96));
}

TEST(CdgDecoder, PacketTimesFromSeconds) {
  EXPECT_EQ(packetAt(0), 0u);
  EXPECT_EQ(packetAt(-3), 0u);
  // A NaN fails every ordered comparison, so it needs an outcome of its own: the start of the
  // stream.
  EXPECT_EQ(packetAt(std::nan("")), 0u);
  EXPECT_EQ(packetAt(1.0), 300u);
  EXPECT_EQ(packetAt(180.0), 54000u);
  // Converting a double too large for size_t is undefined in C++, so the result has to be limited
  // before the conversion.
  EXPECT_EQ(packetAt(1e300), size_t(-1));
  EXPECT_EQ(packetAt(INFINITY), size_t(-1));
}

}  // namespace
}  // namespace quorvel::cdg
