/*
 * Encodes 16-bit PCM to MP3 through LAME, with each open stream named by a handle into one
 * process-wide table. beInitStream reserves a slot, checks and applies the configuration and
 * returns the handle; beEncodeChunk, beDeinitStream and the VBR header calls look the stream up
 * from it. The order is open, encode blocks, flush, then optionally fetch or write the VBR header,
 * then close, since closing destroys the LAME state the header is built from. The table's lock
 * covers only the lookup, so a stream must not be closed while another thread still uses it.
 */
#include "platform/enc/quorvel_enc.h"

#include <fcntl.h>
#include <lame/lame.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// This layer's own version and release date, reported by beVersion.
constexpr BYTE kLayerMajor = 1, kLayerMinor = 0;
constexpr BYTE kReleaseDay = 18, kReleaseMonth = 12;
constexpr uint16_t kReleaseYear = 2026;

// State of one open stream. beInitStream allocates it and its table slot owns it until
// beCloseStream, or a failed open, closes LAME and deletes it.
struct Stream {
  lame_global_flags* lame = nullptr;
  int channels = 2;
  DWORD blockSamples = 0;  // all channels
  // Passed to LAME as the room in the caller's output buffer. The calls take no buffer length, so
  // the caller must supply at least this many bytes.
  DWORD bufferSize = 0;
  // Set by a successful beDeinitStream: from then on encoding and flushing are refused and the VBR
  // header can be read.
  bool flushed = false;
};

// Handles carry the slot in their low byte and a use count (never 0) above it, so a
// closed handle stays invalid when its slot is taken again.
struct Registry {
  // Guards both arrays but not the LAME calls, so streams on different threads encode without
  // waiting for each other.
  std::mutex lock;
  std::array<Stream*, BE_MAX_STREAMS> slots{};
  std::array<DWORD, BE_MAX_STREAMS> uses{};
};

Registry& registry() {
  static Registry r;
  return r;
}

// Returns null for a malformed handle, a count that no longer matches or an empty slot. The
// pointer is used after the lock is released, so it holds only as long as nobody closes the
// stream.
Stream* find(HBE_STREAM h) {
  const DWORD slot = h & 0xFF;
  if (slot == 0 || slot > BE_MAX_STREAMS || (h >> 8) == 0) return nullptr;
  Registry& r = registry();
  std::lock_guard g(r.lock);
  if ((h >> 8) != r.uses[slot - 1]) return nullptr;
  return r.slots[slot - 1];
}

// Swallows LAME's error, debug and message output, which would otherwise go to the console.
void quiet(const char*, va_list) {}

