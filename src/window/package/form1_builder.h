#pragma once
// The package builder window "Crea KPX File" at work: the song facts saved into TMPK, then
// everything in TMPK (the takes, the source song, its lyrics, the facts) packed under a name
// the singer chooses, the two bars following the bytes the ZIP layer writes.
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "package/package_facts.h"
#include "window/context/subsystems.h"

class QAction;

namespace quorvel {

struct AppContext;
class Form1;

namespace zip {
struct Progress;
}

class PackageBuilderWindow final : public PackageBuilder {
 public:
  explicit PackageBuilderWindow(AppContext& ctx);
  ~PackageBuilderWindow() override;

  // Puts "Crea KPX File" into the Convert menu: the builder on what TMPK holds, with the
  // loaded song as the source song.
  void connectSignals();
  QAction* menuEntry() const { return menuEntry_; }

  // Form1 loaded afresh (fields empty, the first item of syncro.lrc read) and shown
  // modally: returns when it is closed, by "CreaKPX" (true) or by its frame.
  bool showPackageBuilder() override;

  // The window while it is shown; null otherwise.
  Form1* form() const { return form_.get(); }

  void TxtTitle_Change();
  // Writes TMPK/<title>.txt and enables "CreaKPX"; an empty title is refused with
  // "Inserire Titolo!".
  void CmdSalva_Click();
  // Asks for the package's name, puts the source song into TMPK and packs TMPK. A package
  // that cannot be written says why and leaves the window open and any old file as it was.
  void Command5_Click();

 private:
  void Form_Load();
  void showProgress(const zip::Progress& p);
  void endOfCreation();
  QString tmpk() const;

  AppContext& ctx_;
  std::unique_ptr<Form1> form_;
  QString lrcFirstLine_;
  std::optional<package::PackageFacts> savedFacts_;  // by the last "SalvaTag"
  QAction* menuEntry_ = nullptr;
  bool made_ = false;  // a package was made while the window was shown
  QObject guard_;      // its connections end with this object
};

}  // namespace quorvel
