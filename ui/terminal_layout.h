// How text is laid out for a terminal: words wrapped to its width, names shortened, and the progress line
// that fits on one of its lines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ovl {

// The columns a text takes: one a byte for Windows-1252, one a character for UTF-8.
using ColumnCount = std::function<std::size_t(std::string_view text)>;
std::size_t Cp1252Columns(std::string_view text);
std::size_t Utf8Columns(std::string_view text);

// The text in lines of at most `width` columns broken at spaces, the text's own line breaks kept; a word
// wider than the line stands alone on its own line, whole. French marks that follow a space ("?", "!", ":",
// ";", "»") stay with the word before them, and "«" with the word after it. The first line starts with
// `first`, the others with `rest`; a paragraph's own indent is kept on its first line.
std::vector<std::string> WrapWords(const std::string& text, std::size_t width, const std::string& first = {},
                                   const std::string& rest = {}, const ColumnCount& columns = Cp1252Columns);

// The name (Windows-1252) cut in its middle to `width` columns, both ends kept: they tell files apart best.
std::string ShortenedInTheMiddle(const std::string& name, std::size_t width);

// What the progress line shows (Windows-1252): the share done for the bar, of kProgressScale; the status in
// full; the same in short, as a label (the batch) and the amounts with their total; and the file under way.
struct ProgressParts {
  int share = 0;
  std::string status;
  std::string label;
  std::string amounts;
  std::string file;
};

// The progress line in at most `width` columns. The bar keeps one width for a given terminal, so that it
// reads as one bar filling. The full status gives way to the short one before the file name is cut short;
// then the name loses its middle, then the label goes, then the name. The bar and the amounts stay down to
// 20 columns.
std::string ProgressLine(const ProgressParts& parts, std::size_t width);

}  // namespace ovl
