#pragma once
// "Print Lyrics" (CmdPrint): the checks, the question, the printer dialog and the printout
// of the loaded song's lyric lines.
namespace quorvel {

struct AppContext;

class LyricsPrinting {
 public:
  explicit LyricsPrinting(AppContext& ctx) : ctx_(ctx) {}

  void CmdPrint_Click();

 private:
  AppContext& ctx_;
};

}  // namespace quorvel
