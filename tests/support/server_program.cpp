/*
 * Runs the built server program through RunProgram and takes the public key from what its keygen
 * command prints.
 */
#include "tests/support/server_program.h"

#include <string_view>

namespace ovl::test {

ProgramResult RunServerProgram(const std::vector<std::string>& args) {
  return RunProgram(BuiltProgram("ovlupdate-server"), args);
}

std::string Keygen(const std::string& path) {
  const ProgramResult run = RunServerProgram({"keygen", path});
  constexpr std::string_view kPrefix = "Cle0=";
  if (run.status != 0 || !run.out.starts_with(kPrefix)) return {};
  // "Cle0=abc\n" gives "abc": the prefix is cut off here, the line end below.
  std::string key = run.out.substr(kPrefix.size());
  while (!key.empty() && key.back() == '\n') key.pop_back();
  return key;
}

}  // namespace ovl::test
