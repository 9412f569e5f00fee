/*
 * Collects the recorded voice in a growing memory image of a WAV file while a second thread copies
 * the same blocks to disk. The device's callback runs takeBlock, which appends to the image and
 * then queues the block in the journal's ring; the writer thread empties the ring into the file.
 * StopVoiceRec stops the device first, then the journal, and only then completes the image's
 * header. WriteVoiceFile comes after that, because it replaces the journal's file, which has the
 * same name.
 */
#include "record/voice_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/output_file.h"

namespace quorvel::record {
namespace {

// About 24 s of voice: the writer can be held up that long before the copy has a gap.
constexpr size_t kRingBytes = size_t(1) << 22;
constexpr uint64_t kPatchEvery = 176400;  // header sizes brought up to date every second
// The most a capture holds, header included: a signed 32-bit length, in whole frames.
constexpr int64_t kMaxImage =
    kWavHeaderBytes + (int64_t(std::numeric_limits<int32_t>::max()) - kWavHeaderBytes) / 4 * 4;

QString errnoText(int e) {
  return QString::fromLocal8Bit(std::strerror(e));
}

// `done` gets what reached the file, also when the write then fails.
bool writeAll(int fd, const uint8_t* p, size_t n, int* err, uint64_t* done = nullptr) {
  // A write may take only part of the bytes, so the loop goes on from where it stopped, and a call
  // interrupted by a signal is repeated.
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    if (done) *done += uint64_t(w);
    p += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

// ---- CaptureJournal --------------------------------------------------------------------

CaptureJournal::CaptureJournal() = default;

CaptureJournal::~CaptureJournal() {
  close();
}

bool CaptureJournal::open(const QString& path, const uint8_t* header, int bytes) {
  // An earlier writer thread must have ended before the counters and the ring it uses are reset.
  close();
  if (ring_.size() != kRingBytes) ring_.assign(kRingBytes, 0);
  head_ = 0;
  tail_ = 0;
  overflow_ = false;
  dataBytes_ = 0;
  patchedAt_ = 0;
  path_ = path;
  {
    std::lock_guard lk(faultLock_);
    fault_.clear();
  }
  const QByteArray name = QFile::encodeName(path);
  fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    setFault(QStringLiteral("cannot create %1: %2").arg(path, errnoText(errno)));
    return false;
  }
  int err = 0;
  if (!writeAll(fd_, header, size_t(bytes), &err)) {
    setFault(QStringLiteral("cannot write %1: %2").arg(path, errnoText(err)));
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // Set before the thread starts, or its loop could see false and end at once.
  run_ = true;
  writer_ = std::thread([this] { writerLoop(); });
  return true;
}

// One thread pushes and one drains. head_ and tail_ count bytes since the open and are never
// wrapped, so head_ - tail_ is what is queued and the remainder by the ring size is the place in
// the ring.
void CaptureJournal::push(const void* data, uint32_t length) {
  if (fd_ < 0 || overflow_.load(std::memory_order_relaxed)) return;
  const uint64_t h = head_.load(std::memory_order_relaxed);
  const uint64_t t = tail_.load(std::memory_order_acquire);
  if (h - t + length > ring_.size()) {
    // Once set, this drops all later blocks too, so the copy ends at the gap instead of joining
    // sound from either side of it.
    overflow_.store(true, std::memory_order_release);
    return;
  }
  const auto* p = static_cast<const uint8_t*>(data);
  const size_t at = size_t(h % ring_.size());
  // With 4 bytes left before the ring's end, a block of 10 puts 4 there and 6 at the front.
  const size_t first = std::min<size_t>(length, ring_.size() - at);
  std::memcpy(ring_.data() + at, p, first);
  std::memcpy(ring_.data(), p + first, length - first);
  // Published after the copying, so the writer never sees a count that covers bytes not yet in
  // place.
  head_.store(h + length, std::memory_order_release);
}

bool CaptureJournal::drain() {
  const uint64_t h = head_.load(std::memory_order_acquire);
  uint64_t t = tail_.load(std::memory_order_relaxed);
  int err = 0;
  while (t < h) {
    const size_t at = size_t(t % ring_.size());
    const size_t n = size_t(std::min<uint64_t>(h - t, ring_.size() - at));
    if (!writeAll(fd_, ring_.data() + at, n, &err, &dataBytes_)) {
      setFault(QStringLiteral("cannot write %1: %2").arg(path_, errnoText(err)));
      return false;
    }
    t += n;
    // The space is given back only after the write, so the recording thread cannot overwrite bytes
    // still being written.
    tail_.store(t, std::memory_order_release);
  }
  if (dataBytes_ - patchedAt_ >= kPatchEvery && !patchSizes()) return false;
  return true;
}

bool CaptureJournal::patchSizes() {
  // Whole frames only: a block cut short by a failed write ends the data before it.
  const uint64_t data = dataBytes_ / 4 * 4;
  const auto hdr = pcmWavHeader(kVoiceFormat, uint32_t(data + 36), uint32_t(data));
  // pwrite leaves the file position alone, so the next block is still appended at the end.
  if (::pwrite(fd_, &hdr[4], 4, 4) != 4 || ::pwrite(fd_, &hdr[40], 4, 40) != 4) {
    setFault(QStringLiteral("cannot write %1: %2").arg(path_, errnoText(errno)));
    return false;
  }
  patchedAt_ = dataBytes_;
  return true;
}

void CaptureJournal::writerLoop() {
  while (run_.load()) {
    // After a failed write the thread ends; pushes then go on until the ring is full and the
    // overflow mark stops them.
    if (!drain()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void CaptureJournal::close() {
  if (fd_ < 0) return;
  run_ = false;
  // The join comes before the last drain, so two threads never drain at once and the blocks queued
  // after the writer's final pass still get out.
  if (writer_.joinable()) writer_.join();
  // Skipped after a fault: part of the failed piece may be in the file while tail_ still points to
  // its start, so draining again would write those bytes twice.
  if (fault().isEmpty()) drain();
  // Also after a failed write: the file then holds a readable start of the take.
  patchSizes();
  if (overflow_.load() && fault().isEmpty())
    setFault(QStringLiteral("%1 lacks blocks: the disk did not keep up").arg(path_));
  ::close(fd_);
  fd_ = -1;
}

QString CaptureJournal::fault() const {
  std::lock_guard lk(faultLock_);
  return fault_;
}

void CaptureJournal::setFault(const QString& why) {
  std::lock_guard lk(faultLock_);
  // The first fault is kept, as later ones may only follow from it.
  if (fault_.isEmpty()) fault_ = why;
}

// ---- VoiceCapture ----------------------------------------------------------------------

VoiceCapture::VoiceCapture(CaptureImage& image)
    : s_(image), maxLength_(kMaxImage), grow_(&std::realloc) {}

VoiceCapture::~VoiceCapture() {
  // The device stops before the journal closes, because its callback pushes into the journal.
  if (handle_) BASS_ChannelStop(handle_);
  journal_.close();
}

QString VoiceCapture::voicePath() const {
  return QDir(folder_).filePath(kVoiceFileName);
}

bool VoiceCapture::beginImage() {
  s_.releaseRecBuffer();
  const int32_t step = s_.RecStep > 0 ? s_.RecStep : kRecStep;
  // Taken with malloc because takeBlock grows it with realloc.
  auto* image = static_cast<uint8_t*>(std::malloc(size_t(step)));
  if (!image) return false;
  const auto h = pcmWavHeader(kVoiceFormat, 0, 0);
  std::memcpy(image, h.data(), h.size());
  s_.RecLength = kWavHeaderBytes;
  s_.RecBuffer = image;
  ended_ = Ended::No;
  // The result is not looked at: without a disk copy the capture still runs in memory, and
  // journalFault tells why.
  if (!folder_.isEmpty()) journal_.open(voicePath(), image, kWavHeaderBytes);
  return true;
}

bool VoiceCapture::StartVoiceRec() {
  if (!beginImage()) return false;
  handle_ = BASS_RecordStart(44100, 2, 0, &VoiceCapture::VoiceRecProc, this);
  s_.RecChannel = handle_;
  if (!handle_) {
    journal_.close();
    s_.releaseRecBuffer();
    return false;
  }
  return true;
}

BOOL VoiceCapture::VoiceRecProc(HRECORD, const void* buffer, DWORD length, void* user) {
  return static_cast<VoiceCapture*>(user)->takeBlock(buffer, length) ? TRUE : FALSE;
}

bool VoiceCapture::takeBlock(const void* buffer, uint32_t length) {
  uint8_t* image = s_.RecBuffer.load(std::memory_order_relaxed);
  if (!image) return false;
  const int32_t len0 = s_.RecLength.load(std::memory_order_relaxed);
  const int32_t step = s_.RecStep > 0 ? s_.RecStep : kRecStep;
  uint32_t take = length;
  bool atLimit = false;
  if (int64_t(len0) + take > maxLength_) {
    // Only whole frames are kept at the limit: with 10 bytes of room, 8 are taken.
    take = uint32_t(std::max<int64_t>(0, maxLength_ - len0) / 4 * 4);
    atLimit = true;
  }
  // At length 194084 with a step of 200000, a block of 17640 would reach 211724, so the image
  // grows to 411724 bytes. At length 44 the same block fits and nothing is allocated.
  if (take > 0 && needsGrowth(len0, step, take)) {
    const int64_t want = std::min<int64_t>(grownSize(len0, step, take), maxLength_ + step);
    auto* grown = static_cast<uint8_t*>(grow_(image, size_t(want)));
    // A failed realloc leaves the old memory valid, and pointer and length are untouched, so
    // everything before this block is kept.
    if (!grown) {
      ended_ = Ended::OutOfMemory;
      s_.RecChannel = 0;
      return false;
    }
    image = grown;
    // realloc may have moved the image, so the new pointer must be stored even if the capture ends
    // with this block.
    s_.RecBuffer.store(image, std::memory_order_release);
  }
  std::memcpy(image + len0, buffer, take);
  // Raised only after the copy, so a reader of the length finds all the bytes it covers.
  s_.RecLength.store(len0 + int32_t(take), std::memory_order_release);
  journal_.push(buffer, take);
  if (atLimit) {
    ended_ = Ended::SizeLimit;
    s_.RecChannel = 0;
    return false;
  }
  return true;
}

void VoiceCapture::StopVoiceRec() {
  // Also when the procedure ended the capture itself: Stop waits for it to return.
  if (handle_) BASS_ChannelStop(handle_);
  s_.RecChannel = 0;
  journal_.close();
  if (uint8_t* image = s_.RecBuffer.load()) {
    const int32_t len = s_.RecLength.load();
    // The RIFF size leaves out the first 8 bytes of the file and the data size leaves out the
    // whole header.
    setWavSizes(image, uint32_t(len - 8), uint32_t(len - kWavHeaderBytes));
  }
}

double VoiceCapture::startTime() const {
  return handle_ ? BASS_RecordGetStartTime(handle_) : 0.0;
}

bool VoiceCapture::WriteVoiceFile(int64_t shiftFrames, QString* error) {
  const uint8_t* image = s_.RecBuffer.load();
  if (!image) return true;
  const int64_t data = int64_t(s_.RecLength.load()) - kWavHeaderBytes;
  int64_t skip = 0, pad = 0;
  // A shift of 441 frames skips 1764 bytes, which is 10 ms; -441 puts as many zero bytes in front.
  // A shift beyond the end leaves a WAV with no audio.
  if (shiftFrames > 0) skip = std::min<int64_t>(shiftFrames * kVoiceFrameBytes, data);
  if (shiftFrames < 0) pad = -shiftFrames * kVoiceFrameBytes;
  const int64_t outData = std::min<int64_t>(data - skip + pad, 0xFFFFFFFFll - 36) / 4 * 4;
  // Keeps outData - pad from going negative when the size cap cuts into the silence itself.
  pad = std::min(pad, outData);
  const auto h = pcmWavHeader(kVoiceFormat, uint32_t(outData + 36), uint32_t(outData));
  QDir().mkpath(folder_);
  OutputFile out(voicePath());
  QString why;
  bool ok = out.open(&why) && out.write(h.data(), h.size(), &why);
  // One shared block of zeros is written repeatedly, so a long silence needs no memory of its own
  // length.
  static const std::vector<uint8_t> zeros(65536, 0);
  for (int64_t left = pad; ok && left > 0;) {
    const int64_t n = std::min<int64_t>(left, int64_t(zeros.size()));
    ok = out.write(zeros.data(), n, &why);
    left -= n;
  }
  if (ok) ok = out.write(image + kWavHeaderBytes + skip, outData - pad, &why);
  if (ok) ok = out.commit(&why);
  if (!ok) {
    // The journal's copy, if one was made, stays under this name.
    out.discard();
    if (error) *error = why;
  }
  return ok;
}

}  // namespace quorvel::record
