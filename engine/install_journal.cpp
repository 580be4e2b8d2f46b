#include "engine/install_journal.h"

#include <charconv>

#include "base/log.h"
#include "base/paths.h"
#include "base/text_utils.h"
#include "engine/radio_page.h"
#include "engine/staging.h"
#include "platform/durability.h"
#include "platform/file_replace.h"
#include "platform/file_system.h"
#include "records/profile_file.h"
#include "records/settings.h"

namespace ovl {
namespace {

constexpr std::string_view kHeader = "ovlupdate install 1\n";
constexpr std::string_view kEnd = "end\n";

// Each value is written as its length, a colon and its bytes: paths and texts may hold any byte.
void Put(std::string& out, std::string_view value) {
  out += std::to_string(value.size());
  out += ':';
  out += value;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool Take(std::string_view expected) {
    if (text_.substr(0, expected.size()) != expected) return false;
    text_.remove_prefix(expected.size());
    return true;
  }
  std::optional<std::string> Value() {
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), length);
    if (error != std::errc() || end == text_.data() + text_.size() || *end != ':') return std::nullopt;
    text_.remove_prefix(static_cast<std::size_t>(end - text_.data()) + 1);
    if (length > text_.size()) return std::nullopt;
    std::string value(text_.substr(0, length));
    text_.remove_prefix(length);
    return value;
  }
  bool AtEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
};

// The date of this update in the settings, then each item's version, date and comment in one replacement of
// the versions record, so that a kill never leaves a new version beside an old comment. False at the first
// write that fails.
bool RecordVersions(const InstallPlan& plan) {
  Settings settings;
  settings.softwareDir = plan.softwareDir;
  settings.lastUpdateTime = plan.updateTime;
  if (!WriteLastUpdate(settings, kSettingsFile)) return false;
  for (const auto& [section, record] : plan.versions) {
    if (!WriteProfileStrings(
            plan.softwareDir + kVersionsFile, section,
            {{"Version", record.version}, {"Date", record.date}, {"Comment", record.comment}})) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string JournalText(const InstallPlan& plan) {
  std::string out(kHeader);
  out += "folders ";
  Put(out, plan.softwareDir);
  Put(out, plan.htmlDir);
  out += "\npage ";
  out += plan.listenButton ? '1' : '0';
  out += plan.addNewStations ? '1' : '0';
  out += "\ntime ";
  Put(out, std::to_string(plan.updateTime));
  out += '\n';
  for (const auto& [from, to] : plan.moves) {
    out += "move ";
    Put(out, from);
    Put(out, to);
    out += '\n';
  }
  for (const auto& [section, record] : plan.versions) {
    out += "versions ";
    Put(out, section);
    Put(out, record.version);
    Put(out, record.date);
    Put(out, record.comment);
    out += '\n';
  }
  out += kEnd;
  return out;
}

std::optional<InstallPlan> ParseJournal(std::string_view text) {
  Reader in(text);
  InstallPlan plan;
  if (!in.Take(kHeader) || !in.Take("folders ")) return std::nullopt;
  auto software = in.Value();
  auto html = in.Value();
  if (!software || !html || !in.Take("\npage ")) return std::nullopt;
  plan.softwareDir = std::move(*software);
  plan.htmlDir = std::move(*html);
  for (bool* flag : {&plan.listenButton, &plan.addNewStations}) {
    if (in.Take("1")) {
      *flag = true;
    } else if (in.Take("0")) {
      *flag = false;
    } else {
      return std::nullopt;
    }
  }
  if (!in.Take("\ntime ")) return std::nullopt;
  const auto time = in.Value();
  if (!time || !in.Take("\n")) return std::nullopt;
  const auto [end, error] = std::from_chars(time->data(), time->data() + time->size(), plan.updateTime);
  if (error != std::errc() || end != time->data() + time->size()) return std::nullopt;
  while (in.Take("move ")) {
    auto from = in.Value();
    auto to = in.Value();
    if (!from || !to || !in.Take("\n")) return std::nullopt;
    plan.moves.emplace_back(std::move(*from), std::move(*to));
  }
  while (in.Take("versions ")) {
    auto section = in.Value();
    VersionRecord record;
    for (std::string* field : {&record.version, &record.date, &record.comment}) {
      auto value = in.Value();
      if (!value) return std::nullopt;
      *field = std::move(*value);
    }
    if (!section || !in.Take("\n")) return std::nullopt;
    plan.versions.emplace_back(std::move(*section), std::move(record));
  }
  if (!in.Take(kEnd) || !in.AtEnd()) return std::nullopt;
  return plan;
}

InstallOutcome CarryOutInstall(const InstallPlan& plan) {
  // A staged file that is gone was moved by the step that was interrupted: its installed file is new.
  for (const auto& [from, to] : plan.moves) {
    if (!platform::PathExists(from)) continue;
    platform::CreateFolders(platform::FolderOf(to));
    if (!platform::MoveFileReplacing(from, to)) {
      OVL_LOG("cannot install " + Cp1252ToUtf8(from) + " as " + Cp1252ToUtf8(to));
      return InstallOutcome::FilesFailed;
    }
  }
  const RadioPageSources sources = ReadRadioPageSources(plan.htmlDir);
  if (!WriteRadioPage(plan.htmlDir, sources, plan.listenButton, plan.addNewStations)) {
    return InstallOutcome::FilesFailed;
  }
  // The installed files were renamed into place unflushed: they reach the disk together here, before the
  // versions record says they are there.
  if (!platform::FlushFileSystems({plan.softwareDir, plan.htmlDir, plan.htmlDir + kLogoSubfolder})) {
    return InstallOutcome::NotRecorded;
  }
  // Every file is in place and durable. Records that cannot be written end the journal's work all the same:
  // the next run, comparing, finds the files up to date and records them.
  const bool recorded = RecordVersions(plan);
  // The journal goes last, with the staging folder.
  StagingArea(plan.softwareDir).Discard();
  return recorded ? InstallOutcome::Done : InstallOutcome::NotRecorded;
}

bool FinishInterruptedInstall(const std::string& softwareDir) {
  const StagingArea staging(softwareDir);
  const std::string journalPath = staging.JournalPath();
  if (!platform::PathExists(journalPath)) {
    // A step whose last removal was cut short leaves the folder behind, unmarked: it goes now, or it would
    // stay until the next update.
    if (staging.Unmarked()) staging.Discard();
    return true;
  }
  const std::optional<InstallPlan> plan = ParseJournal(ReadWholeFile(journalPath));
  if (!plan) {
    // Never written in part (it is replaced whole): a journal that does not read is no install of ours.
    OVL_LOG("the install journal cannot be read: the staged files are discarded");
    staging.Discard();
    return true;
  }
  OVL_LOG("finishing the install step that was interrupted");
  switch (CarryOutInstall(*plan)) {
    case InstallOutcome::Done:
      break;
    case InstallOutcome::NotRecorded:
      OVL_LOG("the interrupted install step put its files in place but could not record them");
      return !platform::PathExists(journalPath);
    case InstallOutcome::FilesFailed:
      OVL_LOG("the interrupted install step could not be finished");
      return false;
  }
  OVL_LOG("the interrupted install step is finished");
  return true;
}

}  // namespace ovl
