// A station page's title and the old "haut.htm", read from files as the update does after installing.
// The input up to its first zero byte is a station page, the rest the old selector page (a reader of either
// stops at a zero byte anyway).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/radio_page.h"

namespace {

// One folder for the whole run, removed when the fuzzer exits.
class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovl-fuzz-radio-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern + "/";
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void Write(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = input.find('\0');
  const std::string_view station = input.substr(0, zero);
  const std::string_view oldPage =
      zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
  static const Folder kFolder;
  const std::string& folder = kFolder.Path();
  Write(folder + "radio.htm", station);
  Write(folder + "haut.htm", oldPage);

  bool asked = false;
  ovl::RadioPageOptions options;
  options.askAddNewStations = [&asked] {
    asked = true;
    return true;
  };
  std::vector<std::string> entries;
  if (!ovl::GenerateRadioPage(folder, options, &entries)) std::abort();
  // One station page gives at most one entry, and its line names that page.
  if (entries.size() > 1 || (entries.size() == 1 && entries[0].find("\tradio.htm") == std::string::npos)) {
    std::abort();
  }
  return 0;
}