bool oneOf(DWORD v, std::initializer_list<DWORD> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

bool mpeg1Rate(DWORD hz) {
  return oneOf(hz, {32000, 44100, 48000});
}
bool mp3Rate(DWORD hz) {
  return oneOf(hz, {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000});
}
bool cbrRate(DWORD kbps, bool mpeg1) {
  return mpeg1 ? oneOf(kbps, {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320})
               : oneOf(kbps, {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160});
}

// The fields a stream cannot be made from, before LAME sees them.
bool fieldsInRange(const BE_CONFIG& c) {
  // The exact size is required, so a record with another layout is refused before its later fields
  // are trusted to mean anything.
  if (c.recordVersion != BE_CONFIG_LAME_VERSION || c.recordSize != sizeof(BE_CONFIG)) return false;
  if (c.sampleRate < 8000 || c.sampleRate > 192000) return false;
  if (c.resampleRate != 0 && !mp3Rate(c.resampleRate)) return false;
  if (c.mode < BE_MP3_MODE_STEREO || c.mode > BE_MP3_MODE_MONO) return false;
  if (c.mpegVersion != BE_MPEG1 && c.mpegVersion != BE_MPEG2) return false;
  if (c.emphasis > 3 || c.emphasis == 2) return false;
  if (c.preset < LQP_NOPRESET || c.preset > LQP_CBR) return false;
  if (c.vbrMethod < VBR_METHOD_NONE || c.vbrMethod > VBR_METHOD_ABR) return false;
  if (c.vbrQuality < 0 || c.vbrQuality > 9) return false;
  const bool vbr = c.enableVbr || (c.preset >= LQP_R3MIX && c.preset <= LQP_ABR);
  if (!vbr) {
    // The bit rate table of the MPEG version the output will have.
    const DWORD out = c.resampleRate ? c.resampleRate : c.sampleRate;
    // An explicit output rate decides the table, whatever mpegVersion says: resampling to 22050
    // refuses 320 kbit/s, because the lower-rate table ends at 160. Without one, mpegVersion
    // decides.
    const bool mpeg1 = c.resampleRate ? mpeg1Rate(out) : c.mpegVersion == BE_MPEG1;
    if (!cbrRate(c.bitRate, mpeg1)) return false;
  } else if (c.bitRate > 320 || c.maxBitRate > 320) {
    return false;
  }
  return true;
}

vbr_mode vbrModeOf(int method) {
  switch (method) {
    case VBR_METHOD_OLD:
      return vbr_rh;
    case VBR_METHOD_ABR:
      return vbr_abr;
    default:
      return vbr_mtrh;
  }
}

// Accepts either unit: 128000 and 128 both give 128, and 1000 is already read as bits per second,
// giving 1.
int kbps(DWORD abr) {
  return abr >= 1000 ? int(abr / 1000) : int(abr);
}

// Copies a configuration that passed fieldsInRange into LAME's settings. The order matters, as
// later calls override earlier ones: rate control, then preset, then reservoir and quality.
void apply(lame_global_flags* g, const BE_CONFIG& c) {
  lame_set_errorf(g, quiet);
  lame_set_debugf(g, quiet);
  lame_set_msgf(g, quiet);
  lame_set_write_id3tag_automatic(g, 0);  // the file holds audio only
  const int channels = c.mode == BE_MP3_MODE_MONO ? 1 : 2;
  lame_set_num_channels(g, channels);
  lame_set_in_samplerate(g, int(c.sampleRate));
  if (c.resampleRate)
    lame_set_out_samplerate(g, int(c.resampleRate));
  else if (c.mpegVersion == BE_MPEG1 && mpeg1Rate(c.sampleRate))
    lame_set_out_samplerate(g, int(c.sampleRate));
  // Indexed by the BE_MP3_MODE_* value, so the order must follow those constants; fieldsInRange
  // has already limited mode to 0..3.
  static constexpr MPEG_mode kModes[] = {STEREO, JOINT_STEREO, DUAL_CHANNEL, MONO};
  lame_set_mode(g, kModes[c.mode]);
  lame_set_emphasis(g, int(c.emphasis));
  lame_set_extension(g, c.privateBit ? 1 : 0);
  lame_set_error_protection(g, c.crc ? 1 : 0);
  lame_set_copyright(g, c.copyright ? 1 : 0);
  lame_set_original(g, c.original ? 1 : 0);
  lame_set_strict_ISO(g, c.strictIso ? 1 : 0);
  lame_set_bWriteVbrTag(g, c.writeVbrHeader ? 1 : 0);

  if (c.enableVbr) {
    lame_set_VBR(g, vbrModeOf(c.vbrMethod));
    lame_set_VBR_q(g, c.vbrQuality);
    if (c.bitRate) lame_set_VBR_min_bitrate_kbps(g, int(c.bitRate));
    if (c.maxBitRate) lame_set_VBR_max_bitrate_kbps(g, int(c.maxBitRate));
    if (c.vbrMethod == VBR_METHOD_ABR)
      lame_set_VBR_mean_bitrate_kbps(g, kbps(c.abrBitsPerSecond ? c.abrBitsPerSecond : c.bitRate));
  } else {
    lame_set_VBR(g, vbr_off);
    lame_set_brate(g, int(c.bitRate));
  }
  // Comes after the rate control above so that a preset has the last word: LQP_CBR, for instance,
  // turns VBR off even when enableVbr is set.
  switch (c.preset) {
    case LQP_LOW_QUALITY:
      lame_set_quality(g, 7);
      break;
    case LQP_HIGH_QUALITY:
      lame_set_quality(g, 2);
      break;
    case LQP_VOICE_QUALITY:
      lame_set_quality(g, 5);
      lame_set_lowpassfreq(g, 12000);
      break;
    case LQP_VERYHIGH_QUALITY:
      lame_set_quality(g, 0);
      break;
    case LQP_R3MIX:
      lame_set_preset(g, R3MIX);
      break;
    case LQP_STANDARD:
      lame_set_preset(g, STANDARD);
      break;
    case LQP_FAST_STANDARD:
      lame_set_preset(g, STANDARD_FAST);
      break;
    case LQP_EXTREME:
      lame_set_preset(g, EXTREME);
      break;
    case LQP_FAST_EXTREME:
      lame_set_preset(g, EXTREME_FAST);
      break;
    case LQP_INSANE:
      lame_set_preset(g, INSANE);
      break;
    case LQP_ABR:
      lame_set_preset(g, kbps(c.abrBitsPerSecond ? c.abrBitsPerSecond : c.bitRate));
      break;
    case LQP_CBR:
      lame_set_VBR(g, vbr_off);
      lame_set_brate(g, int(c.bitRate));
      break;
    default:
      break;
  }
  // A preset may turn the reservoir back on, so this comes after it.
  lame_set_disable_reservoir(g, c.noBitReservoir ? 1 : 0);
  const int q = c.quality & 0xFF;
  // The complement check tells a deliberate value from a zeroed or stray field: 0xFC03 sets
  // quality 3, while 0 fails because its high byte would have to be 0xFF. Being last, it also
  // overrides a preset's quality.
  if ((c.quality >> 8) == (~q & 0xFF) && q <= 9) lame_set_quality(g, q);
}

// LAME's bound for what one call may produce from `frames` frames per channel.
DWORD outputBound(DWORD frames) {
  // One and a quarter bytes per frame, rounded, plus 7200: 1152 frames give 1440 + 7200 = 8640
  // bytes.
  return (frames * 5 + 3) / 4 + 7200;
}

// Bytes of an ID3v2 tag at the start of `fd`, 0 without one.
off_t id3v2Size(int fd) {
  unsigned char h[10];
  if (pread(fd, h, sizeof h, 0) != ssize_t(sizeof h)) return 0;
  if (std::memcmp(h, "ID3", 3) != 0 || ((h[6] | h[7] | h[8] | h[9]) & 0x80)) return 0;
  // The tag size is stored as four 7-bit bytes, which is why a set high bit above means this is no
  // valid tag. Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257.
  const off_t body = (off_t(h[6]) << 21) | (off_t(h[7]) << 14) | (off_t(h[8]) << 7) | h[9];
  // The stored size leaves out the 10-byte header and the 10-byte footer that flag 0x10 announces,
  // so 257 becomes 267, or 277 with a footer.
  return 10 + body + ((h[5] & 0x10) ? 10 : 0);
}

}  // namespace

