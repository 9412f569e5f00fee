#pragma once
// Which SoundFont a MIDI song is played with when no song setting names one.
#include <QString>

#include "appdata/app_folder.h"

namespace quorvel {

// Where the distribution's General MIDI SoundFonts are installed: /usr/share/sounds/sf2, or
// the folder $QUORVEL_SOUNDFONT_DIR names (empty: none).
QString systemSoundFontDir();

// chorium.SF2 of the application folder (any case), else the one shipped beside the
// executable, else the system's default GM SoundFont in `systemDir`. When none exists, the
// application folder's chorium.SF2, for the message to name.
QString defaultSoundFontPath(const AppFolder& folder,
                             const QString& systemDir = systemSoundFontDir());

}  // namespace quorvel
