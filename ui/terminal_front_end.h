// The terminal front end: messages as text, the selection read from standard input, a progress line.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/front_end.h"

namespace ovl {

struct TerminalOptions {
  bool yes = false;         // every item, every question answered yes
  bool interactive = true;  // the output is a terminal: progress redrawn in place
};

class TerminalFrontEnd : public FrontEnd, public RunObserver {
 public:
  TerminalFrontEnd(std::istream& in, std::ostream& out, TerminalOptions options);

  // FrontEnd
  void ShowNotice(Notice notice) override;
  DialogEnd RunUpdateDialog(const RunInputs& inputs) override;

  // RunObserver
  void OnPhase(RunPhase phase) override;
  void OnProgress(const Progress& progress) override;
  void OnStep(RunStep step) override;
  void OnError(const RunError& error) override;
  bool Ask(Question question) override;

 private:
  // The items named on one line of input, or nothing at an empty line or the end of input.
  std::optional<Selection> ReadSelection(const std::vector<Item>& items);
  void PrintMessage(const std::string& caption, const std::string& text);
  // The status line, and on a terminal the bar before it, redrawn in place.
  void ShowStatus(const std::string& text);
  void DrawProgress();
  void EndProgressLine();

  std::istream& in_;
  std::ostream& out_;
  TerminalOptions options_;
  std::string status_;
  std::string file_;
  bool downloading_ = false;
  std::string serverUrl_;
  int high_ = 0;
  int pos_ = 0;
  bool progressShown_ = false;
};

}  // namespace ovl
