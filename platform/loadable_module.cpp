/*
 * Finds the running program's folder through /proc and binds symbols from shared objects with
 * dlopen and dlsym. The folder ends with its separator, so a file name can be appended to it
 * directly.
 */
#include "platform/loadable_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace ovl::platform {

std::string ProgramFolder() {
  std::vector<char> path(4096);
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink adds no terminator and cuts a long path silently, so a full buffer is taken as a cut
  // path and refused.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  const std::string program(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

void* LoadModuleSymbol(const std::string& path, const char* symbol, std::string& error) {
  // Never closed: what the module created (its objects, its libraries' threads) lives as long as the process.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    error = why != nullptr ? why : path + ": cannot be loaded";
    return nullptr;
  }
  ::dlerror();
  void* address = ::dlsym(module, symbol);
  if (address == nullptr) {
    // The dlerror call before dlsym cleared older messages, so this one belongs to the lookup.
    const char* why = ::dlerror();
    error = why != nullptr ? why : path + ": no " + symbol;
  }
  return address;
}

}  // namespace ovl::platform
