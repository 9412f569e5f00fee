/*
 * Asks the user for a recording latency correction in milliseconds, measured with clicks or typed
 * by hand, and stores it. latencyDialog leads: it picks the way, receives an optional value,
 * writes it to the program's folder and returns it. An empty result means the correction in force
 * stays, whether through a cancel, a failed measurement, a bad number or a failed write. Failures
 * are explained where they happen, so the caller need not report them.
 */
#include "window/record/latency_dialog.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QWidget>
#include <cmath>

#include "platform/ui/dialogs.h"
#include "platform/ui/pause.h"
#include "record/latency_meter.h"
#include "window/context/app_context.h"
#include "window/record/voice_recording.h"

namespace quorvel::record {

using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

namespace {
const QString kTitle = QStringLiteral("REGISTRAZIONE");

// One decimal, the precision to which a measurement is rounded.
QString ms(double v) {
  return QString::number(v, 'f', 1);
}

QString latencySignText() {
  return QStringLiteral(
      "Una correzione positiva sposta la voce prima (verso l'inizio), una negativa la sposta "
      "dopo.");
}

// Plays the probe and records it back with the window's input refused meanwhile.
std::optional<double> measureLatency(AppContext& ctx, double currentMs) {
  const HSTREAM song = ctx.state.PlayChannel.load();
  // Only a song that is sounding blocks the measurement, as it would mix with the clicks; a paused
  // one passes.
  if (song && BASS_ChannelIsActive(song) == BASS_ACTIVE_PLAYING) {
    ctx.dialogs.msgBox(QStringLiteral("Ferma la canzone prima di misurare la latenza."),
                       MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
    return std::nullopt;
  }
  LatencyMeter meter;
  LatencyMeter::Result r;
  {
    // A click on the window meanwhile would play into the measurement.
    if (ctx.window) ctx.window->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard undoes both changes at the end of this block, even on an exception, so the window
    // is usable again before a message box appears.
    const auto restore = qScopeGuard([&] {
      QGuiApplication::restoreOverrideCursor();
      if (ctx.window) ctx.window->setEnabled(true);
    });
    // Waiting in short turns with doEvents between them keeps the window painted while the clicks
    // play. finish() is called even when start() fails, because its result carries the reason.
    if (meter.start())
      while (!meter.wait(50)) ctx.pause.doEvents();
    r = meter.finish();
  }
  QString why;
  switch (r.outcome) {
    case LatencyMeter::Outcome::Measured:
      // Rounded to a tenth: 37.26 becomes 372.6, then 373, then 37.3. A value beyond 1000 either
      // way, or one that is not a number, fails the test and falls through to be reported as a
      // click not heard.
      if (std::fabs(r.correctionMs) <= 1000) return std::round(r.correctionMs * 10) / 10;
      [[fallthrough]];
    case LatencyMeter::Outcome::NotHeard:
      why = QStringLiteral(
          "Il click non è tornato dall'ingresso di registrazione: controlla che l'ingresso "
          "scelto senta l'uscita (microfono vicino all'altoparlante, volumi) e riprova.");
      break;
    case LatencyMeter::Outcome::NoInput:
      why = QStringLiteral("L'ingresso di registrazione non si apre.");
      break;
    case LatencyMeter::Outcome::NoOutput:
      why = QStringLiteral("L'uscita audio non suona il click.");
      break;
    case LatencyMeter::Outcome::NoClock:
      why = QStringLiteral("Le schede audio non hanno detto quando il click è uscito ed entrato.");
      break;
  }
  ctx.dialogs.msgBox(QStringLiteral("La latenza non è stata misurata. %1\r\n\r\nLa correzione "
                                    "resta %2 ms.")
                         .arg(why, ms(currentMs)),
                     MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
  return std::nullopt;
}

// What a measurement found, said once the correction it gave is kept.
QString latencyMeasuredText(double v) {
  // The sign is told by a word and the number shown without it: 12.3 reads "12.3 ms dopo", -4
  // reads "4.0 ms prima". The correction in the next sentence keeps its sign.
  const QString how =
      v == 0 ? QStringLiteral("la voce arriva quando dicono le schede audio")
             : QStringLiteral("la voce arriva %1 ms %2 di quanto dicono le schede audio")
                   .arg(ms(std::fabs(v)), v > 0 ? QStringLiteral("dopo") : QStringLiteral("prima"));
  return QStringLiteral("Misurato: %1.\r\n\r\nLa correzione è ora %2 ms. %3")
      .arg(how, ms(v), latencySignText());
}

std::optional<double> typedLatency(AppContext& ctx, double currentMs) {
  const auto text = ctx.dialogs.inputBox(
      {QStringLiteral("Correzione della latenza di registrazione, in millisecondi: quanto la "
                      "voce arriva dopo (o, negativa, prima) di quanto dicono le schede audio. ") +
           latencySignText(),
       kTitle, QString::number(currentMs)});
  // The box was cancelled: the correction stays and no message is needed.
  if (!text) return std::nullopt;
  bool ok = false;
  const double v = QString(*text).trimmed().replace(',', '.').toDouble(&ok);
  if (!ok || !std::isfinite(v) || std::fabs(v) > 1000) {
    ctx.dialogs.msgBox(QStringLiteral("Valore non valido: un numero di millisecondi tra -1000 e "
                                      "1000. La correzione resta %1 ms.")
                           .arg(currentMs),
                       MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
    return std::nullopt;
  }
  return v;
}

}  // namespace

std::optional<double> latencyDialog(AppContext& ctx, double currentMs) {
  const MsgAnswer how = ctx.dialogs.msgBox(
      QStringLiteral("Misurare la latenza di registrazione?\r\n\r\nIl programma suona alcuni "
                     "click e li registra dall'ingresso scelto: avvicina il microfono "
                     "all'altoparlante (o collega l'uscita all'ingresso) e fai silenzio.\r\n\r\n"
                     "Sì: misura. No: scrivi il valore a mano."),
      MsgButtons::YesNoCancel, MsgIcon::Question, kTitle);
  if (how == MsgAnswer::Cancel) return std::nullopt;
  const std::optional<double> v =
      how == MsgAnswer::Yes ? measureLatency(ctx, currentMs) : typedLatency(ctx, currentMs);
  // The reason has been shown already, or the user cancelled.
  if (!v) return std::nullopt;
  QString why;
  // Written before it is returned or announced, so the caller never takes up a value that was not
  // stored.
  if (!writeLatencyCorrection(ctx.folder.path, *v, &why)) {
    ctx.dialogs.msgBox(QStringLiteral("La correzione non è stata salvata: %1").arg(why),
                       MsgButtons::Ok, MsgIcon::Exclamation, kTitle);
    return std::nullopt;
  }
  // Only a measured value is announced; a typed one is known to the user already.
  if (how == MsgAnswer::Yes)
    ctx.dialogs.msgBox(latencyMeasuredText(*v), MsgButtons::Ok, MsgIcon::Information, kTitle);
  return v;
}

}  // namespace quorvel::record
