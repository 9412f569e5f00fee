#pragma once
// A label that reports clicks, as the window's labels do (several reset a control on click).
#include <QLabel>

namespace quorvel::ui {

class Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(const QString& text = QString(), QWidget* parent = nullptr);

 signals:
  void clicked();
  void doubleClicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace quorvel::ui
