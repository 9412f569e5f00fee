/*
 * Builds the small fixed-size level dialog: a caption, a meter picture, a vertical slider and a
 * timer, all owned by the dialog. Nothing is connected, drawn or started here.
 */
#include "window/context/forms/level_window.h"

#include <QLineEdit>
#include <QTimer>

#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "platform/ui/theme.h"

namespace quorvel {

frmLiveSpec::frmLiveSpec(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmLiveSpec"));
  setWindowTitle(QStringLiteral("Level"));
  // Fixed single border, no maximise button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFont(ui::windowFont(8));
  setStyleSheet(ui::windowStyleSheet());
  setFixedSize(kWidth, kHeight);

  Text1 = new QLineEdit(QStringLiteral("Level"), this);
  Text1->setObjectName(QStringLiteral("Text1"));
  Text1->setGeometry(8, 8, kWidth - 16, 20);
  Text1->setAlignment(Qt::AlignCenter);
  Text1->setReadOnly(true);
  Text1->setStyleSheet(QStringLiteral(
      "QLineEdit { color: white; background: #000080; border: 1px solid #000040; }"));

  // Only element 1 is created here, and only element 0 of sldEQR; check the index before using
  // either array.
  picVUMeter[1] = new ui::PictureBox(this);
  picVUMeter[1]->setObjectName(QStringLiteral("picVUMeter_1"));
  // Meter and slider share top and height, so both end 12 pixels above the bottom edge.
  picVUMeter[1]->setGeometry(16, 36, 40, kHeight - 48);
  picVUMeter[1]->setForegroundColor(Qt::yellow);
  picVUMeter[1]->setProperty("fillColor", QColor(173, 216, 230));
  picVUMeter[1]->setBackgroundColor(Qt::black);

  sldEQR[0] = new ui::Slider(Qt::Vertical, this);
  sldEQR[0]->setObjectName(QStringLiteral("sldEQR_0"));
  sldEQR[0]->setRange(0, 100);
  sldEQR[0]->setValue(50);
  sldEQR[0]->setTickPosition(QSlider::TicksLeft);
  sldEQR[0]->setTickInterval(5);
  sldEQR[0]->setGeometry(72, 36, 44, kHeight - 48);

  tmrLiveSpec = new QTimer(this);
  tmrLiveSpec->setObjectName(QStringLiteral("tmrLiveSpec"));
  // Sets the period only, up to 40 ticks a second; the timer stays idle until start() is called.
  tmrLiveSpec->setInterval(25);
}

}  // namespace quorvel
