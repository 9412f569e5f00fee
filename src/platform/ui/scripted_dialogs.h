#pragma once
// Dialogs for tests: every request is recorded, answers come from queues, nothing blocks.
// An empty queue gives the first button (OK or Yes), a cancelled file dialog, a cancelled
// input box and no printer; such answers are counted in unscriptedAnswers().
#include <deque>
#include <functional>

#include "platform/ui/dialogs.h"

namespace quorvel::ui {

class ScriptedDialogs final : public Dialogs {
 public:
  enum class FileKind { Open, Save, Folder };
  struct FileCall {
    FileKind kind;
    FileRequest request;
  };

  // --- scripting
  void answer(MsgAnswer a) { msgAnswers_.push_back(a); }
  void chooseFile(const QString& path, int filterIndex = 1) {
    fileAnswers_.push_back({false, path, filterIndex});
  }
  void cancelFile() { fileAnswers_.push_back({}); }
  void typeInput(const QString& text) { inputAnswers_.push_back({true, text}); }
  void cancelInput() { inputAnswers_.push_back({false, QString()}); }
  // The printer dialog answers with a PDF printer writing to `pdfPath`.
  void choosePdfPrinter(const QString& pdfPath) { printerAnswers_.push_back(pdfPath); }
  void cancelPrinter() { printerAnswers_.push_back(QString()); }
  // Runs when a message box appears, before it is answered (to look at state mid-flow).
  std::function<void(const MessageRequest&)> onMessage;

  // --- what was asked
  const std::vector<MessageRequest>& messages() const { return messages_; }
  const std::vector<FileCall>& fileCalls() const { return fileCalls_; }
  const std::vector<InputRequest>& inputs() const { return inputs_; }
  int printerCalls() const { return printerCalls_; }
  int unscriptedAnswers() const { return unscripted_; }
  bool allAnswersUsed() const {
    return msgAnswers_.empty() && fileAnswers_.empty() && inputAnswers_.empty() &&
           printerAnswers_.empty();
  }
  void clearRecord() {
    messages_.clear();
    fileCalls_.clear();
    inputs_.clear();
    printerCalls_ = 0;
    unscripted_ = 0;
  }

  MsgAnswer messageBox(const MessageRequest& request) override;
  FileAnswer openFile(const FileRequest& request) override;
  FileAnswer saveFile(const FileRequest& request) override;
  // Answered from the file answers' queue.
  FileAnswer chooseFolder(const FileRequest& request) override;
  std::optional<QString> inputBox(const InputRequest& request) override;
  std::unique_ptr<QPrinter> printerDialog() override;

 private:
  FileAnswer nextFile(FileKind kind, const FileRequest& request);

  std::deque<MsgAnswer> msgAnswers_;
  std::deque<FileAnswer> fileAnswers_;
  std::deque<std::pair<bool, QString>> inputAnswers_;  // {typed, text}
  std::deque<QString> printerAnswers_;
  std::vector<MessageRequest> messages_;
  std::vector<FileCall> fileCalls_;
  std::vector<InputRequest> inputs_;
  int printerCalls_ = 0;
  int unscripted_ = 0;
};

}  // namespace quorvel::ui
