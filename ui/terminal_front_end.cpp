#include "ui/terminal_front_end.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/text_utils.h"
#include "base/threads.h"
#include "engine/task_queue.h"
#include "engine/update_run.h"
#include "records/settings.h"
#include "ui/progress_share.h"
#include "ui/terminal_layout.h"
#include "ui/texts.h"

namespace ovl {
namespace {

constexpr int kDefaultColumns = 80;
// A server's name is shortened below this only when nothing else fits.
constexpr std::size_t kMinNameWidth = 5;
// Away from a terminal nothing is wrapped: a log or a script finds each message on one line.
constexpr std::size_t kNoWrap = std::string::npos;

std::string Utf8(const std::string& cp1252) {
  return Cp1252ToUtf8(cp1252);
}

std::string Normalised(std::string answer) {
  answer = LowerAscii(answer);
  const std::size_t from = answer.find_first_not_of(" \t");
  const std::size_t to = answer.find_last_not_of(" \t\r");
  return from == std::string::npos ? std::string() : answer.substr(from, to - from + 1);
}

bool IsYes(const std::string& answer) {
  return answer == "o" || answer == "oui" || answer == "y" || answer == "yes";
}

bool IsNo(const std::string& answer) {
  return answer == "n" || answer == "non" || answer == "no";
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(std::istream& in, std::ostream& out, std::ostream& err,
                                   TerminalOptions options)
    : in_(in), out_(out), err_(err), options_(std::move(options)) {}

int TerminalFrontEnd::Columns() const {
  const int columns = options_.columns ? options_.columns() : kDefaultColumns;
  return columns > 0 ? columns : kDefaultColumns;
}

std::size_t TerminalFrontEnd::WrapWidth(const std::ostream& to) const {
  const bool terminal = &to == &err_ ? options_.errorIsTerminal : options_.interactive;
  // One column short of the width: some terminals wrap as soon as the last column is written.
  return terminal ? static_cast<std::size_t>(std::max(Columns() - 1, 1)) : kNoWrap;
}

void TerminalFrontEnd::PrintWrapped(std::ostream& to, const std::string& text, const std::string& first,
                                    const std::string& rest) {
  for (const std::string& line : WrapWords(text, WrapWidth(to), first, rest)) to << Utf8(line) << "\n";
  to << std::flush;
}

bool TerminalFrontEnd::Prompt(const std::string& text, std::string& answer) {
  // The answer is typed after the question's last line: room is kept for it.
  const std::size_t width = WrapWidth(out_);
  const std::vector<std::string> lines = WrapWords(text, width > 1 && width != kNoWrap ? width - 1 : width);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) out_ << Utf8(lines[i]) << "\n";
  out_ << Utf8(lines.back()) << " ";
  // Typed answers are echoed by the terminal and end the line; read from a file, they are not.
  if (!options_.inputIsTerminal) out_ << "\n";
  out_ << std::flush;
  if (std::getline(in_, answer)) return true;
  if (options_.inputIsTerminal) out_ << "\n" << std::flush;
  return false;
}

void TerminalFrontEnd::PrintMessage(std::ostream& to, const std::string& caption, const std::string& text) {
  EndProgressLine();
  PrintWrapped(to, text, caption + " : ");
}

void TerminalFrontEnd::PrepareSkin(Settings& settings) {
  // The terminal has no skin; it keeps the folder its files are read from, to name it in messages.
  softwareDir_ = settings.softwareDir;
}

void TerminalFrontEnd::ShowNotice(Notice notice) {
  std::ostream& to = notice == Notice::NothingNew ? out_ : err_;
  PrintMessage(to, texts::NoticeCaption(notice), texts::NoticeText(notice));
  if (notice == Notice::NoServerList) {
    // The dialog's text cannot say where it looked: from a terminal, the wrong folder is the usual cause.
    const std::string folder = Utf8(texts::kSearchedFolder) + softwareDir_;
    const std::string hint = Utf8(texts::kDirOptionHint);
    const bool oneLine = folder.size() + 1 + hint.size() <= WrapWidth(to);
    if (!softwareDir_.empty()) to << folder << (oneLine ? " " : "\n");
    to << hint << "\n" << std::flush;
  }
}

void TerminalFrontEnd::ShowNothingNew(const Offer& offer) {
  ShowNotice(Notice::NothingNew);
  const std::string installed = texts::InstalledVersions(offer);
  if (!installed.empty()) PrintWrapped(out_, installed, "");
}

void TerminalFrontEnd::ShowNoServerAccepted(NoServerCause cause) {
  // What the user can act on comes first, the usual notice after it.
  if (cause == NoServerCause::NoSignedUpdate) {
    EndProgressLine();
    err_ << "ovlupdate : " << Utf8(texts::kNoSignedUpdate) << "\n" << std::flush;
  }
  ShowNotice(Notice::Unreachable);
}

void TerminalFrontEnd::ShowSigningFault(SigningFault fault) {
  PrintMessage(err_, texts::kErrorCaption, texts::SigningFaultText(fault));
}

void TerminalFrontEnd::ShowAnotherCopyRunning(bool) {
  err_ << "ovlupdate : " << Utf8(texts::kAnotherCopyRunning) << "\n" << std::flush;
}

ServerChoice TerminalFrontEnd::RunCheck(const UpdateCheck& check) {
  // The check runs on a thread of its own so that this one can say, after a while, what it waits for; only
  // this thread writes.
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<ServerChoice> choice;
  std::string asking;
  bool askingChanged = false;
  const auto work = [&] {
    CheckHooks hooks;
    hooks.onAsking = [&](const std::string& serverUrl) {
      const std::lock_guard lock(mutex);
      asking = serverUrl;
      askingChanged = true;
      changed.notify_all();
    };
    ServerChoice result = check(hooks);
    const std::lock_guard lock(mutex);
    choice = std::move(result);
    changed.notify_all();
  };
  JoinedThread worker("the update check", work);
  if (!worker.Started()) work();
  {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, options_.checkShownAfter, [&] { return choice.has_value(); });
    while (!choice) {
      if (askingChanged) {
        askingChanged = false;
        ShowCheckedServer(asking);
      }
      changed.wait(lock, [&] { return choice.has_value() || askingChanged; });
    }
  }
  worker.Join();
  // The line said what was under way; once it is over it goes, and what follows takes its place.
  if (progressShown_) out_ << "\r\x1b[K" << std::flush;
  progressShown_ = false;
  return std::move(*choice);
}

void TerminalFrontEnd::ShowCheckedServer(const std::string& serverUrl) {
  const std::size_t width = WrapWidth(out_);
  const std::string lead = std::string(texts::kLookingForUpdates) + " ";
  const std::string server = texts::ServerLabel(serverUrl);
  const std::string line = lead.size() + std::min(server.size(), kMinNameWidth) <= width
                               ? lead + ShortenedInTheMiddle(server, width - lead.size())
                               : ShortenedInTheMiddle(server, width);
  if (options_.interactive) {
    out_ << "\r\x1b[K" << Utf8(line) << std::flush;
    progressShown_ = true;
  } else {
    out_ << Utf8(line) << "\n" << std::flush;
  }
}

std::optional<Selection> TerminalFrontEnd::ReadSelection(const std::vector<Item>& items) {
  for (;;) {
    std::string line;
    if (!Prompt(texts::kSelectionPrompt, line)) return std::nullopt;
    for (char& c : line) {
      if (c == ',' || c == ';' || c == '\t' || c == '\r') c = ' ';
    }
    if (line.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    // Every word must name a listed item, once: a line half understood is asked again, not half done.
    std::vector<bool> named(items.size(), false);
    bool understood = true;
    for (std::size_t from = 0; from < line.size();) {
      const std::size_t end = std::min(line.find(' ', from), line.size());
      const std::string word = line.substr(from, end - from);
      from = end + 1;
      if (word.empty()) continue;
      const bool digits = word.size() <= 3 && word.find_first_not_of("0123456789") == std::string::npos;
      const std::size_t number = digits ? std::stoul(word) : 0;
      if (number < 1 || number > items.size() || named[number - 1]) {
        understood = false;
        continue;
      }
      named[number - 1] = true;
    }
    Selection selection;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (named[i]) (items[i] == Item::Software ? selection.software : selection.radioList) = true;
    }
    if (understood) return selection;
    if (selection.Empty()) ShowNotice(Notice::NothingSelected);
    PrintWrapped(out_, std::string(texts::kNotUnderstood) + " " + texts::SelectionHint(items.size()));
  }
}

DialogEnd TerminalFrontEnd::RunUpdateDialog(const RunInputs& inputs) {
  const std::vector<Item> items = inputs.OfferedItems();
  serverUrl_ = inputs.offer.serverUrl;
  PrintWrapped(out_, std::string(texts::kUpdateCaption) + "\n" + texts::kAvailable);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const VersionRecord& record = inputs.RecordOf(items[i]);
    const std::string indent(5, ' ');
    PrintWrapped(out_, texts::ItemText(items[i], record), "  " + std::to_string(i + 1) + ". ", indent);
    PrintWrapped(out_, texts::VersionLine(record), indent, indent);
    if (!record.comment.empty()) PrintWrapped(out_, texts::DisplayComment(record.comment), indent, indent);
  }

