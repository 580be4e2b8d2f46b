/*
 * Reads a manifest twice and compares the results. CheckManifest splits the text into lines, and a
 * Checker reads each section strictly from the line where its name first appears, collecting
 * problems and the values as written. If none turn up, the lines are joined again and handed to
 * CutManifest, whose values must equal the written ones. That second stage relies on the first, as
 * it needs both section positions and the three lines under each.
 */
#include "server/manifest_check.h"

#include <optional>

#include "base/text_utils.h"
#include "records/dates.h"
#include "records/manifest.h"

namespace ovl::server {
namespace {

struct Section {
  const char* name;
  const char* shown;  // for messages
};

constexpr Section kSoftware{kSoftwareSection, "[Version Soft]"};
constexpr Section kRadioList{kRadioListSection, "[Version Liste Radio]"};

// The lines as the update manager's page fetch hands them over: split at LF, every CR dropped.
std::vector<std::string> FetchedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : text) {
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // A last line without LF still counts, but a final LF adds no empty line: "a\nb" and "a\nb\n"
  // both give two lines, "a\n\nb" gives three.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string Quoted(std::string_view value) {
  return "« " + Cp1252ToUtf8(value) + " »";
}

// A blank text gives an empty view. For "  [Version Soft]\t" the first kept index is 2 and the
// last 15, so 15 - 2 + 1 = 14 characters remain. The view points into the argument's storage.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<std::size_t> FirstLineWith(const std::vector<std::string>& lines, std::string_view text) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  return std::nullopt;
}

class Checker {
 public:
  // Keeps a reference, so `lines` must outlive the checker.
  explicit Checker(const std::vector<std::string>& lines) : lines_(lines) {}

  void Problem(std::size_t index, std::string message) {
    problems_.push_back({static_cast<int>(index) + 1, std::move(message)});
  }
  void ProblemWithoutLine(std::string message) { problems_.push_back({0, std::move(message)}); }

  // The value of the key line at `index`, or nothing (with a problem) when that line is not one.
  std::optional<std::string> KeyValue(std::size_t index, std::string_view key, std::string_view after) {
    if (index >= lines_.size()) {
      Problem(index, "ligne " + std::string(key) + "… attendue juste après " + std::string(after) +
                         ", le fichier s'arrête avant");
      return std::nullopt;
    }
    const std::string& line = lines_[index];
    // The key's letter case is free, and a line shorter than the key simply compares as different.
    // The value is what follows, spaces included: "version= 1.2" gives " 1.2".
    if (LowerAscii(line.substr(0, key.size())) != LowerAscii(key)) {
      Problem(index, Quoted(line) + " : ligne " + std::string(key) + "… attendue juste après " +
                         std::string(after) + " (au début de la ligne)");
      return std::nullopt;
    }
    return line.substr(key.size());
  }

  // Checks one section whose name first appears on line `index`; the lines' values go into `record`.
  void CheckSection(const Section& section, std::size_t index, VersionRecord& record) {
    // The search looks for the bare name anywhere in a line, so this catches a name that first
    // turns up inside other text above the real section.
    if (Trimmed(lines_[index]) != section.shown) {
      Problem(index,
              Quoted(lines_[index]) + " : " + section.shown +
                  " attendu seul sur cette ligne (le programme de mise à jour lit la section à partir de "
                  "la première occurrence de « " +
                  section.name + " »)");
      return;
    }
    const auto version = KeyValue(index + 1, "Version=", section.shown);
    // The key lines are expected at fixed distances from the section, so the first one out of
    // place ends the check instead of raising follow-on problems.
    if (!version) return;
    record.version = *version;
    const auto date = KeyValue(index + 2, "Date=", "la ligne Version=");
    if (!date) return;
    record.date = *date;
    // A bad date does not return, so a misplaced comment line is reported in the same run.
    if (!VersionDateMoment(*date)) {
      Problem(index + 2,
              "date " + Quoted(*date) +
                  " invalide : attendu JJ/MM/AA (jour, mois, année comptée depuis 2000), par exemple "
                  "15/03/24");
    }
    const auto comment = KeyValue(index + 3, "Comment=", "la ligne Date=");
    if (!comment) return;
    record.comment = *comment;
    // One pair of outer quotes is dropped. The size test keeps a lone quote from serving as both
    // ends: `"` stays as it is, `""` becomes empty.
    if (record.comment.size() >= 2 && record.comment.front() == '"' && record.comment.back() == '"') {
      record.comment = record.comment.substr(1, record.comment.size() - 2);
    }
  }

  // What the update manager cuts out must be what the lines say (a key's text inside a value would move it).
  void CompareWithReader(std::string_view fetched, std::size_t softwareIndex, std::size_t radioIndex,
                         const VersionRecord& software, const VersionRecord& radioList,
                         ManifestReport& report) {
    if (!CutManifest(fetched, report.software, report.radioList)) {
      ProblemWithoutLine("le programme de mise à jour ne trouve pas les deux versions");
      return;
    }
    CompareRecord(softwareIndex, software, report.software);
    CompareRecord(radioIndex, radioList, report.radioList);
  }

  std::vector<ManifestProblem> TakeProblems() { return std::move(problems_); }
  bool Clean() const { return problems_.empty(); }

 private:
  void CompareRecord(std::size_t index, const VersionRecord& written, const VersionRecord& read) {
    const auto compare = [&](std::size_t offset, const char* what, const std::string& meant,
                             const std::string& got) {
      if (meant != got) {
        Problem(index + offset, std::string("le programme de mise à jour lirait ") + what + " " +
                                    Quoted(got) + " au lieu de " + Quoted(meant));
      }
    };
    compare(1, "la version", written.version, read.version);
    compare(2, "la date", written.date, read.date);
    compare(3, "le commentaire", written.comment, read.comment);
  }

  const std::vector<std::string>& lines_;
  std::vector<ManifestProblem> problems_;
};

}  // namespace

ManifestReport CheckManifest(std::string_view text) {
  const std::vector<std::string> lines = FetchedLines(text);
  Checker checker(lines);
  const std::optional<std::size_t> software = FirstLineWith(lines, kSoftware.name);
  const std::optional<std::size_t> radioList = FirstLineWith(lines, kRadioList.name);
  if (!software) checker.ProblemWithoutLine(std::string("section ") + kSoftware.shown + " absente");
  if (!radioList) checker.ProblemWithoutLine(std::string("section ") + kRadioList.shown + " absente");
  // Equal positions mean that both names first appear on the same line, which is refused as well.
  if (software && radioList && *radioList <= *software) {
    checker.Problem(*radioList, std::string(kRadioList.shown) + " doit venir après " + kSoftware.shown +
                                    " (ligne " + std::to_string(*software + 1) + ")");
  }

  ManifestReport report;
  VersionRecord softwareLines;
  VersionRecord radioListLines;
  if (software) checker.CheckSection(kSoftware, *software, softwareLines);
  if (radioList) checker.CheckSection(kRadioList, *radioList, radioListLines);
  // A missing section has already added a problem, so both positions hold a value here.
  if (checker.Clean()) {
    std::string fetched;
    // Each line gets CR LF whatever ending it had, even a last line that had none.
    for (const std::string& line : lines) fetched += line + "\r\n";
    checker.CompareWithReader(fetched, *software, *radioList, softwareLines, radioListLines, report);
  }
  report.problems = checker.TakeProblems();
  return report;
}

}  // namespace ovl::server
