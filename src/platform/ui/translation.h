#pragma once
// The window's language: its texts as written ("Original", the default) or in English, through
// Qt's translator with the written texts as the source (translations/quorvel_en.ts).
//
// Texts are translated at the edges rather than where each is written: the dialogs translate
// what they show, and every window's captions, tooltips, menus and title are translated when
// the window is first shown and again whenever the language changes. Each widget keeps the
// source of what it shows, so going back to "Original" gives the written text exactly.
// Texts a handler sets later go through tr() where they are set.
#include <QString>
#include <optional>

class QObject;
class QWidget;

namespace quorvel::ui {

enum class Language { Original, English };

// "original", "en" or "english" (any case); nullopt for anything else.
std::optional<Language> languageNamed(const QString& name);
// The name kept in the options file: "original" or "en".
QString languageCode(Language language);

Language language();
// Installs `language` on the application and translates every window there is. False, with
// the window left as it was, when the English catalogue cannot be loaded.
bool setLanguage(Language language);

// `source` as the window shows it in the current language. `which` names the control when one
// source text needs different translations on different controls (its object name).
QString tr(const char* source, const char* which = nullptr);
// A whole text as the window shows it: a text of the catalogue, one made from a catalogue
// text with values put in (%1 …), line by line, or a catalogue text followed by a number.
// Anything else (a song's title, a file name) is returned unchanged.
QString translated(const QString& text, const QString& which = {});

// The captions, tooltips, menus and title of `window` and everything in it, in the current
// language.
void translateWindow(QWidget* window);
// A widget that shows song data (titles, lyrics, file names): never translated.
void keepAsWritten(QObject* object);

}  // namespace quorvel::ui
