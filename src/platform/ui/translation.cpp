/*
 * Switches the window's texts between their written form and English, using a compiled catalogue
 * and an index of its sources built once, on first need. setLanguage() installs or removes the
 * translator and the show filter, changes g_language and then walks the top-level widgets.
 * translateTree() hands each object to translateObject(), which sends its texts through retext();
 * that finds the source of what is shown and asks translated() for the new text. The catalogue and
 * g_language are shared without a lock and the walk changes widgets, so this belongs on the GUI
 * thread.
 */
#include "platform/ui/translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>
#include <vector>

namespace quorvel::ui {

namespace {

constexpr char kContext[] = "Quorvel";
// Dynamic property set by keepAsWritten(). It covers the one object that carries it; children are
// visited on their own and need their own mark.
constexpr char kAsWritten[] = "quorvelAsWritten";

// A catalogue text with values put in: its fixed pieces around (.*?) for each %n.
struct Pattern {
  QRegularExpression re;
  QString source;
  // A source with "%2" before "%1" gives {2, 1}, so group 1 holds the value for %2.
  std::vector<int> numbers;  // the %n of each captured group, in order
  // Characters outside the placeholders; a higher count means a more specific pattern, tried
  // earlier.
  qsizetype fixedLength = 0;
};

struct EnglishCatalogue {
  QTranslator translator;
  bool loaded = false;
  QSet<QString> sources;
  // Where two sources share one English text, the first in the catalogue is kept.
  QHash<QString, QString> sourceOf;  // an English text, back to the text it translates
  std::vector<Pattern> patterns;     // the most fixed text first
};

// When no installed translator knows the source, Qt hands the source back, so the result is usable
// either way.
QString translateWith(const QString& source, const QString& which) {
  const QByteArray s = source.toUtf8();
  const QByteArray w = which.toUtf8();
  return QCoreApplication::translate(kContext, s.constData(),
                                     w.isEmpty() ? nullptr : w.constData());
}

// Builds an anchored expression from a source, with its fixed pieces escaped. "Track %1 of %2"
// gives numbers {1, 2} and a fixedLength of 6 + 4 = 10. Gives nullopt for a source without
// placeholders or with too little fixed text to be recognised by.
std::optional<Pattern> patternOf(const QString& source) {
  static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
  Pattern p;
  p.source = source;
  QString re = QStringLiteral("\\A");
  qsizetype at = 0;
  for (auto it = placeholder.globalMatch(source); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QString fixed = source.mid(at, m.capturedStart() - at);
    re += QRegularExpression::escape(fixed) + QStringLiteral("(.*?)");
    p.fixedLength += fixed.size();
    p.numbers.push_back(m.captured(1).toInt());
    at = m.capturedEnd();
  }
  if (p.numbers.empty()) return std::nullopt;
  p.fixedLength += source.size() - at;
  if (p.fixedLength < 4) return std::nullopt;  // "%1%2" would match anything
  re += QRegularExpression::escape(source.mid(at)) + QStringLiteral("\\z");
  // A value spans lines only where the text itself does; else its lines go one by one.
  p.re =
      QRegularExpression(re, source.contains(u'\n') ? QRegularExpression::DotMatchesEverythingOption
                                                    : QRegularExpression::NoPatternOption);
  return p;
}

// The sources come from the catalogue's own text, shipped beside the compiled one.
void index(EnglishCatalogue& e) {
  QFile ts(QStringLiteral(":/i18n/quorvel_en.ts"));
  // Without this resource the index stays empty, and englishOf() then returns its texts unchanged;
  // tr() does not depend on the index.
  if (!ts.open(QIODevice::ReadOnly)) return;
  QXmlStreamReader xml(&ts);
  QString source, which;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("message")) {
        // Both are cleared for each message because the comment element is optional; otherwise one
        // message's comment would carry over to the next.
        source.clear();
        which.clear();
      } else if (xml.name() == QLatin1String("source")) {
        source = xml.readElementText();
      } else if (xml.name() == QLatin1String("comment")) {
        which = xml.readElementText();
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
      e.sources.insert(source);
      const QByteArray s = source.toUtf8(), w = which.toUtf8();
      // Asks the translator object directly, since it is not yet installed on the application
      // while the index is being built.
      const QString english =
          e.translator.translate(kContext, s.constData(), w.isEmpty() ? nullptr : w.constData());
      if (!english.isEmpty() && !e.sourceOf.contains(english)) e.sourceOf.insert(english, source);
      // englishOf() looks patterns up without a disambiguation, so messages that carry one are
      // left out.
      if (which.isEmpty())
        if (auto p = patternOf(source)) e.patterns.push_back(std::move(*p));
    }
  }
  // englishOf() takes the first match, so "File %1 saved" (11 fixed characters) has to come before
  // "%1 saved" (6), which would also match its texts. Equal lengths keep the catalogue's order.
  std::stable_sort(e.patterns.begin(), e.patterns.end(), [](const Pattern& a, const Pattern& b) {
    return a.fixedLength > b.fixedLength;
  });
}

