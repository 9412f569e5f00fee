#pragma once
// The window's dialogs as a service, so handlers never block in tests: message boxes with
// their exact title, text, icon and buttons; open and save file dialogs; the input box; the
// printer dialog.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace quorvel::ui {

inline const QString kDefaultTitle = QStringLiteral("Quorvel Multitrack Recorder");

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
  QString text;
  QString title = kDefaultTitle;
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
};

// Common-dialog flags the program passes (the values of the Windows dialog it was written for).
namespace fileflags {
constexpr uint32_t OverwritePrompt = 0x2;
constexpr uint32_t HideReadOnly = 0x4;
constexpr uint32_t FileMustExist = 0x1000;
constexpr uint32_t Explorer = 0x80000;
}  // namespace fileflags

struct FileRequest {
  QString title;
  QString filter;       // "desc|*.a;*.b|desc2|*.c"
  int filterIndex = 1;  // 1-based, as the program counts
  QString initialDir;
  QString fileName;    // preset name
  QString defaultExt;  // without the dot
  uint32_t flags = 0;
};

struct FileAnswer {
  bool cancelled = true;
  QString fileName;  // full path when not cancelled
  int filterIndex = 0;
};

struct InputRequest {
  QString prompt;
  QString title;
  QString defaultText;
  bool password = false;  // a password box: what is typed is not shown
};

// One entry of a "desc|patterns" filter string.
struct FileFilter {
  QString description;
  QStringList patterns;  // "*.mid", "*.KPX" …
};

// Splits "desc|*.a;*.b|desc2|*.c" into its entries. Empty patterns are dropped; a description
// without a pattern part matches everything ("*").
std::vector<FileFilter> parseFilter(const QString& filter);

// Qt name filters ("desc (*.a *.A)") for the same string. Patterns are offered in lower and
// upper case, because the program's extensions are matched without regard to case.
QStringList toQtNameFilters(const QString& filter);

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual MsgAnswer messageBox(const MessageRequest& request) = 0;
  virtual FileAnswer openFile(const FileRequest& request) = 0;
  virtual FileAnswer saveFile(const FileRequest& request) = 0;
  // A folder: `request.title` and `request.initialDir` are used; the answer's fileName is
  // the folder chosen.
  virtual FileAnswer chooseFolder(const FileRequest& request) = 0;
  // nullopt when the user cancels.
  virtual std::optional<QString> inputBox(const InputRequest& request) = 0;
  // The chosen printer, or nullptr when the dialog is cancelled or no printer exists.
  virtual std::unique_ptr<QPrinter> printerDialog() = 0;

  MsgAnswer msgBox(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                   MsgIcon icon = MsgIcon::None, const QString& title = kDefaultTitle) {
    return messageBox({text, title, icon, buttons});
  }
};

}  // namespace quorvel::ui
