#pragma once
// Tempo detection of an audio song: the beats per minute of a stretch of the file, found
// on a worker thread so the window stays responsive, and shown in lblBPM when it is back.
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/quorvel_audio.h"

class QObject;

namespace quorvel {

struct AppContext;

class TempoDetection {
 public:
  explicit TempoDetection(AppContext& ctx);
  ~TempoDetection();  // waits for the detections still running
  TempoDetection(const TempoDetection&) = delete;
  TempoDetection& operator=(const TempoDetection&) = delete;

  // Detects the tempo of SongPath between startSec and endSec. With newFile a fresh
  // decoding channel of the file is made; otherwise BpmChannel is used again. Returns at
  // once; the result reaches lblBPM ("Bpm: " and the tempo times the rate ratio of
  // PlayChannel) through the window's event loop.
  void BpmDetect(bool newFile, double startSec, double endSec);

  // The periodic tempo display is not offered: the box only frees one on PlayChannel.
  void chkBPMCallback_Click();

  // Results of detections started before this call are dropped (stop, end of song, load).
  void cancel();

  // The last tempo a detection reported (0 until one succeeds).
  float BpmValue() const { return bpmValue_; }
  // Detections started and not yet handled on the window's thread.
  int pending() const { return pending_; }

 private:
  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void reapFinished();
  void deliver(uint64_t generation, float bpm);

  AppContext& ctx_;
  std::unique_ptr<QObject> receiver_;  // results are queued to it; gone after the destructor
  std::vector<Job> jobs_;
  uint64_t generation_ = 0;
  std::atomic<DWORD> bpmChannel_{0};
  float bpmValue_ = 0.0f;
  int pending_ = 0;
};

}  // namespace quorvel
