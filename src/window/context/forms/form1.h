#pragma once
// The package builder window "Crea KPX File": five facts fields, "SalvaTag", "CreaKPX" and two
// progress bars in view; the archive browser (password … CmdSave) lies outside the visible area
// and is reached only by moving the keyboard focus.
#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QTreeWidget;

namespace quorvel::ui {
class Button;
class Label;
}  // namespace quorvel::ui

namespace quorvel {

class Form1 : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 400;   // 6000 twips
  static constexpr int kHeight = 319;  // 4785 twips

  explicit Form1(QWidget* parent = nullptr);

  QLineEdit* TxtTitle = nullptr;
  QLineEdit* TxtArt = nullptr;
  QLineEdit* TxtEditore = nullptr;
  QLineEdit* TxtDisco = nullptr;
  QLineEdit* TxtTono = nullptr;
  ui::Button* CmdSalva = nullptr;  // "SalvaTag"
  ui::Button* Command5 = nullptr;  // "CreaKPX"
  QProgressBar* ProgressBar1 = nullptr;
  QProgressBar* overallprogress = nullptr;

  // Archive browser, outside the visible area.
  QWidget* offscreen = nullptr;
  QLineEdit* password = nullptr;
  QCheckBox* Check1 = nullptr;  // "Preserve path info"
  QLineEdit* Text1 = nullptr;   // archive path
  ui::Button* Command1 = nullptr;
  ui::Button* Command2 = nullptr;
  QTreeWidget* lv = nullptr;
  ui::Button* Command3 = nullptr;
  ui::Button* Command6 = nullptr;
  ui::Button* Command7 = nullptr;
  QLineEdit* Text2 = nullptr;
  ui::Button* Command4 = nullptr;
  ui::Button* CmdSave = nullptr;  // "TITOLO"
};

}  // namespace quorvel
