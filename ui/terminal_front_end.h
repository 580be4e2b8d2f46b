// The terminal front end: messages as text, the selection read from standard input, a progress line.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "engine/front_end.h"

namespace ovl {

struct TerminalOptions {
  bool yes = false;         // every item, every question answered yes
  bool interactive = true;  // the output is a terminal: progress redrawn in place
};

class TerminalFrontEnd : public FrontEnd, public RunView {
 public:
  TerminalFrontEnd(std::istream& in, std::ostream& out, TerminalOptions options);

  // FrontEnd
  void ShowNotice(Notice notice) override;
  DialogEnd RunUpdateDialog(SharedState& state) override;

  // RunView
  void SetButtonCaption(const std::string& caption) override;
  void ShowProgressArea(const std::string& serverLabel) override;
  void SetStatusText(const std::string& text) override;
  void SetProgressRange(int low, int high) override;
  void SetProgressPos(int pos) override;
  void OnFileStarted(const std::string& name) override;
  void ShowError(const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void ResetSelectionView() override;
  void EndDialog(bool finished) override;

 private:
  struct Item {
    std::string text;
    std::string versionLine;
    std::string comment;
  };
  // The item numbers of one line, or nothing when it names no valid item; `cancelled` at an empty line or
  // the end of input.
  bool ReadSelection(std::size_t itemCount, bool& first, bool& second);
  void PrintMessage(const std::string& caption, const std::string& text);
  void DrawProgress();
  void EndProgressLine();

  std::istream& in_;
  std::ostream& out_;
  TerminalOptions options_;
  std::string status_;
  std::string file_;
  int high_ = 0;
  int pos_ = 0;
  bool progressShown_ = false;
  bool ended_ = false;
  bool finished_ = false;
};

}  // namespace ovl
