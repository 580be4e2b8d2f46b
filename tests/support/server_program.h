// ovlupdate-server as the tests run it: its commands, and a new signing key.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace ovl::test {

ProgramResult RunServerProgram(const std::vector<std::string>& args);

// A new secret key in `path` by `keygen`; the public key it printed as "Cle0=<key>", in base64 (empty when
// keygen failed or printed anything else).
std::string Keygen(const std::string& path);

}  // namespace ovl::test
