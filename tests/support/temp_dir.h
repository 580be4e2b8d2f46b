// A temporary folder for one test, removed with everything in it.
#pragma once

#include <string>
#include <string_view>

namespace ovl::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder, ending with '/'.
  const std::string& Path() const { return path_; }
  // Writes a file below the folder (creating its folders); returns its full path.
  std::string Write(const std::string& relative, std::string_view content) const;
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

 private:
  std::string path_;
};

}  // namespace ovl::test
