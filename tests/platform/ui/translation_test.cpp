// The window's language: the shipped English catalogue covers every text of the window's
// inventories, texts are translated whole, with values, line by line and before a number,
// and a window goes to English and back to its texts exactly as written.
#include "platform/ui/translation.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QToolTip>
#include <QTranslator>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include "qt_app.h"

namespace quorvel::ui {
namespace {

// The quoted texts of a markdown table row's cells, split outside code spans.
QStringList cellsOf(const QString& row) {
  // The first pipe is dropped, then each pipe outside backticks closes a cell: | `a|b` | c | gives
  // two cells, the first with its inner pipe intact. Cells keep their surrounding spaces, and text
  // after the last pipe is lost, so a row needs its closing pipe.
  QStringList cells;
  QString cur;
  bool code = false;
  for (QChar ch : row.trimmed().mid(1)) {
    if (ch == u'`') code = !code;
    if (ch == u'|' && !code) {
      cells << cur;
      cur.clear();
    } else {
      cur += ch;
    }
  }
  return cells;
}

// A file that cannot be opened gives a null string, which the catalogue test treats like an empty
// file and skips on.
QString readShared(const char* name) {
  QFile f(QStringLiteral(QUORVEL_SOURCE_DIR "/../shared/") + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// messages.md: the first column's `"…"` texts of the shown sections (message boxes, dialogs,
// captions, texts set at run time, captions and tooltips, the encoder's errors), and the
// dialog filters; not the file names, the encoder's source names or the texts never shown.
QSet<QString> messageTexts(const QString& md) {
  // The match ends at a quote followed by a backtick, not at the first quote, so a text may itself
  // contain quotes.
  static const QRegularExpression quoted(QStringLiteral("`\"(.*?)\"`"));
  QSet<QString> out;
  int section = 0;
  bool sourceNames = false;
  for (const QString& line : md.split(u'\n')) {
    // A heading such as "## 3. Dialogs" gives 3. One without a leading number gives 0, as do the
    // lines before the first heading, and both are skipped below.
    if (line.startsWith(QLatin1String("## "))) section = line.mid(3).section(u'.', 0, 0).toInt();
    if (section == 6 || section == 8 || section == 0) continue;
    QString where;
    if (line.startsWith(u'|')) {
      const QStringList cells = cellsOf(line);
      if (cells.isEmpty()) continue;
      // The table's header row switches the state, which then lasts over the rows that follow,
      // even past a new section, until a header starting with "| Text" ends it.
      if (line.startsWith(QLatin1String("| Source name"))) sourceNames = true;
      if (line.startsWith(QLatin1String("| Text"))) sourceNames = false;
      if (sourceNames) continue;
      where = cells[0];
    } else if (line.startsWith(QLatin1String("- "))) {
      where = line;
    }
    // For lines that are neither a table row nor a list item, the searched string is still empty
    // and adds nothing.
    for (auto it = quoted.globalMatch(where); it.hasNext();) out.insert(it.next().captured(1));
  }
  out.remove(QStringLiteral("Tahoma"));  // the lyrics pane's font
  return out;
}

// controls.md: the quoted texts of the "Caption / text" and "Tooltip" columns, without the
// remarks in brackets and the tags.
QSet<QString> controlTexts(const QString& md) {
  static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
  // Tags are quoted too, so they are cut from the cell before the quotes are read; otherwise their
  // values would count as captions.
  static const QRegularExpression tag(QStringLiteral("tag \"[^\"]*\""));
  QSet<QString> out;
  for (const QString& line : md.split(u'\n')) {
    if (!line.startsWith(u'|') || line.startsWith(QLatin1String("|---"))) continue;
    const QStringList cells = cellsOf(line);
    for (int col : {2, 3}) {
      if (col >= cells.size()) continue;
      QString cell = cells[col];
      cell.remove(tag);
      QString kept;
      int depth = 0;
      bool inQuote = false;
      for (QChar ch : cell) {
        if (ch == u'"') inQuote = !inQuote;
        // Brackets open a remark only outside quotes. From "A(B)" (was "C") the text A(B) survives
        // whole, while the remark goes together with the quoted C inside it.
        if (!inQuote && ch == u'(') ++depth;
        if (depth == 0) kept += ch;
        // The depth drops after the append above, so the closing bracket is left out with its
        // remark. The check for a positive depth keeps a stray bracket from making it negative,
        // which would stop all further copying.
        if (!inQuote && ch == u')' && depth > 0) --depth;
      }
      for (auto it = quoted.globalMatch(kept); it.hasNext();) out.insert(it.next().captured(1));
    }
  }
  return out;
}

// One catalogue message: the text as written, and the comment that tells apart equal texts with
// different translations. The comment is empty when the message has none.
struct CatalogueEntry {
  QString source, which;
};

// Walks the XML source of the catalogue, because a QTranslator can look a text up but cannot list
// what it holds. A failed open returns an empty list, and an XML error ends the loop with the
// entries read so far, so callers must check the size.
std::vector<CatalogueEntry> shippedSources() {
  std::vector<CatalogueEntry> out;
  QFile ts(QStringLiteral(":/i18n/quorvel_en.ts"));
  if (!ts.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&ts);
  CatalogueEntry e;
  while (!xml.atEnd()) {
    xml.readNext();
    // Clearing the entry at each start keeps a message without a comment from inheriting the one
    // before it.
    if (xml.isStartElement() && xml.name() == QLatin1String("message")) e = {};
    if (xml.isStartElement() && xml.name() == QLatin1String("source"))
      e.source = xml.readElementText();
    if (xml.isStartElement() && xml.name() == QLatin1String("comment"))
      e.which = xml.readElementText();
    if (xml.isEndElement() && xml.name() == QLatin1String("message")) out.push_back(e);
  }
  return out;
}

// Words of the written texts that an English window must not show.
const char* const kItalianWords[] = {
    " non ",    "PREMI",     "Salva",  "Crea ",         "Registrazione", "Fatto",      "Configura",
    "Opzioni",  "Titolo",    "TITOLO", "Tonalità",      "Autori",        "Interprete", "Inserire",
    "Attivo",   "Annullata", "Scheda", "Schermo",       "Colori",        "Correzione", "Funzione",
    "Confermi", "CREATO",    "Brano",  "REGISTRAZIONE", "Uscita",        "Ingresso",   "è ",
    "SI)",      "Mib",       "Sol"};

// The language set by one test would still be in force in the next, so the fixture goes back to
// the original texts after each test, also when an ASSERT has left the body early.
class WindowLanguage : public ::testing::Test {
 protected:
  // Inside this namespace, testing means quorvel::testing; GoogleTest's own names need the leading
  // colons.
  void SetUp() override { testing::qtApp(); }
  void TearDown() override { setLanguage(ui::Language::Original); }
};

TEST_F(WindowLanguage, TheShippedCatalogueHasAnEnglishTextForEveryTextOfTheWindow) {
  const QString messages = readShared("messages.md");
  const QString controls = readShared("controls.md");
  if (messages.isEmpty() || controls.isEmpty())
    GTEST_SKIP() << "the shared inventories are not beside the checkout";
  QSet<QString> texts = messageTexts(messages);
  const QSet<QString> fromControls = controlTexts(controls);
  // Without these lower bounds, a changed table layout could yield few or no texts and the loop
  // below would pass having checked almost nothing.
  ASSERT_GT(texts.size(), 150) << "messages.md read wrongly";
  ASSERT_GT(fromControls.size(), 80) << "controls.md read wrongly";
  texts.unite(fromControls);
  // The samples pin exact spacing, with double, leading and trailing blanks, and brackets inside
  // quotes, all of which the parsers must leave alone.
  for (const char* sample : {"PREMI STOP", "Crea KPX(SI)  Crea Wave(NO) ", "EqEffects  On/Off",
                             " Press Play", "Salva Configurazione", "Tonalità"})
    ASSERT_TRUE(texts.contains(QString::fromUtf8(sample))) << sample;

  QTranslator shipped;  // the compiled file the program carries
  ASSERT_TRUE(shipped.load(QStringLiteral(":/i18n/quorvel_en.qm")));
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    // The translator is asked directly because it returns an empty string for a missing text,
    // whereas translated() hands an unknown text back unchanged and would hide the gap.
    const QString english = shipped.translate("Quorvel", text.toUtf8().constData());
    EXPECT_FALSE(english.isEmpty()) << "no English text";
    // This is a case-sensitive search for parts of the text, not for whole words: an English text
    // with "Solo" in it would fail on "Sol".
    for (const char* word : kItalianWords)
      EXPECT_FALSE(english.contains(QString::fromUtf8(word))) << english.toStdString();
  }
}

TEST_F(WindowLanguage, AnEnglishTextThatIsAlsoWrittenSomewhereTranslatesToItself) {
  // A text translated twice (set translated, then met again by a window's walk) must not
  // change again.
  ASSERT_TRUE(setLanguage(ui::Language::English));
  const std::vector<CatalogueEntry> all = shippedSources();
  ASSERT_GT(all.size(), 200u);
  // All sources are collected first, since an English text may equal a source that comes later in
  // the catalogue.
  QSet<QString> sources;
  for (const CatalogueEntry& e : all) sources.insert(e.source);
  for (const CatalogueEntry& e : all) {
    const QString english = translated(e.source, e.which);
    EXPECT_FALSE(english.isEmpty()) << e.source.toStdString();
    if (sources.contains(english)) {
      // If A became B and B were itself a source for C, a second pass would turn A into C. The
      // second call passes no control name, so the plain meaning of the text is what must stay
      // fixed.
      EXPECT_EQ(translated(english), english) << e.source.toStdString();
    }
  }
}

TEST_F(WindowLanguage, TextsWholeWithValuesLineByLineAndBeforeANumber) {
  const struct {
    const char* text;
    // Name of the control that shows the text. It picks between meanings: "Midi" has one English
    // text for Cmd_Stop, another for Cmd_play and a third when no name is given.
    const char* which;
    const char* english;
  } cases[] = {
      {"PREMI STOP", "", "PRESS STOP first"},
      {"Only Stereo ", "", "Only for stereo songs"},
      {"Midi", "Cmd_Stop", "Stop the MIDI song (Esc)"},
      {"Midi", "Cmd_play", "Play the MIDI song (Space)"},
      {"Midi", "", "MIDI"},
      {"La scelta vale fino alla chiusura ma non è stata salvata: /x/quorvel.ini cannot be written",
       "",
       "The choice holds until you quit, but it could not be saved: /x/quorvel.ini cannot be "
       "written"},
      {"Il dispositivo di ingresso \"USB Mic\" non c'è più.", "",
       "The input device \"USB Mic\" is gone."},
      // A value that is a text of its own is translated too.
      {"La latenza non è stata misurata. L'ingresso di registrazione non si apre.\r\n\r\n"
       "La correzione resta 12 ms.",
       "",
       "The latency was not measured. The recording input does not open.\r\n\r\n"
       "The correction stays 12 ms."},
      {"Can't start recording\r\n\r\nerror code: 5", "",
       "The recording cannot start\r\n\r\nerror code: 5"},
      {"Bpm: 120.0", "", "BPM: 120.0"},
      {"Pos: 4096", "", "Position: 4096"},
      // Song data and values stay as they are.
      {"Twinkle twinkle - Quorvel", "", "Twinkle twinkle - Quorvel"},
      {"03:05", "", "03:05"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const QString text = QString::fromUtf8(c.text);
    // Each turn starts in the original language, where even a text with a translation must come
    // back untouched. The switch back at the end of the turn sets this up for the next case.
    EXPECT_EQ(translated(text, QLatin1String(c.which)), text) << "as written before English";
    ASSERT_TRUE(setLanguage(ui::Language::English));
    EXPECT_EQ(translated(text, QLatin1String(c.which)), QString::fromUtf8(c.english));
    ASSERT_TRUE(setLanguage(ui::Language::Original));
  }
  // The same call gives two results around the switch, so tr() goes by the language in force when
  // it is called. A caller that stores the result holds a text of that moment.
  EXPECT_EQ(tr("EQ/OFF"), QStringLiteral("EQ/OFF"));
  ASSERT_TRUE(setLanguage(ui::Language::English));
  EXPECT_EQ(tr("EQ/OFF"), QStringLiteral("EQ OFF"));
}

TEST_F(WindowLanguage, AWindowGoesToEnglishAtOnceAndBackToItsTextsAsWritten) {
  // The window is never shown and no event loop runs, so the changes checked below must happen
  // within setLanguage() itself. The controls are its children and are deleted with it.
  QWidget window;
  window.setWindowTitle(QStringLiteral("Crea KPX File"));
  auto* load = new QPushButton(QStringLiteral("LOAD FILE"), &window);
  load->setObjectName(QStringLiteral("CmdCarica"));
  load->setToolTip(QStringLiteral("Load Midi/Mp3/KPX"));
  auto* stop = new QPushButton(&window);
  // The object name stands in for the control name here: without it this tooltip would become
  // plain "MIDI".
  stop->setObjectName(QStringLiteral("Cmd_Stop"));
  stop->setToolTip(QStringLiteral("Midi"));
  auto* eq = new QPushButton(QStringLiteral("EQ/ON"), &window);
  auto* bpm = new QLabel(QStringLiteral("Bpm: "), &window);
  auto* song = new QLabel(QStringLiteral("Pitch"), &window);  // a song named like a caption
  // Marked before the switch, because the text alone cannot show whether it is a caption or song
  // data.
  keepAsWritten(song);
  auto* bar = new QMenuBar(&window);
  QMenu* options = bar->addMenu(QStringLiteral("Opzioni"));
  // A QAction is not a widget, so a walk over child widgets alone would miss its text.
  QAction* save = options->addAction(QStringLiteral("Salva Configurazione"));
  auto* list = new QTreeWidget(&window);
  list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});

  ASSERT_TRUE(setLanguage(ui::Language::English));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Make a KPX Package"));
  EXPECT_EQ(load->text(), QStringLiteral("LOAD SONG"));
  EXPECT_EQ(load->toolTip(), QStringLiteral("Load a MIDI, MP3 or KPX song (Ctrl+O)"));
  EXPECT_EQ(stop->toolTip(), QStringLiteral("Stop the MIDI song (Esc)"));
  EXPECT_EQ(options->title(), QStringLiteral("Options"));
  EXPECT_EQ(save->text(), QStringLiteral("Save Settings"));
  EXPECT_EQ(song->text(), QStringLiteral("Pitch"));
  EXPECT_EQ(eq->text(), QStringLiteral("EQ ON"));

  // Handlers set texts while the window is in English, as they do while a song plays.
  eq->setText(tr("EQ/OFF"));
  // The label held just "Bpm: " at the switch. Going back must restore the caption and keep the
  // number added since, giving "Bpm: 120.0" rather than the text remembered from before.
  bpm->setText(tr("Bpm: ") + QStringLiteral("120.0"));
  // A window made now is translated as it appears.
  QDialog later;
  later.setWindowTitle(QStringLiteral("Configura Scheda Audio"));
  auto* out = new QLabel(QStringLiteral("Uscita:"), &later);
  // Showing the dialog is what translates it, so the title and its child label are checked
  // straight after, with no further call to setLanguage().
  later.show();
  EXPECT_EQ(later.windowTitle(), QStringLiteral("Sound Devices..."));
  EXPECT_EQ(out->text(), QStringLiteral("Output:"));

  // A tooltip as it pops up: already in English, and for this control.
  QToolTip::showText(QPoint(10, 10), stop->toolTip(), stop);
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Stop the MIDI song (Esc)"));
  QToolTip::hideText();

  ASSERT_TRUE(setLanguage(ui::Language::Original));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Crea KPX File"));
  EXPECT_EQ(load->text(), QStringLiteral("LOAD FILE"));
  EXPECT_EQ(load->toolTip(), QStringLiteral("Load Midi/Mp3/KPX"));
  EXPECT_EQ(stop->toolTip(), QStringLiteral("Midi"));
  EXPECT_EQ(options->title(), QStringLiteral("Opzioni"));
  EXPECT_EQ(save->text(), QStringLiteral("Salva Configurazione"));
  // The button read "EQ/ON" before the switch, but its state changed in English, so the text that
  // returns must be that of the new state.
  EXPECT_EQ(eq->text(), QStringLiteral("EQ/OFF"));
  EXPECT_EQ(bpm->text(), QStringLiteral("Bpm: 120.0"));
  EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Name"));
  // This dialog was first translated on being shown, after the switch, and its written texts must
  // have been kept from that point.
  EXPECT_EQ(later.windowTitle(), QStringLiteral("Configura Scheda Audio"));
  EXPECT_EQ(out->text(), QStringLiteral("Uscita:"));
}

// Needs no fixture, as these conversions neither touch widgets nor change the language. Both "en"
// and "English" are accepted, but the code written back is "en", which reads in again as the same
// language.
TEST(LanguageNames, AsTypedOnTheCommandLineAndKeptInTheOptionsFile) {
  EXPECT_EQ(languageNamed(QStringLiteral("en")), ui::Language::English);
  EXPECT_EQ(languageNamed(QStringLiteral("English")), ui::Language::English);
  EXPECT_EQ(languageNamed(QStringLiteral("original")), ui::Language::Original);
  // An unknown or empty name gives nullopt instead of a default, leaving the choice to the caller.
  // The written texts go by "original", so "it" is unknown.
  EXPECT_EQ(languageNamed(QStringLiteral("it")), std::nullopt);
  EXPECT_EQ(languageNamed(QString()), std::nullopt);
  EXPECT_EQ(languageCode(ui::Language::English), QStringLiteral("en"));
  EXPECT_EQ(languageCode(ui::Language::Original), QStringLiteral("original"));
}

}  // namespace
}  // namespace quorvel::ui