  Selection selection{true, true};
  if (!options_.yes) {
    const std::optional<Selection> chosen = ReadSelection(items);
    if (!chosen) {
      out_ << Utf8(texts::kCancelled) << "\n" << std::flush;
      // A script that gave no answer may not know how to run without one.
      if (!options_.inputIsTerminal) PrintWrapped(err_, texts::kUnattendedHint);
      return DialogEnd::Cancelled;
    }
    selection = *chosen;
  }

  // The run's calls are taken here, on this thread, one at a time: a question waits for its answer while
  // the files go on coming, and their progress shows once it is answered.
  TaskQueue calls;
  ended_.reset();
  UpdateRun run(inputs, *this, [&calls](std::function<void()> call) { calls.Post(std::move(call)); });
  run.Start(selection);
  calls.RunUntil([&] { return ended_.has_value(); });
  EndProgressLine();
  // A completed run ends as "Terminer".
  return ended_ == RunPhase::Finished ? DialogEnd::Finished : DialogEnd::Failed;
}

void TerminalFrontEnd::OnPhase(RunPhase phase) {
  switch (phase) {
    case RunPhase::Running:
      out_ << Utf8(texts::ServerLabel(serverUrl_)) << "\n" << std::flush;
      break;
    case RunPhase::Finished:
      ShowStatus(texts::kFinished);
      ended_ = phase;
      break;
    case RunPhase::Failed:
      file_.clear();
      PrintMessage(err_, texts::kErrorCaption, texts::kRunFailed);
      ended_ = phase;
      break;
    case RunPhase::Choosing:
      break;
  }
}

