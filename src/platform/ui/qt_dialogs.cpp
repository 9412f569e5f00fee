#include "platform/ui/qt_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/ui/translation.h"

namespace quorvel::ui {

MsgAnswer QtDialogs::messageBox(const MessageRequest& r) {
  QMessageBox box(parent_);
  // What the handlers ask is written as the window's texts are; the person reads it translated.
  box.setWindowTitle(translated(r.title));
  box.setText(translated(r.text));
  switch (r.icon) {
    case MsgIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case MsgIcon::Critical:
      box.setIcon(QMessageBox::Critical);
      break;
    case MsgIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case MsgIcon::Exclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case MsgIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
  }
  switch (r.buttons) {
    case MsgButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MsgButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MsgButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MsgButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes:
      return MsgAnswer::Yes;
    case QMessageBox::No:
      return MsgAnswer::No;
    case QMessageBox::Cancel:
      return MsgAnswer::Cancel;
    case QMessageBox::Ok:
      return MsgAnswer::Ok;
    default:
      // Closed by its frame: the box's escape answer.
      if (r.buttons == MsgButtons::Ok) return MsgAnswer::Ok;
      if (r.buttons == MsgButtons::YesNo) return MsgAnswer::No;
      return MsgAnswer::Cancel;
  }
}

FileAnswer QtDialogs::fileDialog(const FileRequest& r, bool save) {
  QFileDialog dlg(parent_, translated(r.title));
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (save && !(r.flags & fileflags::OverwritePrompt)) {
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
  }
  const QStringList filters = toQtNameFilters(translated(r.filter));
  if (!filters.isEmpty()) {
    dlg.setNameFilters(filters);
    const int idx = std::clamp(r.filterIndex, 1, static_cast<int>(filters.size())) - 1;
    dlg.selectNameFilter(filters[idx]);
  }
  if (!r.initialDir.isEmpty() && QDir(r.initialDir).exists()) dlg.setDirectory(r.initialDir);
  if (!r.defaultExt.isEmpty()) dlg.setDefaultSuffix(r.defaultExt);
  if (!r.fileName.isEmpty()) dlg.selectFile(r.fileName);

  FileAnswer a;
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return a;
  a.cancelled = false;
  a.fileName = QDir::toNativeSeparators(dlg.selectedFiles().first());
  a.filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
  return a;
}

FileAnswer QtDialogs::openFile(const FileRequest& r) {
  return fileDialog(r, false);
}
FileAnswer QtDialogs::saveFile(const FileRequest& r) {
  return fileDialog(r, true);
}

FileAnswer QtDialogs::chooseFolder(const FileRequest& r) {
  QFileDialog dlg(parent_, r.title);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  if (!r.initialDir.isEmpty() && QDir(r.initialDir).exists()) dlg.setDirectory(r.initialDir);
  FileAnswer a;
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return a;
  a.cancelled = false;
  a.fileName = dlg.selectedFiles().first();
  return a;
}

std::optional<QString> QtDialogs::inputBox(const InputRequest& r) {
  bool ok = false;
  QString text = QInputDialog::getText(parent_, translated(r.title), translated(r.prompt),
                                       r.password ? QLineEdit::Password : QLineEdit::Normal,
                                       r.defaultText, &ok);
  if (!ok) return std::nullopt;
  return text;
}

std::unique_ptr<QPrinter> QtDialogs::printerDialog() {
  // Without a printer the dialog still offers printing to a PDF file; it opens on that
  // choice, named after the document in the home folder.
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QDir::home().filePath(QStringLiteral("lyrics.pdf")));
  }
  // The dialog writes the user's choices into this printer, so the object returned carries them.
  // Being declared earlier, it also outlives the dialog on cancel, when it is freed on return.
  QPrintDialog dlg(printer.get(), parent_);
  if (dlg.exec() != QDialog::Accepted) return nullptr;
  return printer;
}

}  // namespace quorvel::ui
