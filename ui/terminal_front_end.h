// The terminal front end: messages as text, the selection read from standard input, a progress line.
#pragma once

#include <chrono>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/front_end.h"

namespace ovl {

struct TerminalOptions {
  bool yes = false;              // every item, every question answered yes
  bool interactive = true;       // the output is a terminal: progress redrawn in place, text wrapped to it
  bool inputIsTerminal = true;   // the answers are typed (echoed by the terminal), not read from a file
  std::function<int()> columns;  // the terminal's width now; 80 when unset or unknown
  bool errorIsTerminal = true;   // problems and errors are read on a terminal: wrapped to it
  // A longer update check is said, with the server being asked.
  std::chrono::milliseconds checkShownAfter = kCheckShownAfter;
};

// Messages and questions go to `out`, problems and errors to `err`; each is wrapped at word boundaries to
// the width when it is a terminal, and written one line a message otherwise. On a terminal the progress is
// one line redrawn in place, never wider than the terminal; otherwise one line per file.
class TerminalFrontEnd : public FrontEnd, public RunObserver {
 public:
  TerminalFrontEnd(std::istream& in, std::ostream& out, std::ostream& err, TerminalOptions options);

  // FrontEnd
  void PrepareSkin(Settings& settings) override;
  // On standard output, once the check has taken kCheckShownAfter: on a terminal one line redrawn for each
  // server and erased at the end; otherwise a line for each server asked from then on.
  ServerChoice RunCheck(const UpdateCheck& check) override;
  void ShowNoServerAccepted(NoServerCause cause) override;
  void ShowAnotherCopyRunning(bool windowRaised) override;
  void ShowSigningFault(SigningFault fault) override;
  DialogEnd RunUpdateDialog(const RunInputs& inputs) override;

  // RunObserver
  void OnPhase(RunPhase phase) override;
  void OnProgress(const Progress& progress) override;
  void OnStep(RunStep step) override;
  void OnError(const RunError& error, Seen seen) override;
  void Ask(Question question, Answer answer) override;
  void ShowNotice(Notice notice) override;
  void ShowNothingNew(const Offer& offer) override;

 private:
  // The items named on one line of input, or nothing at an empty line or the end of input.
  std::optional<Selection> ReadSelection(const std::vector<Item>& items);
  // The width to wrap text for `to` at: the terminal's less one column, or none when `to` is no terminal.
  std::size_t WrapWidth(const std::ostream& to) const;
  // Prints a Windows-1252 text wrapped to the width, the first line after `first`, the others after `rest`.
  void PrintWrapped(std::ostream& to, const std::string& text, const std::string& first = {},
                    const std::string& rest = {});
  // Asks on the terminal: true for yes; the end of input answers no.
  bool AskYesNo(Question question);
  // Prints a question and reads its answer line; false at the end of input.
  bool Prompt(const std::string& text, std::string& answer);
  void PrintMessage(std::ostream& to, const std::string& caption, const std::string& text);
  // The status line, and on a terminal the bar before it, redrawn in place.
  void ShowStatus(const std::string& text);
  void DrawProgress();
  void EndProgressLine();
  void ShowCheckedServer(const std::string& serverUrl);
  int Columns() const;

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  TerminalOptions options_;
  std::string softwareDir_;
  // Windows-1252, as the catalogue and the server give them.
  std::string status_;
  std::string file_;
  std::string label_;  // the batch under way, and its amounts, for a narrow progress line
  std::string amounts_;
  bool downloading_ = false;
  std::string serverUrl_;
  int share_ = 0;               // of kProgressScale
  bool progressShown_ = false;  // a redrawn line is on the screen, its line break still to come
  // The file the last progress line named, away from a terminal: one line per file, however many events.
  std::optional<std::tuple<Batch, int, std::string>> fileShown_;
  // How the run under way ended, once it has.
  std::optional<RunPhase> ended_;
};

}  // namespace ovl
