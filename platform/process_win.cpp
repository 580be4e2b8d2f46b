#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <ctime>

#include "base/command_line_argument.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "base/wide_names.h"
#include "base/windows_error.h"
#include "platform/process.h"

namespace ovl::platform {

// ShellExecute starts what the user could open by hand: a program, with the elevation its manifest asks
// for, or a document with its application. No shell command line is ever built.
bool StartProgram(const std::string& file, const std::string& parameter, const std::string& workDir) {
  const std::wstring wideFile = WideName(file);
  const std::wstring parameters =
      parameter.empty() ? std::wstring() : CommandLineArgument(WideName(parameter));
  const std::wstring folder = WideName(workDir);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = wideFile.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  const std::string what =
      "\"" + Cp1252ToUtf8(file) + "\" " +
      (parameter.empty() ? "without parameter" : "with \"" + Cp1252ToUtf8(parameter) + "\"") + " in \"" +
      Cp1252ToUtf8(workDir) + "\"";
  if (!ShellExecuteExW(&info)) {
    OVL_LOG("could not start " + what + ": " + LastErrorText());
    return false;
  }
  OVL_LOG("started " + what);
  return true;
}

std::vector<std::string> ProgramArguments(int, char**) {
  int count = 0;
  wchar_t** const arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> narrow;
  for (int i = 1; arguments != nullptr && i < count; ++i) narrow.push_back(NarrowName(arguments[i]));
  LocalFree(arguments);
  return narrow;
}

// "Windows 10.0": the version the system really is. GetVersionEx answers what the program's manifest lists,
// RtlGetVersion does not.
std::string OperatingSystemName() {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto getVersion = ntdll == nullptr ? nullptr
                                           : reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(
                                                 GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (getVersion == nullptr || getVersion(&version) != 0) return "Windows";
  return "Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion);
}

std::string CurrentDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring folder(size, L'\0');
  const DWORD length = size == 0 ? 0 : GetCurrentDirectoryW(size, folder.data());
  if (length == 0 || length >= size) return {};
  folder.resize(length);
  // One separator throughout the program; the system takes '/' as well as '\'.
  std::string narrow = NarrowName(folder);
  for (char& c : narrow) {
    if (c == '\\') c = '/';
  }
  return narrow;
}

bool ChangeDirectory(const std::string& dir) {
  return SetCurrentDirectoryW(WideName(dir).c_str()) != 0;
}

std::int64_t Now() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace ovl::platform
