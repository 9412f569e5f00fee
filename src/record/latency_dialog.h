#pragma once
// The measuring step of the recording latency setting, as the window shows it.
#include <QString>
#include <optional>

namespace quorvel {
struct AppContext;
}

namespace quorvel::record {

// What the setting's dialogs say about the sign.
QString latencySignText();

// Plays the probe and records it back with the window's input refused meanwhile. The
// correction it found, or nullopt after saying why there is none (`currentMs` stays).
std::optional<double> measureLatency(AppContext& ctx, double currentMs);

// What a measurement found, said once the correction it gave is kept.
QString latencyMeasuredText(double ms);

}  // namespace quorvel::record
