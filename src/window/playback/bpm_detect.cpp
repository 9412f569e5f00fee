/*
 * Finds a song's tempo on worker threads and brings each result back to the window's thread.
 * BpmDetect stamps a job with the current generation and starts it; the worker decodes, then
 * queues deliver on receiver_. A cancel in between moves the generation on, and deliver drops the
 * late result. The workers share only bpmChannel_ and their done flags with the window, both
 * atomic; the job list and counters belong to the window's thread.
 */
#include "window/playback/bpm_detect.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <cmath>

#include "common/input_file.h"
#include "platform/ui/label.h"
#include "platform/ui/translation.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

namespace {
constexpr DWORD kBpmBackground = 1;
constexpr DWORD kBpmMult2 = 2;  // a tempo found too low is doubled
constexpr DWORD kBpmFlags = BASS_FX_FREESOURCE | kBpmMult2 | kBpmBackground;
constexpr DWORD kMusicPrescan = 0x20000;

void noProgress(DWORD, float, void*) {}
}  // namespace

TempoDetection::TempoDetection(AppContext& ctx)
    : ctx_(ctx), receiver_(std::make_unique<QObject>()) {}

// Blocks until every worker has finished. The receiver must outlive the joins, since workers post
// to it through a raw pointer.
TempoDetection::~TempoDetection() {
  for (Job& j : jobs_)
    if (j.thread.joinable()) j.thread.join();
  // Results queued by the last workers die with their receiver.
  receiver_.reset();
}

// Joins only workers that have raised their flag, so the window hardly waits. The join must
// precede the erase: destroying a joinable std::thread terminates the program.
void TempoDetection::reapFinished() {
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (it->done->load()) {
      it->thread.join();
      it = jobs_.erase(it);
    } else {
      ++it;
    }
  }
}

void TempoDetection::BpmDetect(bool newFile, double startSec, double endSec) {
  reapFinished();
  // Path, channel and generation are copied here, so the worker never reads the player state while
  // the window changes it.
  const QByteArray path = localFileName(ctx_.state.SongPath);
  const DWORD reuse = newFile ? 0 : bpmChannel_.load();
  const uint64_t generation = generation_;
  auto done = std::make_shared<std::atomic<bool>>(false);
  QObject* receiver = receiver_.get();
  ++pending_;
  std::thread worker([this, path, newFile, reuse, startSec, endSec, generation, done, receiver] {
    DWORD chan = reuse;
    if (newFile) {
      chan = BASS_StreamCreateFile(FALSE, path.constData(), 0, 0, BASS_STREAM_DECODE);
      if (!chan)
        chan = BASS_MusicLoad(FALSE, path.constData(), 0, 0, BASS_STREAM_DECODE | kMusicPrescan, 0);
      bpmChannel_ = chan;
    }
    float bpm = 0.0f;
    if (chan)
      bpm = BASS_FX_BPM_DecodeGet(chan, startSec, endSec, 0, kBpmFlags, noProgress, nullptr);
    QMetaObject::invokeMethod(
        receiver, [this, generation, bpm] { deliver(generation, bpm); }, Qt::QueuedConnection);
    // Raised as the worker's last step, which keeps the join in reapFinished short.
    done->store(true);
  });
  jobs_.push_back({std::move(worker), std::move(done)});
}

// The count drops before the generation test, so discarded results count as handled too. A tempo
// of 0 is stored but leaves the label as it was. Otherwise the label shows the tempo at the
// current speed, rounded down: 121.5 at a ratio of 1.25 is 151.875, shown as 151.
void TempoDetection::deliver(uint64_t generation, float bpm) {
  --pending_;
  if (generation != generation_) return;  // the song it was for is gone
  bpmValue_ = bpm;
  if (bpm == 0.0f) return;
  const float ratio = BASS_FX_TempoGetRateRatio(ctx_.state.PlayChannel);
  if (Controls* c = ctx_.controls; c && c->lblBPM)
    c->lblBPM->setText(ui::tr("Bpm: ") +
                       QString::number(static_cast<long long>(std::floor(bpm * ratio))));
}

void TempoDetection::chkBPMCallback_Click() {
  BASS_FX_BPM_Free(ctx_.state.PlayChannel);
}

// Stops no worker: a running detection finishes, and only its result is ignored.
void TempoDetection::cancel() {
  ++generation_;
}

}  // namespace quorvel
