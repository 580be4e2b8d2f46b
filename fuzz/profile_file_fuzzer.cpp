// A profile file ("Ondaleo.ini", "versions.txt", "URLs_update.txt") as read and rewritten in place.
// The input's first three lines name a section, a key and a value; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/profile_file.h"

namespace {

std::string_view TakeLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

// Names and values the program itself writes: plain words, which a read must give back as written.
bool IsPlainWord(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view section = TakeLine(input);
  const std::string_view key = TakeLine(input);
  const std::string_view value = TakeLine(input);
  const std::string_view text = input;

  const std::string before = ovl::ProfileRead(text, section, key);
  if (before.size() > ovl::kProfileValueMax) std::abort();
  const std::string written = ovl::ProfileWrite(text, section, key, value);
  if (IsPlainWord(section) && IsPlainWord(key) && IsPlainWord(value) &&
      value.size() <= ovl::kProfileValueMax && ovl::ProfileRead(written, section, key) != value) {
    std::abort();
  }
  return 0;
}
