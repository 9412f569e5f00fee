/*
 * Reads the length of a recording from its WAV header and words, in Italian, what of a take or a
 * mix was kept. A length of -1 stands for a file that could not be read, and the sentences treat a
 * negative length as a lost part. Backing and voice are judged separately, each by the first case
 * that fits.
 */
#include "record/take_outcome.h"

#include <QFile>
#include <QLocale>

#include "record/voice_capture.h"
#include "record/wav_header.h"

namespace quorvel::record {

namespace {

const QString kBacking = QStringLiteral("BackingTrack.WAV");

QString secondsText(double s) {
  // The Italian locale puts a comma before the decimal: 12.34 becomes "12,3 s".
  return QLocale(QLocale::Italian).toString(s, 'f', 1) + QStringLiteral(" s");
}

}  // namespace

double wavSeconds(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray h = f.read(kWavHeaderBytes);
  if (h.size() < kWavHeaderBytes || !h.startsWith("RIFF")) return -1;
  // 44100 frames of 4 bytes make 176400 bytes a second, so a data size of 441000 gives 2.5. The
  // header's figure counts, not the file's real size: a file whose sizes were never filled in
  // reads as 0 seconds.
  return double(readLe32(reinterpret_cast<const uint8_t*>(h.constData()) + 40)) / 176400;
}

QString whatWasKept(const TakeOutcome& t) {
  // The empty text is the sign of a whole take; past this line at least one part is absent or cut.
  if (t.backingStarted && !t.backingCut && t.voiceWritten && !t.voiceCut) return {};
  QString text = QStringLiteral("La registrazione non è stata scritta per intero.\r\n\r\n");
  if (!t.backingStarted)
    text += QStringLiteral("La base (%1) non è stata registrata.").arg(kBacking);
  else if (t.backingCut && t.backingSeconds < 0)
    text += QStringLiteral("La base (%1) è andata persa.").arg(kBacking);
  else if (t.backingCut)
    text += QStringLiteral("La base (%1) è conservata solo per i primi %2.")
                .arg(kBacking, secondsText(t.backingSeconds));
  else
    text += QStringLiteral("La base (%1) è conservata per intero.").arg(kBacking);
  text += QStringLiteral("\r\n");
  // A negative length counts as not saved even when the voice was marked written, so no negative
  // number of seconds is shown.
  if (!t.voiceWritten || t.voiceSeconds < 0)
    text += QStringLiteral("La voce (%1) non è stata salvata.").arg(kVoiceFileName);
  else if (t.voiceCut)
    text += QStringLiteral("La voce (%1) è conservata per i primi %2, fin dove è stata registrata.")
                .arg(kVoiceFileName, secondsText(t.voiceSeconds));
  else
    text += QStringLiteral("La voce (%1) è conservata per intero (%2).")
                .arg(kVoiceFileName, secondsText(t.voiceSeconds));
  return text;
}

QString mixOutcome(bool withBacking, bool withVoice) {
  // Both parts are tested first, so each later test means that its part is the only one.
  if (withBacking && withVoice) return QStringLiteral("Fatto!");
  if (withBacking)
    return QStringLiteral("Fatto, ma il missaggio contiene solo la base: la voce (%1) manca.")
        .arg(kVoiceFileName);
  if (withVoice)
    return QStringLiteral("Fatto, ma il missaggio contiene solo la voce: la base (%1) manca.")
        .arg(kBacking);
  return QStringLiteral("Non c'è niente da missare: in TKKK mancano %1 e %2.")
      .arg(kBacking, kVoiceFileName);
}

}  // namespace quorvel::record
