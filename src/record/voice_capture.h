#pragma once
// The voice capture (modRecTest): the recording input into memory as the image of a
// 16-bit stereo 44.1 kHz WAV file, a copy written through to disk as the blocks arrive,
// and vocaltrack.wav written from the image when the capture ends.
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "record/capture_image.h"
#include "record/wav_header.h"

namespace quorvel::record {

inline const QString kVoiceFileName = QStringLiteral("vocaltrack.wav");
inline constexpr int32_t kRecStep = 200000;
inline constexpr int kVoiceFrameBytes = 4;
inline constexpr PcmFormat kVoiceFormat{2, 44100, 16};

// Where the image grows: when the block would reach the next step, to the image's length,
// the block and one step more. The image then always reaches the next step above its
// length, so no block is written past its end.
inline bool needsGrowth(int32_t recLength, int32_t recStep, uint32_t length) {
  return int64_t(recLength % recStep) + int64_t(length) >= recStep;
}
inline int64_t grownSize(int32_t recLength, int32_t recStep, uint32_t length) {
  return int64_t(recLength) + int64_t(length) + recStep;
}

// The disk copy of a running capture: blocks go into a ring the recording thread fills
// without allocating or waiting, and a writer thread appends them to the file, bringing
// the header's sizes up to date about once a second. A crash leaves a readable WAV that
// lacks at most what the writer had not reached.
class CaptureJournal {
 public:
  CaptureJournal();
  ~CaptureJournal();
  CaptureJournal(const CaptureJournal&) = delete;
  CaptureJournal& operator=(const CaptureJournal&) = delete;

  // Creates (or truncates) `path` with the image's first `header` bytes.
  bool open(const QString& path, const uint8_t* header, int bytes);
  // Recording thread: queues a block. When the writer has fallen a whole ring behind,
  // the copy is marked incomplete (the image in memory still has everything).
  void push(const void* data, uint32_t length);
  // Writes what is queued, the final sizes, and closes.
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // Empty while every block has reached the file.
  QString fault() const;

 private:
  void writerLoop();
  bool drain();
  bool patchSizes();
  void setFault(const QString& why);

  std::vector<uint8_t> ring_;
  std::atomic<uint64_t> head_{0}, tail_{0};
  std::atomic<bool> overflow_{false};
  std::atomic<bool> run_{false};
  std::thread writer_;
  int fd_ = -1;
  uint64_t dataBytes_ = 0, patchedAt_ = 0;
  QString path_;
  mutable std::mutex faultLock_;
  QString fault_;
};

class VoiceCapture {
 public:
  explicit VoiceCapture(CaptureImage& image);
  ~VoiceCapture();
  VoiceCapture(const VoiceCapture&) = delete;
  VoiceCapture& operator=(const VoiceCapture&) = delete;

  // The work folder vocaltrack.wav is written in (TKKK).
  void setFolder(const QString& folder) { folder_ = folder; }
  QString voicePath() const;

  // Frees an earlier image, makes a new one with its header (sizes 0), opens the disk copy
  // and starts the capture from the selected input. False when the device refused: the
  // image is freed again and nothing is reported (as before any capture).
  bool StartVoiceRec();
  // The image and its disk copy without a device: for a capture fed by takeBlock.
  bool beginImage();
  // The recording procedure: the image grows by the step rule, the block is copied, and
  // the disk copy gets it. False ends the capture: the image could not grow, or it would
  // pass the largest size a capture holds (what fits is kept).
  static BOOL VoiceRecProc(HRECORD handle, const void* buffer, DWORD length, void* user);
  bool takeBlock(const void* buffer, uint32_t length);
  // Stops the capture, waits for a block under way, and writes both sizes into the image.
  void StopVoiceRec();
  // Writes vocaltrack.wav from the image, the safe way (an old file stays when this fails).
  // `shiftFrames` > 0 drops that many leading frames, < 0 puts that much silence in front.
  // Nothing to write (no image) is a success. False with the reason; the image is kept.
  bool WriteVoiceFile(int64_t shiftFrames = 0, QString* error = nullptr);

  // Why the capture ended by itself, for the window to say once it has stopped.
  enum class Ended { No, SizeLimit, OutOfMemory };
  Ended endedBy() const { return ended_.load(); }
  // The disk copy's fault (the disk full …), empty when it has every block.
  QString journalFault() const { return journal_.fault(); }
  // The moment the first captured frame reached the input (the audio layer's clock), 0
  // before it has.
  double startTime() const;

  // For tests: the largest image (default: the most a signed 32-bit length counts, in whole
  // frames) and the reallocation used to grow it.
  void setMaxLength(int64_t bytes) { maxLength_ = bytes; }
  using GrowFn = void* (*)(void*, size_t);
  void setGrow(GrowFn grow) { grow_ = grow; }

 private:
  CaptureImage& s_;
  QString folder_;
  HRECORD handle_ = 0;  // kept after the procedure ends the capture, to wait for it
  CaptureJournal journal_;
  std::atomic<Ended> ended_{Ended::No};
  int64_t maxLength_;
  GrowFn grow_;
};

}  // namespace quorvel::record