BE_ERR beInitStream(const BE_CONFIG* config, DWORD* samples, DWORD* bufferSize,
                    HBE_STREAM* stream) {
  if (!config || config->kind != BE_CONFIG_LAME) return BE_ERR_INVALID_FORMAT;
  if (!samples || !bufferSize || !stream || !fieldsInRange(*config))
    return BE_ERR_INVALID_FORMAT_PARAMETERS;

  Registry& r = registry();
  int slot = -1;
  {
    std::lock_guard g(r.lock);
    for (int i = 0; i < BE_MAX_STREAMS && slot < 0; ++i)
      if (!r.slots[size_t(i)]) slot = i;
    if (slot < 0) return BE_ERR_NO_MORE_HANDLES;
    r.slots[size_t(slot)] = new Stream;  // reserved while LAME is set up outside the lock
  }
  Stream* s = r.slots[size_t(slot)];
  // Undoes a failed open. The slot is emptied last, so no other open can take it before LAME's
  // state is gone.
  auto release = [&](BE_ERR code) {
    if (s->lame) lame_close(s->lame);
    delete s;
    std::lock_guard g(r.lock);
    r.slots[size_t(slot)] = nullptr;
    return code;
  };
  s->lame = lame_init();
  if (!s->lame) return release(BE_ERR_NO_MORE_HANDLES);
  apply(s->lame, *config);
  // Must follow every setting; only then are the channel count and frame size read below final.
  if (lame_init_params(s->lame) < 0) return release(BE_ERR_INVALID_FORMAT_PARAMETERS);

  s->channels = lame_get_num_channels(s->lame);
  const DWORD frames = DWORD(lame_get_framesize(s->lame));
  s->blockSamples = frames * DWORD(s->channels);
  s->bufferSize = outputBound(frames);
  DWORD uses;
  {
    std::lock_guard g(r.lock);
    // The count has 24 bits and skips 0 when it wraps. Slot 0 first gives handle 0x101; closing
    // raises the count to 2 and the next open to 3, so the new handle is 0x301 and 0x101 no longer
    // matches.
    uses = (r.uses[size_t(slot)] + 1) & 0xFFFFFF;
    if (uses == 0) uses = 1;  // 0 marks a slot still being set up
    r.uses[size_t(slot)] = uses;
  }
  *samples = s->blockSamples;
  *bufferSize = s->bufferSize;
  *stream = (uses << 8) | DWORD(slot + 1);
  return BE_ERR_SUCCESSFUL;
}

