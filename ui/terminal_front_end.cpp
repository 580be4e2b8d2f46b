#include "ui/terminal_front_end.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "app/shared_state.h"
#include "base/text_utils.h"
#include "engine/update_run.h"

namespace ovl {
namespace {

constexpr int kBarWidth = 30;

std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

// A comment's backslash-n pairs are its line breaks.
std::string CommentLines(std::string comment) {
  ReplaceAll(comment, "\\n", "\n");
  return comment;
}

bool IsYes(std::string answer) {
  answer = LowerAscii(answer);
  while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\r')) answer.pop_back();
  return answer == "o" || answer == "oui" || answer == "y" || answer == "yes";
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(std::istream& in, std::ostream& out, TerminalOptions options)
    : in_(in), out_(out), options_(options) {}

void TerminalFrontEnd::PrintMessage(const std::string& caption, const std::string& text) {
  EndProgressLine();
  out_ << Utf8(caption) << " : " << Utf8(text) << "\n" << std::flush;
}

void TerminalFrontEnd::ShowNotice(Notice notice) { PrintMessage(NoticeCaption(notice), NoticeText(notice)); }

bool TerminalFrontEnd::ReadSelection(std::size_t itemCount, bool& first, bool& second) {
  for (;;) {
    out_ << "Num\xC3\xA9ros des mises \xC3\xA0 jour \xC3\xA0 effectuer (Entr\xC3\xA9" "e pour annuler) : "
         << std::flush;
    std::string line;
    if (!std::getline(in_, line)) return false;
    for (char& c : line) {
      if (c == ',' || c == ';' || c == '\t' || c == '\r') c = ' ';
    }
    if (line.find_first_not_of(' ') == std::string::npos) return false;
    std::istringstream words(line);
    first = second = false;
    for (std::string word; words >> word;) {
      if (word == "1") first = true;
      if (word == "2" && itemCount >= 2) second = true;
    }
    if (first || second) return true;
    ShowNotice(Notice::NothingSelected);
  }
}

DialogEnd TerminalFrontEnd::RunUpdateDialog(SharedState& state) {
  std::vector<Item> items;
  const auto add = [&](const std::string& name, const VersionRecord& record) {
    items.push_back({name + record.version, "Version " + record.version + " - " + record.date, record.comment});
  };
  if (state.softwareUpdateAvailable) add("Ondaleo ", state.remoteSoftware);
  if (state.radioListUpdateAvailable) add("Liste des radios ", state.remoteRadioList);

  out_ << "Mise \xC3\xA0 jour Ondaleo\n"
       << "Les mises \xC3\xA0 jours suivantes sont disponibles.\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    out_ << "  " << i + 1 << ". " << Utf8(items[i].text) << "\n"
         << "     " << Utf8(items[i].versionLine) << "\n";
    std::istringstream comment(Utf8(CommentLines(items[i].comment)));
    for (std::string line; std::getline(comment, line);) out_ << "     " << line << "\n";
  }

  bool first = options_.yes;
  bool second = options_.yes && items.size() >= 2;
  if (!options_.yes && !ReadSelection(items.size(), first, second)) return DialogEnd::Cancelled;

  UpdateRun run(state, *this);
  run.OnDownloadButton(first, second);
  run.Channel().Pump([&] { return !run.Waiting(); });
  EndProgressLine();
  if (run.State() != kComplete) return DialogEnd::Failed;
  run.OnDownloadButton(first, second);  // "Terminer"
  return finished_ ? DialogEnd::Finished : DialogEnd::Cancelled;
}

void TerminalFrontEnd::SetButtonCaption(const std::string& caption) { (void)caption; }

void TerminalFrontEnd::ShowProgressArea(const std::string& serverLabel) {
  out_ << Utf8(serverLabel) << "\n" << std::flush;
}

void TerminalFrontEnd::SetStatusText(const std::string& text) {
  status_ = Utf8(text);
  if (options_.interactive) {
    DrawProgress();
  } else if (status_.rfind("T\xC3\xA9l\xC3\xA9" "chargement", 0) != 0) {
    // Download texts are printed with their file name when the file starts.
    out_ << status_ << "\n" << std::flush;
  }
}

void TerminalFrontEnd::SetProgressRange(int low, int high) {
  (void)low;
  high_ = high;
}

void TerminalFrontEnd::SetProgressPos(int pos) { pos_ = pos; }

void TerminalFrontEnd::OnFileStarted(const std::string& name) {
  file_ = Utf8(name);
  if (options_.interactive) {
    DrawProgress();
  } else {
    out_ << status_ << " " << file_ << "\n" << std::flush;
  }
}

void TerminalFrontEnd::DrawProgress() {
  // As the dialog's bar: the position of the file under way within the batch's range, full at its last file.
  const int filled = high_ > 0 ? kBarWidth * std::min(pos_, high_) / high_ : kBarWidth;
  out_ << "\r\x1b[K[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << status_;
  if (!file_.empty() && status_.rfind("T\xC3\xA9l\xC3\xA9" "chargement", 0) == 0) out_ << " " << file_;
  out_ << std::flush;
  progressShown_ = true;
}

void TerminalFrontEnd::EndProgressLine() {
  if (progressShown_) out_ << "\n" << std::flush;
  progressShown_ = false;
}

void TerminalFrontEnd::ShowError(const std::string& text) { PrintMessage("Erreur", text); }

bool TerminalFrontEnd::AskYesNo(const std::string& caption, const std::string& text) {
  EndProgressLine();
  out_ << Utf8(caption) << " : " << Utf8(text) << " [o/n] " << std::flush;
  if (options_.yes) {
    out_ << "o\n" << std::flush;
    return true;
  }
  std::string answer;
  const bool yes = std::getline(in_, answer) && IsYes(answer);
  if (!in_) out_ << "\n";
  return yes;
}

void TerminalFrontEnd::ResetSelectionView() { file_.clear(); }

void TerminalFrontEnd::EndDialog(bool finished) {
  ended_ = true;
  finished_ = finished;
}

}  // namespace ovl
