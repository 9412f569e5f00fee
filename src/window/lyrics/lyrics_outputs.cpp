/*
 * Builds the printing, words window and colour objects on one context and wires them in a single
 * call; the print button's connection hangs on guard and ends when guard is destroyed.
 */
#include "window/lyrics/lyrics_outputs.h"

#include <QPushButton>

#include "platform/ui/button.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

LyricsOutputs::LyricsOutputs(AppContext& context, LyricsDisplay& display)
    : ctx(context), printing(context), words(context, display), colours(context, display) {}

void LyricsOutputs::connectSignals() {
  words.connectSignals();
  colours.connectSignals();
  if (Controls* c = ctx.controls; c && c->CmdPrint)
    QObject::connect(c->CmdPrint, &QPushButton::clicked, &guard,
                     [this] { printing.CmdPrint_Click(); });
}

}  // namespace quorvel
