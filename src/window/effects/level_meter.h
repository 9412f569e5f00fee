#pragma once
// The level window frmLiveSpec: a capture of the recording input of its own, read every
// 25 ms into the level bar, and the recording-level slider.
#include <QObject>
#include <QPointer>
#include <QRect>

#include "platform/audio/quorvel_audio.h"
#include "window/context/forms/level_window.h"
#include "window/context/subsystems.h"

namespace quorvel {

struct AppContext;

// Where the level window's frame of `size` goes: beside `mainFrame` when `screen` has room
// on its right or left, else at the bottom right of `spare`, the part of the main window
// it may cover.
QPoint levelWindowPlace(const QRect& screen, const QRect& mainFrame, QSize size,
                        const QRect& spare);

class LevelMeter final : public QObject, public LevelWindow {
 public:
  // `libraryVersion`: what the audio layer reports (its high word is checked at load).
  explicit LevelMeter(AppContext& ctx, DWORD libraryVersion = BASS_GetVersion());
  ~LevelMeter() override;

  // The microphone button: the window shown without waiting.
  void connectSignals();

  // Loads the window when it is not loaded, then shows it and brings it to the front.
  void showLevelWindow() override;
  // Opens the window, or closes it again unless a take is armed or recording.
  void CmdMicro_Click();

  bool Form_Load();
  void Form_Unload();
  void tmrLiveSpec_Timer();
  void sldEQR_Scroll(int index);

  frmLiveSpec& form() { return *form_; }
  bool loaded() const { return loaded_; }
  HRECORD LevelRecChannel() const { return levelRecChannel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A song playing (or paused) or a voice capture running: ending the program would lose it.
  bool takeUnderWay() const;
  // A fatal ending of the level window: the program ends, unless a take is under way.
  void endAfterFault();
  void placeBesideMainWindow();
  bool takeArmed() const;

  AppContext& ctx_;
  DWORD libraryVersion_;
  // A window of the main window, which may take it down first.
  QPointer<frmLiveSpec> form_;
  HRECORD levelRecChannel_ = 0;
  bool loaded_ = false;
};

}  // namespace quorvel
