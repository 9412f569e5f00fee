/*
 * Builds the package builder dialog entirely in its constructor: fixed size, visible form first,
 * then a hidden container with the archive browser widgets. The widgets are handed out through the
 * public member pointers, and Qt's parent ownership deletes them with the dialog. No signal is
 * connected here, so whoever creates the dialog has to wire up the buttons and fill the fields.
 */
#include "window/context/forms/form1.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTreeWidget>

#include "platform/ui/button.h"
#include "platform/ui/theme.h"

namespace quorvel {

namespace {
// Returns the pointer with its own type, so a widget can be created, named and stored in a member
// in one expression.
template <class T>
T* named(T* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// The label belongs to its parent, so callers can drop the returned pointer.
QLabel* fieldLabel(QWidget* parent, const QString& text, const QRect& geom) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(geom);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}
}  // namespace

Form1::Form1(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Crea KPX File"));
  setFont(ui::windowFont(8));
  setStyleSheet(ui::windowStyleSheet());
  setFixedSize(kWidth, kHeight);

  const char* names[] = {"TxtTitle", "TxtArt", "TxtEditore", "TxtDisco", "TxtTono"};
  const QString captions[] = {QStringLiteral("Titolo"), QStringLiteral("Interprete"),
                              QStringLiteral("Autori"), QStringLiteral("Editore"),
                              QStringLiteral("Tonalità")};
  // Holds the addresses of the members so the loop can assign them; the three arrays are matched
  // by index and must keep the same order. Captions go by position, not member name: TxtEditore is
  // labelled "Autori" and TxtDisco "Editore".
  QLineEdit** fields[] = {&TxtTitle, &TxtArt, &TxtEditore, &TxtDisco, &TxtTono};
  // Rows are 32 pixels apart: the last one (i = 4) starts at 20 + 128 = 148 and ends at 170, above
  // the buttons at 188.
  for (int i = 0; i < 5; ++i) {
    fieldLabel(this, captions[i], {12, 20 + i * 32, 80, 22});
    auto* e = named(new QLineEdit(this), names[i]);
    e->setMaxLength(30);
    e->setGeometry(100, 20 + i * 32, 284, 22);
    *fields[i] = e;
  }
  CmdSalva = named(new ui::Button(QStringLiteral("SalvaTag"), this), "CmdSalva");
  CmdSalva->setGeometry(100, 188, 136, 30);
  CmdSalva->setGlyph(ui::Glyph::Save);
  Command5 = named(new ui::Button(QStringLiteral("CreaKPX"), this), "Command5");
  Command5->setGeometry(248, 188, 136, 30);
  Command5->setGradient(QColor(255, 190, 80), QColor(230, 130, 20));
  // Starts disabled, and nothing in this constructor enables it.
  Command5->setEnabled(false);
  ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
  ProgressBar1->setGeometry(12, 236, 372, 16);
  overallprogress = named(new QProgressBar(this), "overallprogress");
  overallprogress->setGeometry(12, 262, 372, 16);
  // Both bars take percentages; the explicit 0 replaces Qt's initial "no progress yet" state.
  for (QProgressBar* b : {ProgressBar1, overallprogress}) {
    b->setRange(0, 100);
    b->setValue(0);
  }

  offscreen = new QWidget(this);
  offscreen->setObjectName(QStringLiteral("offscreen"));
  // The left edge is at 500, beyond the fixed width of 400. The explicit hide also keeps Qt from
  // showing the container along with the dialog, and its children stay invisible with it.
  offscreen->setGeometry(kWidth + 100, 0, 500, 400);
  offscreen->hide();
  QWidget* off = offscreen;
  fieldLabel(off, QStringLiteral("Password:"), {0, 0, 90, 20});
  password = named(new QLineEdit(off), "password");
  password->setGeometry(100, 0, 200, 20);
  Check1 = named(new QCheckBox(QStringLiteral("Preserve path info"), off), "Check1");
  Check1->setGeometry(100, 24, 200, 20);
  fieldLabel(off, QStringLiteral("Nome Brano"), {0, 48, 90, 20});
  Text1 = named(new QLineEdit(off), "Text1");
  Text1->setGeometry(100, 48, 200, 20);
  Command1 = named(new ui::Button(QStringLiteral("..."), off), "Command1");
  Command1->setGeometry(304, 48, 30, 20);
  Command2 = named(new ui::Button(QStringLiteral("&Refresh"), off), "Command2");
  Command2->setGeometry(340, 48, 80, 20);
  fieldLabel(off, QStringLiteral("ZIP content:"), {0, 72, 90, 20});
  lv = named(new QTreeWidget(off), "lv");
  lv->setRootIsDecorated(false);
  // The order fixes the column indexes for code that fills or reads rows: 0 is Name, 4 is Comment.
  lv->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Size"),
                       QStringLiteral("Compressed"), QStringLiteral("Comment")});
  lv->setGeometry(0, 96, 420, 120);
  Command3 = named(new ui::Button(QStringLiteral("&Extract selected file(s)..."), off), "Command3");
  Command3->setGeometry(0, 220, 200, 22);
  Command6 = named(new ui::Button(QStringLiteral("Remove selected file..."), off), "Command6");
  Command6->setGeometry(204, 220, 160, 22);
  Command7 = named(new ui::Button(QStringLiteral("Wildcards extract"), off), "Command7");
  Command7->setGeometry(0, 246, 160, 22);
  fieldLabel(off, QStringLiteral("File(s) to add to archive (* and ? are allowed) :"),
             {0, 272, 300, 20});
  Text2 = named(new QLineEdit(off), "Text2");
  Text2->setGeometry(0, 296, 300, 20);
  Command4 = named(new ui::Button(QStringLiteral("..."), off), "Command4");
  Command4->setGeometry(304, 296, 30, 20);
  CmdSave = named(new ui::Button(QStringLiteral("TITOLO"), off), "CmdSave");
  CmdSave->setGeometry(340, 296, 80, 20);
}

}  // namespace quorvel
