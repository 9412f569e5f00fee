#pragma once
// The lyrics pane (Picture3) while an MP3+G song plays: the CD+G screen at the position
// heard on the audio's own timeline (so a faster tempo runs the graphics faster too),
// scaled to the pane without smoothing, keeping its 300:216 shape, black bars around it.
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <optional>

#include "cdg/cdg_decoder.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel {

struct AppContext;

// Where the screen goes in a pane of `pane`: as large as fits, centred.
QRect cdgScreenRect(QSize pane);
// The screen drawn into `target` (nearest neighbour), the rest of it black.
void drawCdgScreen(QImage& target, const cdg::Screen& screen);
// The same for the screen as an image (cdg::cdgImage).
void drawCdgImage(QImage& target, const QImage& screen);

class CdgPane {
 public:
  static constexpr int kRefreshMs = 40;  // 25 a second

  explicit CdgPane(AppContext& ctx);

  // At the audio preparation: takes the graphics beside `audioPath`, or forgets the last
  // song's when there are none. True when the song has graphics. A file that cannot be
  // read is said once and the song plays without it.
  bool prepare(const QString& audioPath);
  // A song without graphics (a package) is prepared.
  void forget();
  // The song plays on PlayChannel: the screen follows it.
  void start();
  // Stop or end: the timer stops, the screen goes back to its start, the pane is left to
  // whoever clears it.
  void stop();

  bool hasGraphics() const { return decoder_.has_value(); }
  bool following() const { return timer_.isActive(); }
  const cdg::Decoder* decoder() const { return decoder_ ? &*decoder_ : nullptr; }

  // One refresh: the screen brought to the heard position, drawn when it changed.
  void tick();

 private:
  void draw();

  AppContext& ctx_;
  QTimer timer_;
  std::optional<cdg::Decoder> decoder_;
  QString failedPath_;             // said once
  HSTREAM channel_ = 0;            // followed since start()
  uint64_t drawn_ = ~uint64_t{0};  // the decoder's generation last drawn
  qint64 shownKey_ = 0;            // the pane's image as it was drawn
};

}  // namespace quorvel
