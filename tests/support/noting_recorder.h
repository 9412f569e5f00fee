#pragma once
// The recorder of a transport test: it notes what the transport asks of it.
#include <QString>

#include "window/context/player_state.h"
#include "window/context/subsystems.h"

namespace quorvel::testing {

// A recorder that notes the calls; `cancelAtCountIn` stands for the singer cancelling.
struct NotingRecorder final : Recorder {
  explicit NotingRecorder(PlayerState& s, bool cancel = false, bool finishes = false)
      : state(s), cancelAtCountIn(cancel), finishEndsTheClick(finishes) {}
  void createEncoder() override {}
  void Encode_Wave() override {
    ++countIns;
    if (cancelAtCountIn) state.RecordArmed = false;
  }
  bool FinishRecording(const QString& title) override {
    finishedWith = title;
    return finishEndsTheClick;
  }
  PlayerState& state;
  bool cancelAtCountIn, finishEndsTheClick;
  int countIns = 0;
  QString finishedWith;
};

}  // namespace quorvel::testing
