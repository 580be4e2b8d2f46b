#include "ui/terminal_front_end.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "base/text_utils.h"
#include "engine/update_run.h"
#include "ui/texts.h"

namespace ovl {
namespace {

constexpr int kBarWidth = 30;

std::string Utf8(const std::string& cp1252) {
  return Cp1252ToUtf8(cp1252);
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

void TerminalFrontEnd::ShowNotice(Notice notice) {
  PrintMessage(texts::NoticeCaption(notice), texts::NoticeText(notice));
}

std::optional<Selection> TerminalFrontEnd::ReadSelection(const std::vector<Item>& items) {
  for (;;) {
    out_ << "Num\xC3\xA9ros des mises \xC3\xA0 jour \xC3\xA0 effectuer (Entr\xC3\xA9"
            "e pour annuler) : "
         << std::flush;
    std::string line;
    if (!std::getline(in_, line)) return std::nullopt;
    for (char& c : line) {
      if (c == ',' || c == ';' || c == '\t' || c == '\r') c = ' ';
    }
    if (line.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    std::istringstream words(line);
    Selection selection;
    for (std::string word; words >> word;) {
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (word != std::to_string(i + 1)) continue;
        (items[i] == Item::Software ? selection.software : selection.radioList) = true;
      }
    }
    if (!selection.Empty()) return selection;
    ShowNotice(Notice::NothingSelected);
  }
}

DialogEnd TerminalFrontEnd::RunUpdateDialog(const RunInputs& inputs) {
  const std::vector<Item> items = inputs.OfferedItems();
  serverUrl_ = inputs.offer.serverUrl;
  out_ << Utf8(texts::kUpdateCaption) << "\n" << Utf8(texts::kAvailable) << "\n";
  for (std::size_t i = 0; i < items.size(); ++i) {
    const VersionRecord& record = inputs.RecordOf(items[i]);
    out_ << "  " << i + 1 << ". " << Utf8(texts::ItemText(items[i], record)) << "\n"
         << "     " << Utf8(texts::VersionLine(record)) << "\n";
    std::istringstream comment(Utf8(texts::DisplayComment(record.comment)));
    for (std::string line; std::getline(comment, line);) out_ << "     " << line << "\n";
  }

  Selection selection{true, true};
  if (!options_.yes) {
    const std::optional<Selection> chosen = ReadSelection(items);
    if (!chosen) return DialogEnd::Cancelled;
    selection = *chosen;
  }

  UpdateRun run(inputs, *this);
  run.Start(selection);
  run.Channel().Pump([&] { return !run.Waiting(); });
  EndProgressLine();
  // A completed run ends as "Terminer".
  return run.Phase() == RunPhase::Finished ? DialogEnd::Finished : DialogEnd::Failed;
}

void TerminalFrontEnd::OnPhase(RunPhase phase) {
  switch (phase) {
    case RunPhase::Running:
      out_ << Utf8(texts::ServerLabel(serverUrl_)) << "\n" << std::flush;
      break;
    case RunPhase::Finished:
      ShowStatus(texts::kFinished);
      break;
    case RunPhase::Failed:
      file_.clear();
      PrintMessage(texts::kErrorCaption, texts::kRunFailed);
      break;
    case RunPhase::Choosing:
      break;
  }
}

void TerminalFrontEnd::OnProgress(const Progress& progress) {
  // As the dialog's bar: the position of the file under way within the batch's range, full at its last file.
  high_ = progress.fileCount - 1;
  if (!progress.BatchDone()) pos_ = progress.fileIndex;
  if (!progress.BatchDone()) file_ = Utf8(progress.fileName);
  status_ = Utf8(texts::ProgressText(progress));
  downloading_ = true;
  if (options_.interactive) {
    DrawProgress();
  } else if (!progress.BatchDone()) {
    out_ << status_ << " " << file_ << "\n" << std::flush;
  }
}

void TerminalFrontEnd::OnStep(RunStep step) {
  ShowStatus(texts::StepText(step));
}

void TerminalFrontEnd::ShowStatus(const std::string& text) {
  status_ = Utf8(text);
  downloading_ = false;
  if (options_.interactive) {
    DrawProgress();
  } else {
    out_ << status_ << "\n" << std::flush;
  }
}

void TerminalFrontEnd::DrawProgress() {
  const int filled = high_ > 0 ? kBarWidth * std::min(pos_, high_) / high_ : kBarWidth;
  out_ << "\r\x1b[K[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << status_;
  // A download's status names the file under way (the batch's last one once it is done).
  if (downloading_ && !file_.empty()) out_ << " " << file_;
  out_ << std::flush;
  progressShown_ = true;
}

void TerminalFrontEnd::EndProgressLine() {
  if (progressShown_) out_ << "\n" << std::flush;
  progressShown_ = false;
}

void TerminalFrontEnd::OnError(const RunError& error) {
  PrintMessage(texts::kErrorCaption, texts::ErrorText(error));
}

bool TerminalFrontEnd::Ask(Question question) {
  EndProgressLine();
  out_ << Utf8(texts::QuestionCaption(question)) << " : " << Utf8(texts::QuestionText(question)) << " [o/n] "
       << std::flush;
  if (options_.yes) {
    out_ << "o\n" << std::flush;
    return true;
  }
  std::string answer;
  const bool yes = std::getline(in_, answer) && IsYes(answer);
  if (!in_) out_ << "\n";
  return yes;
}

}  // namespace ovl
