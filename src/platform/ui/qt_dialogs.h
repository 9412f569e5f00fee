/*
 * Declares a Dialogs implementation that holds one parent widget, given at construction or
 * replaced later through setParent().
 */
#pragma once
#include "platform/ui/dialogs.h"

class QWidget;

namespace quorvel::ui {

// Real modal dialogs, parented to the main window.
class QtDialogs final : public Dialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void setParent(QWidget* parent) { parent_ = parent; }

  MsgAnswer messageBox(const MessageRequest& request) override;
  FileAnswer openFile(const FileRequest& request) override;
  FileAnswer saveFile(const FileRequest& request) override;
  FileAnswer chooseFolder(const FileRequest& request) override;
  std::optional<QString> inputBox(const InputRequest& request) override;
  std::unique_ptr<QPrinter> printerDialog() override;

 private:
  FileAnswer fileDialog(const FileRequest& request, bool save);
  // Not owned: nothing here deletes the widget, and the pointer does not turn null when the widget
  // is destroyed.
  QWidget* parent_;
};

}  // namespace quorvel::ui
