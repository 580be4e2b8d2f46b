#include "ui/terminal_layout.h"

#include <algorithm>

#include "ui/progress_share.h"

namespace ovl {
namespace {

constexpr std::size_t kBarWidth = 30;
// The narrowest bar: it still reads as a bar filling, and leaves room for the amounts on a 20-column line.
constexpr std::size_t kMinBarWidth = 5;
// A file name shortened below this is dropped rather than shown as a meaningless stub.
constexpr std::size_t kMinNameWidth = 5;
// A file name is cut to no less than this while the long status could give way to the short one instead.
constexpr std::size_t kFairNameWidth = 24;
// "…" in Windows-1252: one column, where three dots would take three.
constexpr char kEllipsis = '\x85';

// French puts a space before these marks (and after «): they stay on the line of the word they belong to.
bool IsTrailingMark(const std::string& word) {
  return word == "?" || word == "!" || word == ":" || word == ";" || word == "\xBB" || word == "\xC2\xBB";
}

bool IsOpeningMark(const std::string& word) {
  return word == "\xAB" || word == "\xC2\xAB";
}

// The text cut at its end to `width` columns, an ellipsis saying so.
std::string CutAtEnd(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  return width > 0 ? text.substr(0, width - 1) + kEllipsis : std::string();
}

// The status and the file name in `room` columns, or nothing when the name cannot have `nameAtLeast`.
std::string WithFile(const std::string& status, const std::string& file, std::size_t room,
                     std::size_t nameAtLeast) {
  if (file.empty()) return status.size() <= room ? status : std::string();
  if (status.size() + 1 >= room) return {};
  const std::size_t nameRoom = room - status.size() - 1;
  if (nameRoom < std::min(file.size(), nameAtLeast)) return {};
  return status + ' ' + ShortenedInTheMiddle(file, nameRoom);
}

}  // namespace

std::size_t Cp1252Columns(std::string_view text) {
  return text.size();
}

std::size_t Utf8Columns(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<std::string> WrapWords(const std::string& text, std::size_t width, const std::string& first,
                                   const std::string& rest, const ColumnCount& columns) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const std::string paragraph = text.substr(from, end - from);
    const std::string& prefix = lines.empty() ? first : rest;
    // A paragraph's own indent (a comment's list, say) is kept on its first line.
    const std::size_t indent = std::min(paragraph.find_first_not_of(' '), paragraph.size());
    std::vector<std::string> words;
    for (std::size_t at = indent; at < paragraph.size();) {
      const std::size_t space = std::min(paragraph.find(' ', at), paragraph.size());
      std::string word = paragraph.substr(at, space - at);
      at = space + 1;
      if (word.empty()) continue;
      if (!words.empty() && (IsTrailingMark(word) || IsOpeningMark(words.back()))) {
        words.back() += " " + word;
      } else {
        words.push_back(std::move(word));
      }
    }
    std::string line = prefix + std::string(indent, ' ');
    std::size_t lineColumns = columns(line);
    bool lineHasWord = false;
    for (const std::string& word : words) {
      const std::size_t wordColumns = columns(word);
      if (lineHasWord && lineColumns + 1 + wordColumns > width) {
        lines.push_back(line);
        line = rest;
        lineColumns = columns(rest);
        lineHasWord = false;
      }
      if (lineHasWord) {
        line += ' ';
        ++lineColumns;
      }
      line += word;
      lineColumns += wordColumns;
      lineHasWord = true;
    }
    // An empty paragraph is an empty line, not one of trailing spaces.
    lines.push_back(lineHasWord ? line : std::string());
    if (end >= text.size()) break;
    from = end + 1;
  }
  return lines;
}

std::string ShortenedInTheMiddle(const std::string& name, std::size_t width) {
  if (name.size() <= width) return name;
  if (width == 0) return {};
  const std::size_t head = (width - 1) / 2;
  const std::size_t tail = width - 1 - head;
  return name.substr(0, head) + kEllipsis + name.substr(name.size() - tail);
}

std::string ProgressLine(const ProgressParts& parts, std::size_t width) {
  const std::string labelled = parts.label.empty() ? parts.amounts : parts.label + ' ' + parts.amounts;
  // The bar takes a fifth of the line, and less when the amounts would not fit beside it.
  std::size_t bar = std::clamp(width / 5, kMinBarWidth, kBarWidth);
  if (width >= parts.amounts.size() + 3 + kMinBarWidth) {
    bar = std::min(bar, width - parts.amounts.size() - 3);
  } else {
    bar = width >= kMinBarWidth + 4 ? kMinBarWidth : 0;
  }
  const std::size_t room = bar > 0 ? width - bar - 3 : width;

  std::string text = WithFile(parts.status, parts.file, room, kFairNameWidth);
  for (const std::string* status : {&labelled, &parts.amounts}) {
    if (text.empty()) text = WithFile(*status, parts.file, room, kMinNameWidth);
  }
  if (text.empty() && labelled.size() <= room) text = labelled;
  if (text.empty()) text = CutAtEnd(parts.amounts.empty() ? parts.status : parts.amounts, room);
  if (bar == 0) return text;

  const auto filled = static_cast<std::size_t>(static_cast<long long>(bar) *
                                               std::clamp(parts.share, 0, kProgressScale) / kProgressScale);
  std::string line = "[";
  line.append(filled, '#').append(bar - filled, '.').append("] ").append(text);
  return line;
}

}  // namespace ovl