BE_ERR beEncodeChunk(HBE_STREAM stream, DWORD samples, const int16_t* input, BYTE* output,
                     DWORD* outputBytes) {
  Stream* s = find(stream);
  if (!s || s->flushed) return BE_ERR_INVALID_HANDLE;
  if (!outputBytes || (samples && (!input || !output)) || samples % DWORD(s->channels))
    return BE_ERR_INVALID_FORMAT_PARAMETERS;
  // The output bound was worked out for one block, so a larger input could overrun it. Shorter
  // blocks, such as the last one, are fine.
  if (samples > s->blockSamples) return BE_ERR_BUFFER_TOO_SMALL;
  *outputBytes = 0;
  if (!samples) return BE_ERR_SUCCESSFUL;
  const int frames = int(samples / DWORD(s->channels));
  // LAME reads the samples only; its prototypes just lack the const.
  short* pcm = const_cast<short*>(reinterpret_cast<const short*>(input));
  // The interleaved call expects two channels. For mono the one buffer fills both channel
  // parameters.
  const int got =
      s->channels == 2
          ? lame_encode_buffer_interleaved(s->lame, pcm, frames, output, int(s->bufferSize))
          : lame_encode_buffer(s->lame, pcm, pcm, frames, output, int(s->bufferSize));
  // LAME returns -1 when the output does not fit and other negative values for its remaining
  // failures.
  if (got == -1) return BE_ERR_BUFFER_TOO_SMALL;
  if (got < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *outputBytes = DWORD(got);
  return BE_ERR_SUCCESSFUL;
}

BE_ERR beDeinitStream(HBE_STREAM stream, BYTE* output, DWORD* outputBytes) {
  Stream* s = find(stream);
  if (!s || s->flushed) return BE_ERR_INVALID_HANDLE;
  if (!output || !outputBytes) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  const int got = lame_encode_flush(s->lame, output, int(s->bufferSize));
  if (got == -1) return BE_ERR_BUFFER_TOO_SMALL;
  if (got < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  // Set only after a successful flush. The stream stays open so that its VBR header can still be
  // fetched, and beCloseStream is still needed to free it.
  s->flushed = true;
  *outputBytes = DWORD(got);
  return BE_ERR_SUCCESSFUL;
}

BE_ERR beCloseStream(HBE_STREAM stream) {
  const DWORD slot = stream & 0xFF;
  Stream* s = nullptr;
  {
    Registry& r = registry();
    std::lock_guard g(r.lock);
    // Repeats the checks of find so that looking up and emptying the slot happen under one lock;
    // of two simultaneous closes only one gets the pointer.
    if (slot == 0 || slot > BE_MAX_STREAMS || (stream >> 8) == 0 ||
        (stream >> 8) != r.uses[slot - 1])
      return BE_ERR_INVALID_HANDLE;
    s = r.slots[slot - 1];
    if (!s) return BE_ERR_INVALID_HANDLE;
    r.slots[slot - 1] = nullptr;
    ++r.uses[slot - 1];  // the handle dies with the stream
    r.uses[slot - 1] &= 0xFFFFFF;
  }
  // Nothing is flushed here, so audio LAME still holds is lost unless beDeinitStream ran first.
  lame_close(s->lame);
  delete s;
  return BE_ERR_SUCCESSFUL;
}

BE_ERR beVersion(BE_VERSION* version) {
  if (!version) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  *version = BE_VERSION{};
  lame_version_t v{};
  get_lame_version_numerical(&v);
  version->dllMajorVersion = kLayerMajor;
  version->dllMinorVersion = kLayerMinor;
  version->majorVersion = BYTE(v.major);
  version->minorVersion = BYTE(v.minor);
  version->day = kReleaseDay;
  version->month = kReleaseMonth;
  version->year = kReleaseYear;
  // Copies at most 128 characters into a 129-byte field cleared above, so the text stays
  // zero-terminated even when cut.
  std::strncpy(version->homePage, get_lame_url(), BE_MAX_HOMEPAGE);
  version->alphaLevel = BYTE(v.alpha);
  version->betaLevel = BYTE(v.beta);
  version->mmxEnabled = v.features && std::strstr(v.features, "MMX") ? 1 : 0;
  return BE_ERR_SUCCESSFUL;
}

BE_ERR beGetVBRHeader(HBE_STREAM stream, BYTE* output, DWORD* size) {
  Stream* s = find(stream);
  if (!s) return BE_ERR_INVALID_HANDLE;
  if (!size) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  if (!s->flushed) return BE_ERR_INVALID_FORMAT_PARAMETERS;  // the counts are not final yet
  // With no room given, LAME only reports the size of the frame, or 0 when there is none to write.
  const size_t need = lame_get_lametag_frame(s->lame, nullptr, 0);
  if (need > *size || (need && !output)) {
    *size = DWORD(need);
    return BE_ERR_BUFFER_TOO_SMALL;
  }
  *size = need ? DWORD(lame_get_lametag_frame(s->lame, output, need)) : 0;
  return BE_ERR_SUCCESSFUL;
}

BE_ERR beWriteVBRHeader(HBE_STREAM stream, const char* fileName) {
  Stream* s = find(stream);
  if (!s) return BE_ERR_INVALID_HANDLE;
  if (!fileName) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  DWORD size = 0;
  // Asks for the size with no buffer, so BE_ERR_BUFFER_TOO_SMALL is the normal answer when a frame
  // exists. Size 0 leaves the file untouched.
  BE_ERR e = beGetVBRHeader(stream, nullptr, &size);
  if (e != BE_ERR_SUCCESSFUL && e != BE_ERR_BUFFER_TOO_SMALL) return e;
  if (size == 0) return BE_ERR_SUCCESSFUL;
  std::vector<BYTE> frame(size);
  if ((e = beGetVBRHeader(stream, frame.data(), &size)) != BE_ERR_SUCCESSFUL) return e;
  // Opened for reading too, because the ID3v2 header is read first. O_NOFOLLOW makes the open fail
  // if the name is a symbolic link.
  const int fd = open(fileName, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
  struct stat st {};
  // Anything but a regular file gives -1, which fails the check below before a byte is written.
  const off_t at = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? id3v2Size(fd) : -1;
  // The placeholder must be there whole, or this is not the stream's file.
  const bool ok = at >= 0 && at + off_t(size) <= st.st_size &&
                  pwrite(fd, frame.data(), size, at) == ssize_t(size);
  // Closed whether or not the write succeeded, and a failing close counts as failure because a
  // write error may only show up there.
  const bool closed = close(fd) == 0;
  return ok && closed ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_FORMAT_PARAMETERS;
}
