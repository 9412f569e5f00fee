#pragma once
// The measuring step of the recording latency setting, as the window shows it.
#include <QString>
#include <optional>

namespace quorvel {
struct AppContext;
}

namespace quorvel::record {

// The dialogs of the recording latency setting: measured (a probe played and recorded
// back) or typed. The new correction, kept in the application folder; nullopt when the
// user gave up or was told why there is none (`currentMs` stays).
std::optional<double> latencyDialog(AppContext& ctx, double currentMs);

}  // namespace quorvel::record