EnglishCatalogue& english() {
  // Installed on the application for as long as it runs.
  static EnglishCatalogue* e = [] {
    auto* c = new EnglishCatalogue;
    c->loaded = c->translator.load(QStringLiteral(":/i18n/quorvel_en.qm"));
    if (c->loaded) index(*c);
    return c;
  }();
  return *e;
}

Language g_language = Language::Original;

// Splits a text into a lead and a closing number: "Volume: 75%" gives "Volume: " and "75%", "Pitch
// -5" gives "Pitch " and "-5". The lead is matched lazily, so the number takes its sign and all
// its digits.
const QRegularExpression& numberAtEnd() {
  static const QRegularExpression re(QStringLiteral("^(.*?)(-?[0-9][0-9.,:]*%?)$"),
                                     QRegularExpression::DotMatchesEverythingOption);
  return re;
}

// Tries the most exact reading first: a whole source, a text already in English, a pattern with
// values, separate lines, then a source followed by a number. What fits none of these comes back
// unchanged.
QString englishOf(const QString& text, const QString& which, bool byLines) {
  EnglishCatalogue& e = english();
  if (text.isEmpty()) return text;
  if (e.sources.contains(text)) return translateWith(text, which);
  // Stops a text that tr() has already translated from being matched against the patterns.
  if (e.sourceOf.contains(text)) return text;  // already in English
  for (const Pattern& p : e.patterns) {
    const QRegularExpressionMatch m = p.re.match(text);
    if (!m.hasMatch()) continue;
    QHash<int, QString> values;
    for (size_t i = 0; i < p.numbers.size(); ++i) {
      const QString v = m.captured(int(i) + 1);
      // A value that is itself a catalogue text is translated too; other values go in as they are.
      values.insert(p.numbers[i], e.sources.contains(v) ? translateWith(v, {}) : v);
    }
    // One pass, so a value holding "%2" is never filled in itself.
    const QString shape = translateWith(p.source, {});
    QString out;
    qsizetype at = 0;
    static const QRegularExpression placeholder(QStringLiteral("%([1-9])"));
    for (auto it = placeholder.globalMatch(shape); it.hasNext();) {
      const QRegularExpressionMatch ph = it.next();
      out += shape.mid(at, ph.capturedStart() - at);
      // A placeholder in the translation that has no captured value stays visible as written, such
      // as "%3".
      out += values.value(ph.captured(1).toInt(), ph.captured(0));
      at = ph.capturedEnd();
    }
    return out + shape.mid(at);
  }
  // The pieces hold no line feed and are passed with byLines off, so the recursion is one level
  // deep. Each line end is put back as found, whether "\r\n" or "\n".
  if (byLines && text.contains(u'\n')) {
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    QString out;
    qsizetype at = 0;
    for (auto it = lineEnd.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      out += englishOf(text.mid(at, m.capturedStart() - at), {}, false) + m.captured(0);
      at = m.capturedEnd();
    }
    return out + englishOf(text.mid(at), {}, false);
  }
  const QRegularExpressionMatch m = numberAtEnd().match(text);
  if (m.hasMatch() && e.sources.contains(m.captured(1)))
    return translateWith(m.captured(1), {}) + m.captured(2);
  return text;
}