void TerminalFrontEnd::OnProgress(const Progress& progress) {
  // As the dialog's bar: by the bytes, full once the batch is done.
  share_ = ProgressShare(progress);
  if (!progress.BatchDone()) file_ = progress.fileName;
  status_ = texts::ProgressText(progress);
  label_ = texts::BatchLabel(progress.batch);
  amounts_ = texts::ProgressAmounts(progress);
  downloading_ = true;
  if (options_.interactive) {
    DrawProgress();
    return;
  }
  // Away from a terminal, one line per file and one for the batch's end, however often a file's count
  // moves: a log reads one file a line.
  if (progress.BatchDone()) {
    fileShown_.reset();
    out_ << Utf8(status_) << "\n" << std::flush;
    return;
  }
  if (!progress.StartsFile()) return;
  const auto shown = std::make_tuple(progress.batch, progress.fileIndex, progress.fileName);
  if (fileShown_ == shown) return;
  fileShown_ = shown;
  out_ << Utf8(status_) << " " << Utf8(file_) << "\n" << std::flush;
}

void TerminalFrontEnd::OnStep(RunStep step) {
  // The warning stays whole on the screen: as a redrawn status it would be cut to the width, and replaced
  // at once by the step that follows it.
  if (step == RunStep::ClosingMainProgram) {
    EndProgressLine();
    PrintWrapped(out_, texts::StepText(step));
    return;
  }
  ShowStatus(texts::StepText(step));
}

void TerminalFrontEnd::ShowStatus(const std::string& text) {
  status_ = text;
  downloading_ = false;
  if (options_.interactive) {
    DrawProgress();
  } else {
    out_ << Utf8(status_) << "\n" << std::flush;
  }
}

void TerminalFrontEnd::DrawProgress() {
  // A download's status names the file under way (the batch's last one once it is done) and has its amounts
  // for a narrow line; a step's status is all there is.
  const ProgressParts parts = downloading_ ? ProgressParts{share_, status_, label_, amounts_, file_}
                                           : ProgressParts{share_, status_, {}, {}, {}};
  const auto width = static_cast<std::size_t>(std::max(Columns() - 1, 1));
  out_ << "\r\x1b[K" << Utf8(ProgressLine(parts, width)) << std::flush;
  progressShown_ = true;
}

void TerminalFrontEnd::EndProgressLine() {
  if (progressShown_) out_ << "\n" << std::flush;
  progressShown_ = false;
}

void TerminalFrontEnd::OnError(const RunError& error, Seen seen) {
  PrintMessage(err_, texts::kErrorCaption, texts::ErrorText(error));
  seen();
}

void TerminalFrontEnd::Ask(Question question, Answer answer) {
  answer(AskYesNo(question));
}

bool TerminalFrontEnd::AskYesNo(Question question) {
  EndProgressLine();
  const std::string questionText = std::string(texts::QuestionCaption(question)) + " : " +
                                   texts::QuestionText(question) + " " + texts::kYesNoChoices;
  if (options_.yes) {
    PrintWrapped(out_, questionText + " o");
    return true;
  }
  std::string text = questionText;
  for (std::string answer;;) {
    // The end of input answers "non": nothing more will come to say yes.
    if (!Prompt(text, answer)) return false;
    const std::string normalised = Normalised(answer);
    if (IsYes(normalised)) return true;
    if (IsNo(normalised)) return false;
    text = std::string(texts::kNotUnderstood) + " " + texts::kYesNoHint;
  }
}

}  // namespace ovl
