/*
 * Stands in for real dialogs: a call first records or counts itself, then takes the front of its
 * answer queue, or counts a miss and returns a fixed fallback. Recording comes first, so a call
 * without an answer still leaves a trace.
 */
#include "platform/ui/scripted_dialogs.h"

#include <QPrinter>

namespace quorvel::ui {

MsgAnswer ScriptedDialogs::messageBox(const MessageRequest& request) {
  messages_.push_back(request);
  // Runs before the queue is looked at, so the callback may still push the answer this call
  // returns.
  if (onMessage) onMessage(request);
  if (!msgAnswers_.empty()) {
    MsgAnswer a = msgAnswers_.front();
    msgAnswers_.pop_front();
    return a;
  }
  ++unscripted_;
  return (request.buttons == MsgButtons::YesNo || request.buttons == MsgButtons::YesNoCancel)
             ? MsgAnswer::Yes
             : MsgAnswer::Ok;
}

// The three kinds share one queue, so answers must be scripted in the order of the calls, whatever
// their kind.
FileAnswer ScriptedDialogs::nextFile(FileKind kind, const FileRequest& request) {
  fileCalls_.push_back({kind, request});
  if (fileAnswers_.empty()) {
    ++unscripted_;
    return {};
  }
  FileAnswer a = fileAnswers_.front();
  fileAnswers_.pop_front();
  return a;
}

FileAnswer ScriptedDialogs::openFile(const FileRequest& request) {
  return nextFile(FileKind::Open, request);
}

FileAnswer ScriptedDialogs::saveFile(const FileRequest& request) {
  return nextFile(FileKind::Save, request);
}

FileAnswer ScriptedDialogs::chooseFolder(const FileRequest& request) {
  return nextFile(FileKind::Folder, request);
}

std::optional<QString> ScriptedDialogs::inputBox(const InputRequest& request) {
  inputs_.push_back(request);
  if (inputAnswers_.empty()) {
    ++unscripted_;
    return std::nullopt;
  }
  // A copy, because pop_front() destroys the element.
  const auto [typed, text] = inputAnswers_.front();
  inputAnswers_.pop_front();
  if (!typed) return std::nullopt;
  return text;
}

std::unique_ptr<QPrinter> ScriptedDialogs::printerDialog() {
  ++printerCalls_;
  if (printerAnswers_.empty()) {
    ++unscripted_;
    return nullptr;
  }
  const QString path = printerAnswers_.front();
  printerAnswers_.pop_front();
  // cancelPrinter() queues an empty path; it uses up an entry and is not counted as unscripted.
  if (path.isEmpty()) return nullptr;
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  return printer;
}

}  // namespace quorvel::ui