// What `shown` was written as, when it is shown in `from`.
QString sourceOf(const QString& shown, Language from) {
  if (from == Language::Original || shown.isEmpty()) return shown;
  EnglishCatalogue& e = english();
  // Checked before the English index, so a text that is both a source and the English of another
  // source counts as the source.
  if (e.sources.contains(shown)) return shown;
  if (auto it = e.sourceOf.constFind(shown); it != e.sourceOf.constEnd()) return *it;
  // "Volume: 75%" is not in the index as a whole, so its lead is looked up and the number put
  // back. Texts made from a pattern are not traced back here; for those, the source kept by
  // retext() leads back.
  const QRegularExpressionMatch m = numberAtEnd().match(shown);
  if (m.hasMatch())
    if (auto it = e.sourceOf.constFind(m.captured(1)); it != e.sourceOf.constEnd())
      return *it + m.captured(2);
  return shown;
}

// One text of an object: its source kept beside it, so a later language starts from there.
void retext(QObject* o, const char* what, const QString& current, Language from,
            const std::function<void(const QString&)>& set, const QString& which = {}) {
  const QByteArray srcKey = QByteArrayLiteral("quorvelSource_") + what;
  const QByteArray shownKey = QByteArrayLiteral("quorvelShown_") + what;
  const QVariant kept = o->property(srcKey.constData());
  // The kept source counts only while the object still shows what was last put there. If a handler
  // has set another text since, the stored pair is stale and the source is worked out from the
  // current text, read as being in `from`.
  const QString source = kept.isValid() && o->property(shownKey.constData()).toString() == current
                             ? kept.toString()
                             : sourceOf(current, from);
  // Uses g_language as the target, so the new language must already be set when this runs; `from`
  // describes the old text only.
  const QString shown = translated(source, which);
  o->setProperty(srcKey.constData(), source);
  o->setProperty(shownKey.constData(), shown);
  // The pair is stored even when nothing changes, but the setter is skipped to spare the widget a
  // needless update.
  if (shown != current) set(shown);
}

// Qt's own dialogs speak for themselves; the texts we put in them are translated as they go in.
// A tooltip pops up with its control's text, translated already for that control.
bool isQtOwn(const QWidget* w) {
  return w->inherits("QMessageBox") || w->inherits("QFileDialog") || w->inherits("QInputDialog") ||
         w->inherits("QAbstractPrintDialog") || w->inherits("QColorDialog") ||
         w->inherits("QFontDialog") || w->inherits("QTipLabel");
}

