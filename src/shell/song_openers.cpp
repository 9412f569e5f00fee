#include "shell/song_openers.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <cstdio>

#include "common/input_file.h"
#include "platform/ui/button.h"
#include "shell/song_loading.h"
#include "shell/window_title.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

namespace {

QString escapedForMenu(QString text) {
  return text.replace(u'&', QStringLiteral("&&"));
}

QString fileNameOf(const QString& path) {
  return path.mid(path.lastIndexOf(u'/') + 1);
}

QString folderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

SongOpeners::SongOpeners(AppContext& ctx, SongLoading& loading)
    : ctx_(ctx), loading_(loading), recent_(ctx.folder.file(kRecentSongsFile)) {
  if (Controls* c = ctx_.controls; c && c->MnuRecent) {
    // Entries follow LOAD FILE: greyed while it cannot be pressed, as after a load.
    QObject::connect(c->MnuRecent, &QMenu::aboutToShow, &guard_, [this] {
      const bool usable = loadButtonUsable();
      for (QAction* a : ctx_.controls->MnuRecent->actions()) a->setEnabled(usable);
    });
    c->MnuRecent->setToolTipsVisible(true);
    fillMenu();
  }
}

SongOpeners::~SongOpeners() = default;

void SongOpeners::note(const QString& fault) const {
  if (!fault.isEmpty()) std::fprintf(stderr, "quorvel: %s\n", qPrintable(fault));
}

void SongOpeners::readList() {
  if (listRead_) return;
  listRead_ = true;
  note(recent_.load());
}

void SongOpeners::start() {
  readList();
  fillMenu();
}

bool SongOpeners::loadButtonUsable() const {
  const Controls* c = ctx_.controls;
  return c && c->CmdCarica && c->CmdCarica->isEnabled() && !QApplication::activeModalWidget();
}

void SongOpeners::loaded(const QString& song) {
  if (ctx_.window) ctx_.window->setWindowTitle(mainWindowTitle(song));
  if (song.isEmpty()) return;
  readList();
  note(recent_.add(song));
  fillMenu();
}

bool SongOpeners::takesDrops() {
  return loadButtonUsable();
}

void SongOpeners::filesDropped(const QStringList& paths) {
  if (paths.isEmpty() || !loadButtonUsable()) return;
  // The first that the load dialog would take; when none would, the first, so the person
  // hears why it is not a song.
  QString chosen = paths.first();
  for (const QString& p : paths)
    if (chosenFileProblem(p).isEmpty()) {
      chosen = p;
      break;
    }
  loading_.loadFile(chosen);
}

void SongOpeners::openSong(const QString& path) {
  if (loadButtonUsable()) loading_.loadFile(path);
}

void SongOpeners::openRecent(const QString& path) {
  if (!loadButtonUsable()) return;
  loading_.loadFile(path);
  // The load has said it is not found; a song that is gone leaves the list.
  if (isMissingFile(path)) {
    note(recent_.remove(path));
    fillMenu();
  }
}

void SongOpeners::fillMenu() {
  QMenu* menu = ctx_.controls ? ctx_.controls->MnuRecent : nullptr;
  if (!menu) return;
  // Later: the entry being chosen may be the one whose click got us here.
  for (QAction* a : menu->actions()) {
    menu->removeAction(a);
    a->deleteLater();
  }
  const QStringList& songs = recent_.songs();
  for (qsizetype i = 0; i < songs.size(); ++i) {
    const QString& path = songs[i];
    QString text = shownName(fileNameOf(path));
    // Two songs of one name tell themselves apart by their folders.
    int sameName = 0;
    for (const QString& other : songs) sameName += fileNameOf(other) == fileNameOf(path);
    if (sameName > 1) text += QStringLiteral("  (%1)").arg(shownName(folderOf(path)));
    const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
    QAction* a = menu->addAction(number + QStringLiteral("  ") + escapedForMenu(text));
    a->setObjectName(QStringLiteral("MnuRecentSong%1").arg(i + 1));
    a->setToolTip(shownName(path));
    a->setData(path);
    QObject::connect(a, &QAction::triggered, &guard_, [this, path] {
      // After the menu has closed, and never inside the entry's own signal.
      QMetaObject::invokeMethod(
          &guard_, [this, path] { openRecent(path); }, Qt::QueuedConnection);
    });
  }
  menu->setEnabled(!songs.isEmpty());
}

}  // namespace quorvel
