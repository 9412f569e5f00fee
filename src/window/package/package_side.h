#pragma once
// The window side of playing a song package: its preparation at load and again at play
// (extraction into TMPK, the track mixer, the lyrics from its LRC member or its source
// song's SYLT frame), the track sliders and mute boxes, the package key and tempo sliders,
// the length shown for the tempo, and the facts labels.
#include <QObject>
#include <QString>
#include <optional>

#include "package/package_reader.h"
#include "window/context/subsystems.h"

namespace quorvel {

struct AppContext;
class AppLifecycle;
namespace song {
class StreamNotifications;
}  // namespace song

// Shown when a package cannot be read at all, or holds no track to play.
inline const QString kPackageUnreadable = QStringLiteral("The package cannot be played:\n%1");
inline const QString kPackageNoTracks = QStringLiteral("%1 holds no audio track.");
inline const QString kPackageNothingHeard = QStringLiteral(
    "%1 has no track that can be heard: every track is silent or cannot be "
    "decoded.");
// Shown at load when members of the package are left out, one line each.
inline const QString kPackageMembersLeftOut =
    QStringLiteral("These members of the package are left out:\n%1");
// The password box of a package whose members are protected.
inline const QString kPackagePasswordPrompt = QStringLiteral("%1 is protected.\nPassword:");

class PackageMix final : public PackageSide {
 public:
  // `ends`: where the end of the mixer is reported (shared by every song kind).
  PackageMix(AppContext& ctx, AppLifecycle& life, song::StreamNotifications& ends);

  // Hstempo, HscrollTempo and their reset labels.
  void connectSignals();

  // ---- PackageSide
  void ClearKPX() override;
  void KPXTagClear() override;
  void preparePackage() override;
  void UpdatePosMTK() override;
  void trackSliderChanged(int index) override { Slider2_Change(index); }
  // The LRC member in TMPK and, for three tracks, the source song's SYLT frame read again
  // with the song's lyric encoding.
  void rereadLyrics() override;

  // Extraction into TMPK and the mixer of the tracks (PlayChannel, TrackTable).
  void Decrypt();
  void KPXTag();
  void KPXLEGGO_FILE();
  // HasSylt from the third track's bytes; the timeline from the source song's SYLT frame.
  void SyltContrM();
  void Mp3SyltM();
  void Slider2_Change(int index);
  void Hstempo_Change();
  void HscrollTempo_Change();
  void LbltKTM_Click();
  void LblToneM_Click();

  // What the last extraction found.
  const package::PackageTracks& tracks() const { return tracks_; }

 private:
  std::optional<QString> askPassword();
  void clearLyricsPane();
  void startLyricTimers();
  void startPrepared();
  void sayNothingHeard();
  void setPackageKey(int semitones);

  AppContext& ctx_;
  AppLifecycle& life_;
  song::StreamNotifications& ends_;
  package::PackageTracks tracks_;
  long long lengthSeconds_ = 0;  // the mix's length at its own tempo, as the slider spans it
  // The password box is shown once for a loaded package: its answer (a cancel too) holds
  // for the preparation at play.
  struct Asked {
    QString package;
    std::optional<QString> answer;
  };
  std::optional<Asked> asked_;
  QObject guard_;  // last: no signal reaches this object once it goes
};

}  // namespace quorvel
