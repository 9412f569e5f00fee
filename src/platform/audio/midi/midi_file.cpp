/*
 * Turns the file arguments of the MIDI calls into bytes in memory, and song marks into the records
 * callers receive. Bytes come from a copy of the caller's memory or from a part of a regular file,
 * with the same size limit checked before either is copied. After an error the output is empty.
 */
#include "platform/audio/midi/midi_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "common/input_file.h"

namespace quorvel::audio::midi {

std::string pathFromApi(const void* file, DWORD flags) {
  if (!(flags & BASS_UNICODE)) return static_cast<const char*>(file);
  // Wide names carry bytes that are not UTF-8 as escapes; they go back to those bytes.
  return localFileNameFromWide(static_cast<const wchar_t*>(file));
}

int loadMidiBytes(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags,
                  std::vector<uint8_t>& out) {
  out.clear();
  if (!file) return BASS_ERROR_ILLPARAM;
  if (mem) {
    if (length == 0) return BASS_ERROR_ILLPARAM;
    if (length > kMaxMidiFileBytes) return BASS_ERROR_FILEFORM;
    const uint8_t* p = static_cast<const uint8_t*>(file) + offset;
    out.assign(p, p + length);
    return BASS_OK;
  }
  // A FIFO would keep the open waiting for a writer, a device would never end.
  const int fd = openRegularDescriptor(pathFromApi(file, flags).c_str());
  std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
  if (!f) {
    // Until fdopen succeeds the descriptor has no other owner; afterwards fclose closes it.
    if (fd >= 0) ::close(fd);
    return BASS_ERROR_FILEOPEN;
  }
  int err = BASS_OK;
  if (std::fseek(f, 0, SEEK_END) != 0) err = BASS_ERROR_FILEOPEN;
  long size = err ? -1 : std::ftell(f);
  if (size < 0) err = BASS_ERROR_FILEOPEN;
  if (!err) {
    // Length 0 means up to the end, and a longer one is cut. For a 1000-byte file and offset 200,
    // both 0 and 5000 read 800 bytes. An offset past the end gives an empty result without an
    // error.
    QWORD avail = QWORD(size) > offset ? QWORD(size) - offset : 0;
    QWORD n = length ? std::min(length, avail) : avail;
    if (n > kMaxMidiFileBytes) {
      err = BASS_ERROR_FILEFORM;
    } else {
      out.resize(size_t(n));
      if (std::fseek(f, long(offset), SEEK_SET) != 0 ||
          (n && std::fread(out.data(), 1, size_t(n), f) != size_t(n)))
        err = BASS_ERROR_FILEOPEN;
    }
  }
  std::fclose(f);
  if (err) out.clear();
  return err;
}

void markRecord(const Mark& m, bool ticks, DWORD bytesPerFrame, BASS_MIDI_MARK& out) {
  out.track = m.track;
  out.pos = ticks ? DWORD(m.tick) : DWORD(uint64_t(m.frame) * bytesPerFrame);
  // The text is not copied: the pointer holds only as long as the mark does.
  out.text = m.text.c_str();
}

}  // namespace quorvel::audio::midi
