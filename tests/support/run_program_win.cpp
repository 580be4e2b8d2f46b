/*
 * Starts child processes with CreateProcessW and standard handles of the caller's choice.
 * SpawnQuietly gives them the NUL device and returns only the process id. RunProgram gives them
 * pipes: one thread per output drains it while the calling thread writes the input and waits for
 * the process, and the texts are used only after both threads are joined. Line ends are then
 * brought to plain LF.
 */
#include <windows.h>

#include <thread>

#include "base/command_line_argument.h"
#include "base/wide_names.h"
#include "tests/support/run_program.h"

namespace ovl::test {
namespace {

// Windows passes a single string rather than a vector, so each argument goes through
// CommandLineArgument before being joined with spaces.
std::wstring CommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = CommandLineArgument(WideName(program));
  for (const std::string& a : args) line += L" " + CommandLineArgument(WideName(a));
  return line;
}

// The C runtime writes a program's text output with CR LF line ends, as Windows programs do; the tests
// compare the messages themselves, as the Linux program writes them.
void UndoCrLf(std::string& text) {
  // Only a CR directly before an LF is dropped: "a\r\nb\r" becomes "a\nb\r".
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  }
  text = std::move(out);
}

// Started with the given standard handles (inherited: the only handles marked so are these).
bool Start(const std::string& program, const std::vector<std::string>& args, HANDLE in, HANDLE out,
           HANDLE err, PROCESS_INFORMATION& process) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  // CreateProcessW may write into the command line it is given, so it needs a buffer of its own
  // that can be changed.
  std::wstring line = CommandLine(program, args);
  return CreateProcessW(WideName(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process) != 0;
}

// Reads until the pipe breaks, which happens once the last write end is closed; runs on a thread
// of its own, with `sink` left alone by others until the join.
void Drain(HANDLE pipe, std::string& sink) {
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) sink.append(buffer, n);
}

}  // namespace

pid_t SpawnQuietly(const std::string& program, const std::vector<std::string>& args) {
  // The handle must be inheritable, or the child could not use it as its standard streams.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
  PROCESS_INFORMATION process{};
  const bool started = Start(program, args, null, null, null, process);
  CloseHandle(null);
  if (!started) return -1;
  // Closing these handles doesn't end the process; it runs on and is known to the caller by its
  // id.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<pid_t>(process.dwProcessId);
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& input, int timeoutSeconds) {
  // Both ends of each pipe are created inheritable; the ends kept here lose the mark before the
  // start. A child that inherited the write end of its own input would never see that input end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr, errRead = nullptr,
         errWrite = nullptr;
  ProgramResult result;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0) || !CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    return result;
  }
  // Our ends stay here.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process{};
  const bool started = Start(program, args, inRead, outWrite, errWrite, process);
  // With the child's ends closed here, the child holds the write ends of its outputs, and the
  // reader threads finish when those are closed.
  CloseHandle(inRead);
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!started) {
    CloseHandle(inWrite);
    CloseHandle(outRead);
    CloseHandle(errRead);
    result.err = "cannot start " + program + ": error " + std::to_string(GetLastError());
    return result;
  }
  CloseHandle(process.hThread);
  // The readers start before the input is written: a child that fills an output pipe blocks until
  // someone reads, and would then stop taking its input.
  std::thread outReader(Drain, outRead, std::ref(result.out));
  std::thread errReader(Drain, errRead, std::ref(result.err));
  DWORD written = 0;
  if (!input.empty()) WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  // The child sees the end of its input here.
  CloseHandle(inWrite);
  const bool timedOut =
      WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) != WAIT_OBJECT_0;
  if (timedOut) {
    TerminateProcess(process.hProcess, 255);
    // Termination is waited for, so that the pipes break and the joins below return.
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  outReader.join();
  errReader.join();
  CloseHandle(outRead);
  CloseHandle(errRead);
  UndoCrLf(result.out);
  UndoCrLf(result.err);
  DWORD status = 0;
  // After a timeout the status keeps its -1; the code given to TerminateProcess is not reported.
  if (!timedOut && GetExitCodeProcess(process.hProcess, &status)) result.status = static_cast<int>(status);
  CloseHandle(process.hProcess);
  return result;
}

std::string BuiltProgram(const std::string& name) {
  return std::string(OVL_BINARY_DIR) + "/" + name + ".exe";
}

}  // namespace ovl::test
