/*
 * Reads and sets key=value entries in text divided into [sections], keeping the bytes around a
 * changed line as they are. Locate finds the section and key by running ParseLine over the lines
 * from SplitLines; ProfileRead and ProfileWrite then work on the text alone, from those positions.
 * The functions that take a path add the file access: they read the whole file, and a write hands
 * the whole new text to WriteFileReplacing. Nothing is cached, so each call reads the file again.
 */
#include "records/profile_file.h"

#include <vector>

#include "base/log.h"
#include "base/text_utils.h"
#include "platform/file_replace.h"

namespace ovl {
namespace {

// One line of the file: [begin, end) is its text, [end, next) its line break (CR LF, LF, CR or nothing).
struct Line {
  // Offsets into the text, so that ProfileWrite can copy what surrounds a line unchanged; next
  // equals end only for a last line without a break.
  std::size_t begin, end, next;
};

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.push_back({pos, text.size(), text.size()});
      break;
    }
    std::size_t next = end + 1;
    // CR LF counts as one break: in "a\r\nb" the first line is {0, 1, 3}.
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.push_back({pos, end, next});
    pos = next;
  }
  return lines;
}

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  return LowerAscii(a) == LowerAscii(b);
}

enum class Kind { Blank, Comment, Section, Key };

// The views point into the parsed text and must not be used after it changes or goes away.
struct Parsed {
  Kind kind = Kind::Blank;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed
};

Parsed ParseLine(std::string_view line) {
  const std::string_view t = Trim(line);
  if (t.empty()) return {};
  if (t.front() == ';') return {Kind::Comment, {}, {}};
  if (t.front() == '[') {
    const std::size_t close = t.find(']');
    // Text behind the ']' is ignored; without a ']' the name runs to the end of the line.
    return {Kind::Section,
            Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)),
            {}};
  }
  // The first '=' divides the line: "a=b=c" is key "a" with value "b=c". A line without one is a
  // key with an empty value.
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return {Kind::Key, t, {}};
  return {Kind::Key, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// Removes one pair of matching quotes, so "a" loses its quotes but "a' stays as it is. The length
// limit applies afterwards and does not count the removed quotes.
std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value.substr(0, kProfileValueMax));
}

// Where the section and the key stand in the file.
struct Location {
  std::optional<std::size_t> sectionLine;
  std::optional<std::size_t> keyLine;
  std::optional<std::size_t> lastKeyLine;  // of the section
};

// Keys before the first header are skipped. Comments and blank lines do not move lastKeyLine, so a
// key inserted after it lands above those that end the section.
Location Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section,
                std::string_view key) {
  Location where;
  bool inSection = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = ParseLine(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
    if (p.kind == Kind::Section) {
      if (inSection) break;  // only the first section of that name counts
      inSection = SameName(p.name, section);
      if (inSection) where.sectionLine = i;
      continue;
    }
    if (!inSection || p.kind != Kind::Key) continue;
    where.lastKeyLine = i;
    if (!where.keyLine && SameName(p.name, key)) where.keyLine = i;
  }
  return where;
}

// A missing file gives empty text, an unreadable one gives nothing; WriteProfileStrings goes on
// with the first and stops at the second.
std::optional<std::string> ReadAll(const std::string& path, bool& exists) {
  exists = FileExists(path);
  if (!exists) return std::string();
  // Only a regular file of a sane size is read, without waiting: a folder, a pipe or a device in its place is
  // a file that cannot be read (and is then never replaced).
  return ReadRegularFile(path);
}

}  // namespace

std::string ProfileRead(std::string_view text, std::string_view section, std::string_view key) {
  const std::vector<Line> lines = SplitLines(text);
  const Location where = Locate(text, lines, section, key);
  if (!where.keyLine) return {};
  const Line& line = lines[*where.keyLine];
  return Unquote(ParseLine(text.substr(line.begin, line.end - line.begin)).value);
}

std::string ProfileWrite(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
  const std::vector<Line> lines = SplitLines(text);
  const Location where = Locate(text, lines, section, key);
  std::string out;
  if (where.keyLine) {
    const Line& line = lines[*where.keyLine];
    const Parsed p = ParseLine(text.substr(line.begin, line.end - line.begin));
    out.append(text.substr(0, line.begin));
    // The name keeps the file's spelling, while blanks around it and the value go: "  Name = a"
    // set to b becomes "Name=b". Copying resumes at line.end, which keeps the line's own break.
    out.append(p.name).append("=").append(value);
    out.append(text.substr(line.end));
    return out;
  }
  const std::string newLine = std::string(key) + "=" + std::string(value) + "\r\n";
  if (where.sectionLine) {
    // A section without keys gets the new line directly below its header.
    const Line& after = lines[where.lastKeyLine.value_or(*where.sectionLine)];
    out.append(text.substr(0, after.next));
    if (after.next == after.end) out.append("\r\n");  // the last line of the file had no line break
    out.append(newLine);
    out.append(text.substr(after.next));
    return out;
  }
  out.append(text);
  // The header must start on a line of its own; empty text needs no break before it.
  if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append("\r\n");
  out.append("[").append(section).append("]\r\n").append(newLine);
  return out;
}

std::string GetProfileString(const std::string& path, std::string_view section, std::string_view key) {
  bool exists = false;
  const std::optional<std::string> text = ReadAll(path, exists);
  // An unreadable file, a missing file, a missing key and an empty value all give the same empty
  // string.
  return text ? ProfileRead(*text, section, key) : std::string();
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
  return WriteProfileStrings(path, section, {{std::string(key), std::string(value)}});
}

bool WriteProfileStrings(const std::string& path, std::string_view section, const ProfileValues& values) {
  std::string shown;
  for (const auto& [key, value] : values) {
    shown += (shown.empty() ? "" : ", ") + key + "=" + Cp1252ToUtf8(value);
    // A line break would turn the rest of the value into lines of their own. The check runs before
    // the file is read, so one such value stops the whole batch.
    if (value.find_first_of("\r\n") != std::string::npos) {
      OVL_LOG("not written [" + std::string(section) + "] " + key + " in " + path +
              ": the value holds a line break");
      return false;
    }
  }
  bool exists = false;
  std::optional<std::string> text = ReadAll(path, exists);
  if (!text) {
    OVL_LOG("cannot read " + path + ": not written");
    return false;
  }
  // Each pass searches the result of the one before, as earlier insertions shift the offsets. All
  // values reach the file in one replacement, and of a key given twice the later value stays.
  for (const auto& [key, value] : values) *text = ProfileWrite(*text, section, key, value);
  const bool written = platform::WriteFileReplacing(path, *text);
  OVL_LOG((written ? "wrote [" : "could not write [") + std::string(section) + "] " + shown + " in " + path);
  return written;
}

}  // namespace ovl
