#include "platform/process.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/text_utils.h"
#include "base/threads.h"

namespace ovl::platform {
namespace {

// The started program lives on after us; while we run, someone must collect its exit status.
void ReapInBackground(pid_t pid) {
  // Without a thread the program is collected by init once we have ended.
  StartDetachedThread("a started program's reaper", [pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  });
}

// Leading "digits.digits" of a kernel release such as "6.1.0-18-amd64"; empty when it does not start so.
std::string MajorMinor(const std::string& release) {
  std::size_t end = 0;
  auto skipDigits = [&] {
    const std::size_t start = end;
    while (end < release.size() && std::isdigit(static_cast<unsigned char>(release[end])) != 0) {
      ++end;
    }
    return end > start;
  };
  if (!skipDigits() || end >= release.size() || release[end] != '.') {
    return {};
  }
  ++end;
  return skipDigits() ? release.substr(0, end) : std::string();
}

}  // namespace

bool StartProgram(const std::string& file, const std::string& parameter, const std::string& workDir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  }
  // The program starts with the signal state of a fresh process, not with what our threads block or ignore.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

  std::vector<char*> argv{const_cast<char*>(file.c_str())};
  if (!parameter.empty()) {
    argv.push_back(const_cast<char*>(parameter.c_str()));
  }
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int error = posix_spawn(&pid, file.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);

  const std::string what =
      "\"" + Cp1252ToUtf8(file) + "\" " +
      (parameter.empty() ? "without parameter" : "with \"" + Cp1252ToUtf8(parameter) + "\"") + " in \"" +
      Cp1252ToUtf8(workDir) + "\"";
  if (error != 0) {
    OVL_LOG("could not start " + what + ": " + std::strerror(error));
    return false;
  }
  OVL_LOG("started " + what);
  ReapInBackground(pid);
  return true;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

std::string OperatingSystemName() {
  utsname names{};
  if (uname(&names) != 0) {
    return {};
  }
  const std::string version = MajorMinor(names.release);
  return version.empty() ? std::string(names.sysname) : std::string(names.sysname) + " " + version;
}

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      return {};
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

bool ChangeDirectory(const std::string& dir) {
  return chdir(dir.c_str()) == 0;
}

std::int64_t Now() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace ovl::platform
