/*
 * Draws a one-line progress bar that rewrites itself in place. update() redraws at most every 100
 * ms, while finish() skips that wait so the full bar shows. Both pass line()'s text to draw(),
 * which does nothing once end() has set ended_.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cmath>

namespace quorvel::cli {

QString clockText(double seconds) {
  // Negative input and NaN both become 0. For 3725 the result is 1:02:05.
  const auto s = static_cast<long long>(std::max(0.0, std::floor(seconds)));
  if (s >= 3600)
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

Progress::Progress(CliIo& io, QString what, double total)
    : io_(io), what_(std::move(what)), total_(total) {
  // draw() calls restart(), which needs a timer already started.
  sinceDraw_.start();
}

Progress::~Progress() {
  end();
}

QString Progress::line(double done, bool complete) const {
  constexpr int kWidth = 30;
  if (!(total_ > 0)) return QStringLiteral("%1  %2").arg(what_, clockText(done));
  // The length is a plan (tempo changes, a damaged file): never show done before it is.
  const double share = complete ? 1.0 : std::clamp(done / total_, 0.0, 0.99);
  // Truncated: 45 of 180 gives share 0.25, 7 marks and 25%. At the 0.99 cap one dot remains.
  const int filled = static_cast<int>(share * kWidth);
  return QStringLiteral("%1 [%2%3] %4%  %5 of %6")
      .arg(what_, QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char('.')))
      .arg(static_cast<int>(share * 100), 3)
      .arg(clockText(complete ? total_ : std::min(done, total_)), clockText(total_));
}

void Progress::draw(const QString& text) {
  if (!io_.errIsTerminal || ended_ || text == last_) return;
  // Erasing to the line's end removes the tail of a longer earlier text.
  io_.err << '\r' << text << "\x1b[K";
  io_.err.flush();
  last_ = text;
  shown_ = true;
  sinceDraw_.restart();
}

void Progress::update(double done) {
  // Ten redraws a second are plenty for an eye and cost nothing next to the work.
  if (!io_.errIsTerminal || (shown_ && sinceDraw_.elapsed() < 100)) return;
  draw(line(done, false));
}

void Progress::finish(double done) {
  draw(line(done, true));
  end();
}

void Progress::end() {
  if (shown_ && !ended_) {
    io_.err << '\n';
    io_.err.flush();
  }
  ended_ = true;
}

}  // namespace quorvel::cli
