#pragma once
// Start-up and shutdown of the main window, the shared screen/menu helpers, the
// audio error box and the S key.
#include <QString>
#include <Qt>
#include <functional>
#include <vector>

#include "platform/audio/quorvel_audio.h"

namespace quorvel {

struct AppContext;

// Whether the two parts of the audio layer (core, and tempo/effects) are there and
// usable, and which versions they report. Tests inject failures.
struct LibraryChecks {
  bool coreUsable = false;
  bool fxUsable = false;
  DWORD coreVersion = 0;
  DWORD fxVersion = 0;

  // What the linked audio layer reports.
  static LibraryChecks real();
};

// A recording input as the layer lists it.
struct RecordInput {
  QString name;
  DWORD flags = 0;
};

// Which input ends up selected: the last one that is not switched off, or -1.
int selectedRecordInput(const std::vector<RecordInput>& inputs);

// A zero-terminated 8-bit string from the library (device or input name) as text;
// empty for null.
QString libraryText(const char* s);

class AppLifecycle {
 public:
  explicit AppLifecycle(AppContext& ctx, LibraryChecks checks = LibraryChecks::real());

  // First stage, before the controls exist. False when the program was ended.
  bool Form_Initialize();
  // Second stage: controls exist, the window is not shown yet. False when ended.
  bool Form_Load();

  void BASSDLL();
  void MakeDir();
  // At a load: an unsaved take or mix is moved to TAKES (a box says where), then the
  // temporary files and the files of TKKK and TMPK are deleted.
  void KillTemp();
  // The program ends (closed, Exit, a signal): a take under way is stopped so its files
  // are whole, the audio is released, and KillTemp's work is done with the sub-folders of
  // TKKK and TMPK too. `tell`: where a take went is said in a box, not only on stderr.
  void endOfProgram(bool tell);
  // Before a new take or mixdown writes over them: an unsaved take or mix goes to TAKES, and
  // a box says where. False when it could not move (the box says why): nothing may be
  // written over it then.
  bool keepUnsavedWork();
  void ZeroVariables();
  void Clear();
  void Error_(const QString& message);
  // Opens the default output again after a pause. False when the program was ended.
  bool PerPausa();

  void Form_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
  void MnuExit_Click();
  // The window is asked to close; `cancel` is always set, the answer decides the rest.
  void Form_Unload(bool& cancel);
  void Form_QueryUnload() {}

  void confload();
  // Writes config.krn; false (the reason on stderr and in `error`) when it could not be
  // written, and the old file is then as it was.
  bool confsave(QString* error = nullptr);
  void SaveC_Click();

  void dismenu();
  void enamenu();
  void dmenu();

  // Sets FloatFlag from a dummy floating-point stream.
  void probeFloat();

  // The application's SoundFont, loaded before the first MIDI stream rather than at
  // start-up (its load costs more CPU than the rest of the start). Loaded once; a font that
  // does not load leaves SoundFont 0, as at start-up, and MIDI songs silent.
  void ensureSoundFont();

 private:
  void centreWindow();
  void releaseAudio();
  void emptyTemp(bool subFolders, bool tell);
  // Each TKKK in use (its case variants, a stand-in).
  QStringList tempFolders(const QString& name) const;
  // Rescues; returns what stayed (the folders and the mix) and must not be deleted.
  QStringList keepUnsaved(bool tell);
  void endProgram(int code);

  AppContext& ctx_;
  LibraryChecks checks_;
  bool soundFontTried_ = false;
};

}  // namespace quorvel
