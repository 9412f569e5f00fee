#pragma once
// The level window "Level": a level bar, its caption box and the recording-level slider.
#include <QDialog>
#include <array>

class QLineEdit;
class QTimer;

namespace quorvel::ui {
class PictureBox;
class Slider;
}  // namespace quorvel::ui

namespace quorvel {

class frmLiveSpec : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 132;
  static constexpr int kHeight = 240;

  explicit frmLiveSpec(QWidget* parent = nullptr);

  std::array<ui::PictureBox*, 2> picVUMeter{};  // only [1]
  QLineEdit* Text1 = nullptr;                   // "Level"
  std::array<ui::Slider*, 1> sldEQR{};          // 0 (top, full level) .. 100
  QTimer* tmrLiveSpec = nullptr;                // 25 ms
};

}  // namespace quorvel
