#pragma once
// Quorvel's MP3 encoder layer: the BladeEnc-style calls the recorder makes to turn 16-bit
// PCM into MP3, implemented over libmp3lame. It is the only code that touches LAME.
//
// A stream takes interleaved 16-bit samples in blocks of at most the sample count that
// beInitStream returns and gives back MP3 bytes into a buffer of the size it returns.
// Every call returns BE_ERR_SUCCESSFUL or one of the codes below. A stream is used by one
// thread at a time; different streams may run on different threads.
#include <cstddef>
#include <cstdint>

using DWORD = uint32_t;
using BOOL = int;
using BYTE = uint8_t;
using BE_ERR = DWORD;
using HBE_STREAM = DWORD;  // 0 is no stream

// ---- result codes ------------------------------------------------------------
constexpr BE_ERR BE_ERR_SUCCESSFUL = 0;
constexpr BE_ERR BE_ERR_INVALID_FORMAT = 1;             // a configuration kind we do not know
constexpr BE_ERR BE_ERR_INVALID_FORMAT_PARAMETERS = 2;  // a field out of range
constexpr BE_ERR BE_ERR_NO_MORE_HANDLES = 3;            // every stream slot is taken
constexpr BE_ERR BE_ERR_INVALID_HANDLE = 4;
constexpr BE_ERR BE_ERR_BUFFER_TOO_SMALL = 5;  // more samples than one block's output holds

// ---- configuration -----------------------------------------------------------
constexpr DWORD BE_CONFIG_LAME = 256;
constexpr DWORD BE_CONFIG_LAME_VERSION = 1;

constexpr int BE_MP3_MODE_STEREO = 0;
constexpr int BE_MP3_MODE_JSTEREO = 1;
constexpr int BE_MP3_MODE_DUALCHANNEL = 2;
constexpr int BE_MP3_MODE_MONO = 3;  // the input is then one channel too

constexpr DWORD BE_MPEG2 = 0;
constexpr DWORD BE_MPEG1 = 1;

// Presets. Without one (LQP_NOPRESET or LQP_NORMAL_QUALITY) the fields decide alone.
constexpr int LQP_NOPRESET = -1;
constexpr int LQP_NORMAL_QUALITY = 0;
constexpr int LQP_LOW_QUALITY = 1;
constexpr int LQP_HIGH_QUALITY = 2;
constexpr int LQP_VOICE_QUALITY = 3;
constexpr int LQP_R3MIX = 4;
constexpr int LQP_VERYHIGH_QUALITY = 5;
constexpr int LQP_STANDARD = 6;
constexpr int LQP_FAST_STANDARD = 7;
constexpr int LQP_EXTREME = 8;
constexpr int LQP_FAST_EXTREME = 9;
constexpr int LQP_INSANE = 10;
constexpr int LQP_ABR = 11;  // average bit rate of abrBitsPerSecond (else bitRate)
constexpr int LQP_CBR = 12;  // constant bit rate of bitRate

constexpr int VBR_METHOD_NONE = -1;
constexpr int VBR_METHOD_DEFAULT = 0;
constexpr int VBR_METHOD_OLD = 1;
constexpr int VBR_METHOD_NEW = 2;
constexpr int VBR_METHOD_MTRH = 3;
constexpr int VBR_METHOD_ABR = 4;

#pragma pack(push, 1)
// The configuration record in its LAME layout (kind BE_CONFIG_LAME, version 1): 331 bytes
// with no padding, so a record laid out byte for byte by another program reads the same.
struct BE_CONFIG {
  DWORD kind;           // BE_CONFIG_LAME
  DWORD recordVersion;  // BE_CONFIG_LAME_VERSION
  DWORD recordSize;     // sizeof(BE_CONFIG)
  DWORD sampleRate;     // of the input, Hz
  DWORD resampleRate;   // of the output, Hz; 0 lets the encoder choose
  int32_t mode;         // BE_MP3_MODE_*
  DWORD bitRate;        // kbit/s: the constant rate, or the lowest a VBR frame may use
  DWORD maxBitRate;     // kbit/s, VBR only; 0 for the encoder's own
  int32_t preset;       // LQP_*
  DWORD mpegVersion;    // BE_MPEG1 or BE_MPEG2
  DWORD psyModel;       // kept for the layout; the encoder has one model
  DWORD emphasis;       // 0 none, 1 50/15 µs, 3 CCITT J.17
  BOOL privateBit;
  BOOL crc;
  BOOL copyright;
  BOOL original;
  BOOL writeVbrHeader;  // the Xing/LAME frame that tells decoders the exact length
  BOOL enableVbr;
  int32_t vbrQuality;      // 0 best .. 9
  DWORD abrBitsPerSecond;  // LQP_ABR or VBR_METHOD_ABR; bits/s, or kbit/s below 1000
  int32_t vbrMethod;       // VBR_METHOD_*
  BOOL noBitReservoir;
  BOOL strictIso;
  // 0..9 in the low byte counts only with its complement in the high byte (0x7C83 is 3);
  // anything else leaves the encoder's default quality.
  uint16_t quality;
  BYTE reserved[237];
};

constexpr int BE_MAX_HOMEPAGE = 128;

// The version record beVersion fills.
struct BE_VERSION {
  BYTE dllMajorVersion;  // of this layer
  BYTE dllMinorVersion;
  BYTE majorVersion;  // of the LAME engine
  BYTE minorVersion;
  BYTE day;  // this layer's release date
  BYTE month;
  uint16_t year;
  char homePage[BE_MAX_HOMEPAGE + 1];  // the engine's home page, zero-terminated
  BYTE alphaLevel;
  BYTE betaLevel;
  BYTE mmxEnabled;
  BYTE reserved[125];
};
#pragma pack(pop)

static_assert(sizeof(BE_CONFIG) == 331);
static_assert(sizeof(BE_VERSION) == 265);

// ---- calls -------------------------------------------------------------------
// Opens a stream for `config`. `samples` receives the 16-bit sample count of one block
// (all channels: 2304 for stereo MPEG-1), `bufferSize` the bytes the output buffer of
// beEncodeChunk and beDeinitStream must hold.
BE_ERR beInitStream(const BE_CONFIG* config, DWORD* samples, DWORD* bufferSize, HBE_STREAM* stream);
// Encodes `samples` interleaved 16-bit samples (at most one block; a stereo count is
// even) into `output`; `outputBytes` receives the bytes produced, often 0 at the start.
BE_ERR beEncodeChunk(HBE_STREAM stream, DWORD samples, const int16_t* input, BYTE* output,
                     DWORD* outputBytes);
// Flushes what the encoder still holds; after it the stream takes no more samples.
BE_ERR beDeinitStream(HBE_STREAM stream, BYTE* output, DWORD* outputBytes);
BE_ERR beCloseStream(HBE_STREAM stream);
BE_ERR beVersion(BE_VERSION* version);

// After beDeinitStream: the Xing/LAME frame that belongs where the stream's first frame
// was (the stream's first bytes hold a placeholder frame of the same size). `size` gives
// the room in `output` and receives the frame's size; 0 when the configuration asked for
// no such frame. Too little room gives BE_ERR_BUFFER_TOO_SMALL with the size needed.
BE_ERR beGetVBRHeader(HBE_STREAM stream, BYTE* output, DWORD* size);
// The same frame written over the placeholder in the finished file `fileName` (after an
// ID3v2 tag at its start, if one is there).
BE_ERR beWriteVBRHeader(HBE_STREAM stream, const char* fileName);

// How many streams may be open at once.
constexpr int BE_MAX_STREAMS = 32;
