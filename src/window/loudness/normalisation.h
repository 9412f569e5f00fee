#pragma once
// "Normalise loudness" in Opzioni: every song played at the common loudness. A song's gain
// is decided when it is loaded, from what the store remembers; one not measured yet plays
// at its own level while it is measured beside it, and is levelled from its next load.
#include <QString>
#include <memory>
#include <optional>

#include "window/context/subsystems.h"

class QAction;

namespace quorvel {

struct AppContext;
namespace loudness {
class LoudnessStore;
class LoudnessWorker;
}  // namespace loudness

inline const QString kNormaliseOptionKey = QStringLiteral("sound/normaliseLoudness");

class Normalisation final : public SongLevel {
 public:
  explicit Normalisation(AppContext& ctx);
  ~Normalisation() override;
  void connectSignals();  // the menu entry
  // After every load: the file chosen (for an MP3+G song the .cdg or .zip), empty when the
  // load left no song.
  void loaded(const QString& song);
  void levelStream(uint32_t stream) override;

  bool isOn() const { return on_; }
  // For this run only, the options file left as it is.
  void setOn(bool on);
  // Made at the first load: a start-up without songs touches no database.
  loudness::LoudnessWorker& worker();
  // The gain decided at the last load, in dB; none while the song is not measured.
  std::optional<double> loadedGainDb() const { return gainDb_; }

 private:
  void toggled(bool on);

  AppContext& ctx_;
  std::unique_ptr<loudness::LoudnessStore> store_;
  std::unique_ptr<loudness::LoudnessWorker> worker_;
  QAction* action_ = nullptr;
  bool on_ = true;
  QString loadedStream_;  // the path the loaded song's stream plays
  std::optional<double> gainDb_;
};

}  // namespace quorvel
