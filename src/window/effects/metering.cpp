/*
 * Builds the spectrum display and the level meter on one shared context and ties their timers and
 * controls to them.
 */
#include "window/effects/metering.h"

#include <QTimer>

#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

Metering::Metering(AppContext& context) : ctx(context), spectrum(context), level(context) {}

void Metering::connectSignals() {
  level.connectSignals();
  if (Controls* c = ctx.controls; c && c->tmrSpectrum)
    QObject::connect(c->tmrSpectrum, &QTimer::timeout, &guard, [this] { spectrum.DrawSpectrum(); });
}

}  // namespace quorvel
