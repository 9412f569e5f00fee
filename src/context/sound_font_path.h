#pragma once
// Which SoundFont a MIDI song is played with when no song setting names one.
#include <QString>

#include "context/app_folder.h"

namespace quorvel {

// Where the distribution's General MIDI SoundFonts are installed.
inline constexpr const char* kSystemSoundFontDir = "/usr/share/sounds/sf2";

// chorium.SF2 of the application folder (any case), else the one shipped beside the
// executable, else the system's default GM SoundFont in `systemDir`. Empty when none exists.
QString defaultSoundFontPath(const AppFolder& folder,
                             const QString& systemDir = QString::fromLatin1(kSystemSoundFontDir));

}  // namespace quorvel
