#include "record/wav_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "common/input_file.h"
#include "record/encoder_error.h"

namespace quorvel::record {
namespace {

const QString kSource = QStringLiteral("cWavePlayer");

[[noreturn]] void raise(long code, const char* text) {
  throw EncodeError(kReaderErrorBase + code, kSource, QString::fromLatin1(text));
}

uint16_t le16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads up to `n` bytes at `at`; the count read, -1 on an error.
int64_t readAt(int fd, void* out, int64_t n, int64_t at) {
  int64_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd, static_cast<char*>(out) + done, size_t(n - done), at + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

struct Chunk {
  int64_t body = 0;  // offset of the chunk's data
  uint32_t size = 0;
};

// Looks for chunk `id` from `from` to the end of the file. The RIFF size is not trusted:
// writers that stream leave it 0 or too large.
bool findChunk(int fd, int64_t fileSize, int64_t& from, const char* id, Chunk& found) {
  while (from + 8 <= fileSize) {
    uint8_t h[8];
    if (readAt(fd, h, 8, from) != 8) return false;
    const uint32_t size = le32(h + 4);
    if (std::memcmp(h, id, 4) == 0) {
      found = {from + 8, size};
      return true;
    }
    from += 8 + int64_t(size) + (size & 1);  // chunks start on even offsets
  }
  return false;
}

bool isPcm(const uint8_t* fmt, uint16_t tag, int64_t fmtBytes) {
  constexpr uint16_t kPcm = 1, kExtensible = 0xFFFE;
  if (tag == kPcm) return true;
  // The sub-format's first two bytes name the coding: 1 for PCM.
  return tag == kExtensible && fmtBytes >= 26 && le16(fmt + 24) == kPcm;
}

}  // namespace

cWavReader::~cWavReader() {
  CloseFile();
}

void cWavReader::setFilename(const QString& name) {
  if (OpenFile(name)) filename_ = name;
}

bool cWavReader::OpenFile(const QString& name) {
  CloseFile();
  if (name.isEmpty()) return false;
  const int fd = openRegularDescriptor(localFileName(name).constData());
  if (fd < 0) raise(2, "Unable to open file.");
  auto fail = [fd](long code, const char* text) {
    close(fd);
    raise(code, text);
  };
  struct stat st {};
  if (fstat(fd, &st) != 0) fail(2, "Unable to open file.");
  const int64_t fileSize = st.st_size;

  uint8_t riff[12];
  if (readAt(fd, riff, 12, 0) != 12 || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    fail(3, "Not a Wave file.");

  int64_t at = 12;
  Chunk fmt;
  if (!findChunk(fd, fileSize, at, "fmt ", fmt)) fail(4, "Unable to retrieve format chunk");
  uint8_t scratch[50] = {};
  const int64_t want = std::min<int64_t>(fmt.size, sizeof scratch);
  if (readAt(fd, scratch, want, fmt.body) != want) fail(5, "Error reading format");
  format_.formatTag = le16(scratch);
  format_.channels = le16(scratch + 2);
  format_.samplesPerSec = le32(scratch + 4);
  format_.avgBytesPerSec = le32(scratch + 8);
  format_.blockAlign = le16(scratch + 12);
  format_.bitsPerSample = le16(scratch + 14);
  format_.extraSize = le16(scratch + 16);
  // Compressed or float data cannot be passed on as 16-bit samples either, so it is refused
  // with the same words.
  if (format_.bitsPerSample != 16 || format_.channels != 2 ||
      !isPcm(scratch, format_.formatTag, want)) {
    format_ = {};
    fail(1, "Only stereo 16 bit wave files supported.");
  }

  at = fmt.body + int64_t(fmt.size) + (fmt.size & 1);
  Chunk data;
  if (!findChunk(fd, fileSize, at, "data", data)) {
    format_ = {};
    fail(6, "No Wave File Open");
  }
  dataStart_ = data.body;
  dataLength_ = std::min<int64_t>(data.size, std::max<int64_t>(0, fileSize - data.body));

  buffer_.reset(bufferBytes_ > 0 ? new (std::nothrow) uint8_t[size_t(bufferBytes_)]() : nullptr);
  if (!buffer_) {
    format_ = {};
    dataStart_ = dataLength_ = 0;
    fail(7, "Insufficient memory");
  }
  fd_ = fd;
  pos_ = dataStart_;
  return true;
}

void cWavReader::CloseFile() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_.reset();
  dataStart_ = dataLength_ = 0;
  lastRead_ = 0;
  pos_ = 0;
}

bool cWavReader::Read() {
  if (fd_ < 0) raise(6, "No Wave File Open");
  const int64_t remaining = dataStart_ + dataLength_ - pos_;
  const bool full = remaining > bufferBytes_;
  const int64_t want = full ? bufferBytes_ : std::max<int64_t>(0, remaining);
  const int64_t got = readAt(fd_, buffer_.get(), want, pos_);
  // A file cut short while it is read ends the data where it ends.
  lastRead_ = std::max<int64_t>(0, got);
  pos_ += lastRead_;
  return full && got == want;
}

void cWavReader::setReadBufferSize(long frames) {
  if (fd_ >= 0) raise(9, "Cannot change buffer size whilst a file is open.");
  bufferBytes_ = int64_t(frames) * 4;
}

void cWavReader::seekTo(int64_t dataOffset) {
  if (fd_ < 0) raise(6, "No Wave File Open");
  if (dataOffset < 0 || dataOffset > dataLength_) raise(8, "Position out of range");
  pos_ = dataStart_ + dataOffset;
}

void cWavReader::SeekAbsolute(long frame) {
  seekTo(int64_t(frame) * 4);
}

void cWavReader::SeekRelative(long frames) {
  seekTo(pos_ - dataStart_ + int64_t(frames) * 4);
}

}  // namespace quorvel::record
