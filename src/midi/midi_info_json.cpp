/*
 * Copies the facts of a MIDI song, and a length the caller supplies, into one flat JSON object.
 */
#include "midi/midi_info_json.h"

#include <QJsonArray>

namespace quorvel {

QJsonObject midiInfoJson(const SongFacts& f, double lengthSeconds) {
  QJsonObject o;
  o["kind"] = "Midi";
  o["format"] = f.MidiFormat;
  o["midiTempo"] = f.MidiTempo;
  o["divisionQuarter"] = f.DivisionQuarter;
  o["msPerTick"] = f.MsPerTick;
  o["title"] = f.TitleText;
  o["artist"] = f.ArtistText;
  o["tempo"] = f.TempoText;
  // The key is written even without a signature, as null, which keeps that case apart from a real
  // 0, 0.
  if (f.KeySignature)
    o["keySignature"] = QJsonArray{(*f.KeySignature)[0], (*f.KeySignature)[1]};
  else
    o["keySignature"] = QJsonValue::Null;
  o["keyName"] = f.KeyName;
  o["lengthSeconds"] = lengthSeconds;
  o["melodyChannel"] = f.MelodyChannel;
  return o;
}

}  // namespace quorvel
