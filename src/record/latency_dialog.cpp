/*
 * Runs one latency measurement for the user and puts its outcome into words. measureLatency
 * refuses while a song is playing, drives a LatencyMeter with the main window disabled, and
 * returns the correction or explains in a message box why there is none. It stores nothing:
 * keeping the value is up to the caller, who can then show latencyMeasuredText.
 */
#include "record/latency_dialog.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QWidget>
#include <cmath>

#include "context/app_context.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/pause.h"
#include "record/latency_meter.h"

namespace quorvel::record {

using ui::MsgButtons;
using ui::MsgIcon;

namespace {
const QString kTitle = QStringLiteral("REGISTRAZIONE");

QString ms(double v) {
  return QString::number(v, 'f', 1);
}
}  // namespace

QString latencySignText() {
  return QStringLiteral(
      "Una correzione positiva sposta la voce prima (verso l'inizio), una negativa la sposta "
      "dopo.");
}

std::optional<double> measureLatency(AppContext& ctx, double currentMs) {
  const HSTREAM song = ctx.state.PlayChannel.load();
  // Only a channel that is actually playing blocks the measurement; a paused or stopped song
  // passes.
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
    // The guard ends with this block, so cursor and window are back to normal before any message
    // box opens, and also on an early exit.
    const auto restore = qScopeGuard([&] {
      QGuiApplication::restoreOverrideCursor();
      if (ctx.window) ctx.window->setEnabled(true);
    });
    // finish() is called even when start() fails, because it releases the devices and carries the
    // reason. The 50 ms waits keep events flowing between checks.
    if (meter.start())
      while (!meter.wait(50)) ctx.pause.doEvents();
    r = meter.finish();
  }
  QString why;
  switch (r.outcome) {
    case LatencyMeter::Outcome::Measured:
      // Corrections beyond one second either way are reported as a click not heard. Others are
      // rounded to tenths: 12.34 becomes 123.4, then 123, then 12.3.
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

// The sign turns into a word and the size is shown without it: 12.3 reads "12.3 ms dopo", -4 reads
// "4.0 ms prima".
QString latencyMeasuredText(double v) {
  const QString how =
      v == 0 ? QStringLiteral("la voce arriva quando dicono le schede audio")
             : QStringLiteral("la voce arriva %1 ms %2 di quanto dicono le schede audio")
                   .arg(ms(std::fabs(v)), v > 0 ? QStringLiteral("dopo") : QStringLiteral("prima"));
  return QStringLiteral("Misurato: %1.\r\n\r\nLa correzione è ora %2 ms. %3")
      .arg(how, ms(v), latencySignText());
}

}  // namespace quorvel::record
