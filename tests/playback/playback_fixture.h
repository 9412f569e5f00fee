#pragma once
// The window objects for audio songs: started, with the end-of-song wait cut short, and
// LOAD FILE through the scripted dialog.
#include <QTimer>
#include <optional>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "song_files.h"
#include "window/lyrics/lyrics_display.h"
#include "window_fixture.h"

namespace quorvel::testing {

class PlaybackFixture : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start());
    audio = &app->audio();
    display = &app->karaoke().display;
  }

  // "LOAD FILE" with `file` chosen in the dialog.
  void load(const QString& file) {
    dialogs.chooseFile(file);
    app->karaoke().loading.CmdCarica_Click();
  }

  double heardSeconds() {
    const HSTREAM ch = state().PlayChannel;
    return BASS_ChannelBytes2Seconds(ch, BASS_ChannelGetPosition(ch, BASS_POS_BYTE));
  }

  AudioTransport& transport() { return audio->transport; }

  AudioPlayback* audio = nullptr;
  LyricsDisplay* display = nullptr;
};

}  // namespace quorvel::testing
