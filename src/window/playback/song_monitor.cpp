/*
 * Polls the playing song at each tick of tmrMidiTest and brings the window into line with it.
 * Position and tempo go to the slider and label, then a raised StreamEnded is passed to the
 * transport of the song's kind, and the end listener is told last. Packages take their position
 * from a clock track and return before the master volume is applied.
 */
#include "window/playback/song_monitor.h"

#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "midi/midi_adjust.h"
#include "package/package_clock.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "platform/ui/translation.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"
#include "window/context/master_volume.h"

namespace quorvel {

namespace {

constexpr double kTicksPerSliderUnit = 120;

}  // namespace

SongMonitor::SongMonitor(AppContext& ctx) : ctx_(ctx) {}

void SongMonitor::connectSignals() {
  if (Controls* c = ctx_.controls; c && c->tmrMidiTest)
    QObject::connect(c->tmrMidiTest, &QTimer::timeout, this, [this] { tmrMidiTest_Timer(); });
}

void SongMonitor::tmrMidiTest_Timer() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (!c) return;
  const HSTREAM ch = s.PlayChannel;
  const bool midiSong = !s.SongPath.isEmpty() && songKind(s.SongPath) == SongKind::Midi;
  if (ch != 0) {
    if (!midiSong) {
      const QWORD pos = BASS_ChannelGetPosition(ch, BASS_POS_BYTE);
      if (pos != ~QWORD{0} && c->Sldposition)
        c->Sldposition->setValue(int(midi::roundHalfEven(BASS_ChannelBytes2Seconds(ch, pos))));
    } else {
      // The slider counts units of 120 ticks: tick 960 puts it at 8. TransportCommon multiplies by
      // the same number when seeking, so the two constants must stay equal.
      const QWORD tick = BASS_ChannelGetPosition(ch, BASS_POS_MIDI_TICK);
      if (tick != ~QWORD{0} && c->Sldposition)
        c->Sldposition->setValue(int(midi::roundHalfEven(double(tick) / kTicksPerSliderUnit)));
      // FileTempo is in microseconds per beat, so a larger factor means slower: 500000 times 1.25
      // is 625000, shown as 96.0. The test for a positive product avoids a division by zero.
      const double scaled = double(float(s.MidiTempoFactor)) * s.FileTempo.load();
      if (scaled > 0 && c->lblBPM)
        c->lblBPM->setText(ui::tr("Bpm: ") + QString::number(60000000.0 / scaled, 'f', 1));
    }
  }
  // Channel 3, counted from 0, is the fourth MIDI channel. Sent again at every tick, with the
  // volume held to the MIDI range: 150 goes out as 127.
  BASS_MIDI_StreamEvent(ch, 3, MIDI_EVENT_VOLUME, DWORD(std::clamp<int>(s.MelodyVolume, 0, 127)));

  if (s.StreamEnded) {
    // Read before endSong, which may itself change the state of the take.
    const bool take = s.RecordArmed || s.RecChannel.load() != 0;
    if (!midiSong) {
      // Cleared before the call, so one end is handed over once. For a MIDI song the flag is left
      // to its transport.
      s.StreamEnded = false;
      ctx_.subsystems.audio().endSong();
    } else {
      ctx_.subsystems.midi().endSong();
    }
    // A MIDI end waiting on an armed take stays set until the take has its own end.
    if (!take && !s.StreamEnded && endListener_) endListener_();
  }

  if (!s.SongPath.isEmpty() && songKind(s.SongPath) == SongKind::Package) {
    const HSTREAM first = package::clockTrack(s.Tracks);
    const QWORD pos = BASS_ChannelGetPosition(first, BASS_POS_BYTE);
    if (first && pos != ~QWORD{0} && c->Sldposition)
      c->Sldposition->setValue(int(midi::roundHalfEven(BASS_ChannelBytes2Seconds(first, pos))));
    return;
  }
  applyMasterVolume(c);
}

}  // namespace quorvel
