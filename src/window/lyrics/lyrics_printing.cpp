#include "window/lyrics/lyrics_printing.h"

#include <QPrinter>
#include <cstdio>

#include "lyrics/lyrics_printout.h"
#include "platform/ui/dialogs.h"
#include "tags/sylt_lyrics.h"
#include "window/context/app_context.h"

namespace quorvel {

using ui::MsgAnswer;
using ui::MsgButtons;
using ui::MsgIcon;

void LyricsPrinting::CmdPrint_Click() {
  PlayerState& s = ctx_.state;
  LyricTimeline& t = s.Lyrics;
  const SongKind kind = songKind(s.SongPath);
  // The audio play button clears HasSylt once it has started the lyric timers; the file
  // still carries its frame, and its lyrics print while it plays as before.
  const bool hasSylt =
      s.HasSylt || (kind == SongKind::Audio && sylt::SyltContr(s.SongPath).value_or(false));
  const PrintRefusal refusal = printRefusal(kind, hasSylt, t);
  if (refusal != PrintRefusal::None) {
    ctx_.dialogs.msgBox(refusalText(refusal), MsgButtons::Ok, MsgIcon::Question,
                        refusalTitle(refusal));
    return;
  }
  if (ctx_.dialogs.msgBox(QStringLiteral("Print ?"), MsgButtons::YesNo, MsgIcon::Information,
                          QString()) != MsgAnswer::Yes)
    return;

  const auto abort = [&](const QString& why) {
    if (!why.isEmpty()) std::fprintf(stderr, "quorvel: printing: %s\n", qPrintable(why));
    ctx_.dialogs.msgBox(QStringLiteral("Abort Print Job"), MsgButtons::Ok, MsgIcon::Question,
                        QString());
  };
  std::unique_ptr<QPrinter> printer = ctx_.dialogs.printerDialog();
  if (!printer) return abort(QString());

  // The display copy is made again from the lines, and what is printed is that copy.
  const int n = int(t.Lines.size()) - 1;
  t.LastLine = int16_t(n);
  t.LineTexts = t.Lines.mid(0, n + 1);
  QString error;
  if (!printLyrics(*printer, s.SongTitle, t.LineTexts, &error)) abort(error);
}

}  // namespace quorvel
