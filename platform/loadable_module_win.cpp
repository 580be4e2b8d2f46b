#include <windows.h>

#include "base/wide_names.h"
#include "base/windows_error.h"
#include "platform/loadable_module.h"

namespace ovl::platform {

std::string ProgramFolder() {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return {};
  path.resize(length);
  std::string program = NarrowName(path);
  for (char& c : program) {
    if (c == '\\') c = '/';
  }
  const std::size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

void* LoadModuleSymbol(const std::string& path, const char* symbol, std::string& error) {
  // Never freed: what the module created lives as long as the process. Its own folder is searched for the
  // libraries it needs, not the current directory.
  const HMODULE module = LoadLibraryExW(WideName(path).c_str(), nullptr,
                                        LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) {
    error = path + ": " + LastErrorText();
    return nullptr;
  }
  void* address = reinterpret_cast<void*>(GetProcAddress(module, symbol));
  if (address == nullptr) error = path + ": no " + symbol + ": " + LastErrorText();
  return address;
}

}  // namespace ovl::platform
