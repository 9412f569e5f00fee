// cWavReader: any bytes as a WAV file either open, delivering exactly the frames the data
// chunk holds in blocks no larger than the buffer, or are refused with a reader error.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "record/encoder_error.h"
#include "record/wav_reader.h"

namespace {

char g_scratch[] = "/tmp/fuzz_wav_reader_XXXXXX";

void removeScratch() {
  unlink(g_scratch);
}

// One file for every input: the reader opens files by name.
const std::string& scratchFile() {
  static const std::string path = [] {
    const int fd = mkstemp(g_scratch);
    if (fd < 0) std::abort();
    close(fd);
    std::atexit(removeScratch);
    return std::string(g_scratch);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using quorvel::record::cWavReader;
  using quorvel::record::EncodeError;
  const std::string& path = scratchFile();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();

  cWavReader r;
  r.setReadBufferSize(1 + long(size % 97));
  try {
    if (!r.OpenFile(QString::fromStdString(path))) std::abort();
  } catch (const EncodeError& e) {
    if (e.Number < 29671 || e.Number > 29677) std::abort();
    return 0;
  }
  if (r.Format().channels != 2 || r.Format().bitsPerSample != 16) std::abort();
  if (int64_t(r.AudioLength()) * 4 > int64_t(size)) std::abort();
  long frames = 0;
  for (bool more = true; more;) {
    more = r.Read();
    if (r.ReadSize() > r.ReadBufferSize()) std::abort();
    frames += r.ReadSize();
  }
  if (frames != r.AudioLength()) std::abort();
  try {
    r.SeekAbsolute(r.AudioLength() / 2);
    r.SeekRelative(-r.AudioLength() / 2);
    if (r.BufferStartPosition() != 0) std::abort();
    r.SeekRelative(r.AudioLength() + 1);
    std::abort();  // past the end must be refused
  } catch (const EncodeError& e) {
    if (e.Number != 29678) std::abort();
  }
  return 0;
}