void translateObject(QObject* o, Language from) {
  if (o->property(kAsWritten).toBool()) return;
  if (auto* a = qobject_cast<QAction*>(o)) {
    if (!a->isSeparator() && !a->text().isEmpty())
      retext(a, "text", a->text(), from, [a](const QString& s) { a->setText(s); });
    return;
  }
  auto* w = qobject_cast<QWidget*>(o);
  // Testing the window rather than the widget itself leaves out everything inside a Qt dialog, its
  // buttons and labels included. Objects that are neither actions nor widgets end here too.
  if (!w || isQtOwn(w->window())) return;
  if (w->isWindow() && !w->windowTitle().isEmpty())
    retext(w, "title", w->windowTitle(), from, [w](const QString& s) { w->setWindowTitle(s); });
  // The object name goes along as the disambiguation, so controls sharing one written tooltip can
  // have different translations.
  if (!w->toolTip().isEmpty())
    retext(
        w, "tip", w->toolTip(), from, [w](const QString& s) { w->setToolTip(s); }, w->objectName());
  if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
    retext(b, "text", b->text(), from, [b](const QString& s) { b->setText(s); });
  } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->text().isEmpty()) {
    retext(l, "text", l->text(), from, [l](const QString& s) { l->setText(s); });
  } else if (auto* g = qobject_cast<QGroupBox*>(w); g && !g->title().isEmpty()) {
    retext(g, "text", g->title(), from, [g](const QString& s) { g->setTitle(s); });
  } else if (auto* box = qobject_cast<QComboBox*>(w)) {
    // Device and encoding names are nobody's caption and stay as they are.
    for (int i = 0; i < box->count(); ++i) {
      // Sources are kept by position. When the entry at i has been replaced, its text no longer
      // matches the stored one and retext() starts afresh.
      const QByteArray key = QByteArrayLiteral("item") + QByteArray::number(i);
      retext(box, key.constData(), box->itemText(i), from,
             [box, i](const QString& s) { box->setItemText(i, s); });
    }
  } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
    // Just the header is translated; the rows of the tree are left alone.
    QTreeWidgetItem* h = t->headerItem();
    for (int i = 0; h && i < h->columnCount(); ++i) {
      const QByteArray key = QByteArrayLiteral("column") + QByteArray::number(i);
      retext(t, key.constData(), h->text(i), from, [h, i](const QString& s) { h->setText(i, s); });
    }
  }
}

void translateTree(QWidget* window, Language from) {
  if (!window) return;
  translateObject(window, from);
  for (QObject* o : window->findChildren<QObject*>()) translateObject(o, from);
}

// Windows made or filled after the language was set are translated as they appear.
class ShowWatcher final : public QObject {
 public:
  // Installed on the application, so it sees a window's Show event before the window does and the
  // texts are in place by then. Returning false lets the event go on to its receiver.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow())
      translateTree(static_cast<QWidget*>(watched), g_language);
    return false;
  }
};

ShowWatcher* watcher() {
  static ShowWatcher* w = new ShowWatcher;
  return w;
}

}  // namespace

std::optional<Language> languageNamed(const QString& name) {
  const QString n = name.trimmed().toLower();
  if (n == QLatin1String("original")) return Language::Original;
  if (n == QLatin1String("en") || n == QLatin1String("english")) return Language::English;
  return std::nullopt;
}

QString languageCode(Language language) {
  return language == Language::English ? QStringLiteral("en") : QStringLiteral("original");
}

Language language() {
  return g_language;
}

// The order matters: the catalogue is checked before anything changes, the translator is in place
// before any lookup, and g_language is set before the walk because translated() reads it. `from`
// keeps the old language so that the shown texts can be traced back.
bool setLanguage(Language language) {
  if (language == g_language) return true;
  EnglishCatalogue& e = english();
  if (language == Language::English && !e.loaded) return false;
  const Language from = g_language;
  if (language == Language::English) {
    QCoreApplication::installTranslator(&e.translator);
    qApp->installEventFilter(watcher());
  } else {
    QCoreApplication::removeTranslator(&e.translator);
    qApp->removeEventFilter(watcher());
  }
  g_language = language;
  // An application without widgets has no windows to walk; the language itself is switched all the
  // same.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    for (QWidget* w : QApplication::topLevelWidgets()) translateTree(w, from);
  return true;
}

// Relies on the installed translator alone, so with "Original" set, when ours is removed, the
// written text comes back.
QString tr(const char* source, const char* which) {
  return QCoreApplication::translate(kContext, source, which);
}

QString translated(const QString& text, const QString& which) {
  if (g_language == Language::Original) return text;
  return englishOf(text, which, true);
}

void translateWindow(QWidget* window) {
  // The texts are read as being in the current language already; sources that are still
  // untranslated are recognised as such.
  translateTree(window, g_language);
}

void keepAsWritten(QObject* object) {
  if (object) object->setProperty(kAsWritten, true);
}

}  // namespace quorvel::ui
