#pragma once
// The vocal remover on the playing song: both channels become half the difference of right
// and left, so a lead voice mixed equally into both cancels. Switched by the hidden Chkrem
// box (ticked by an audio song's settings, re-applied at play while it stays ticked).
#include <QString>

class QObject;

#include "platform/audio/quorvel_audio.h"

namespace quorvel {

struct AppContext;
class VoiceEffects;

inline const QString kOnlyStereo = QStringLiteral("Only Stereo ");

// The processing function on PlayChannel: changes the float stereo block in place, keeps no
// state and allocates nothing (it runs on the audio library's mixing thread).
void VocalRemoverProc(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);

class VocalRemoverPanel {
 public:
  // `equaliser` is the voice equaliser the remover switches to its other state.
  VocalRemoverPanel(AppContext& ctx, VoiceEffects& equaliser);
  VocalRemoverPanel(const VocalRemoverPanel&) = delete;
  VocalRemoverPanel& operator=(const VocalRemoverPanel&) = delete;

  // The connections last as long as `guard` lives.
  void connectSignals(QObject* guard);

  // Chkrem's value changed (by the person or by code).
  void Chkrem_Click();
  // Switches the remover off: the box unticked, the function and its volume effect removed.
  void RemDefault();
  // At play with the box ticked: the remover on the new PlayChannel. Nothing when the
  // settings already ticked it on this very channel, since a second pass would leave
  // only silence and toggle the equaliser back.
  void applyAtPlay();

 private:
  AppContext& ctx_;
  VoiceEffects& equaliser_;
  HSTREAM tickedOn_ = 0;  // the PlayChannel the ticked box was last applied to
};

}  // namespace quorvel
