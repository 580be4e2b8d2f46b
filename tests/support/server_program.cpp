#include "tests/support/server_program.h"

namespace ovl::test {

ProgramResult RunServerProgram(const std::vector<std::string>& args) {
  return RunProgram(BuiltProgram("ovlupdate-server"), args);
}

std::string Keygen(const std::string& path) {
  const ProgramResult run = RunServerProgram({"keygen", path});
  const std::string::size_type equals = run.out.find('=');
  if (run.status != 0 || equals == std::string::npos) return {};
  std::string key = run.out.substr(equals + 1);
  while (!key.empty() && key.back() == '\n') key.pop_back();
  return key;
}

}  // namespace ovl::test
