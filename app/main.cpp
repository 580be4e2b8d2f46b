// ovlupdate: the update manager of Ondaleo.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/exit_status.h"
#include "app/front_end_on_demand.h"
#include "app/startup.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "base/version.h"
#include "engine/run_guard.h"
#include "net/http_client.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "platform/termination_signals.h"
#include "ui/terminal_front_end.h"
#include "ui/texts.h"
#ifdef _WIN32
#include "ui/win32/console.h"
#include "ui/win32/win32_front_end.h"
#endif
#ifdef OVL_DIALOGS_MODULE
#include "platform/loadable_module.h"
#include "ui/qt/qt_front_end.h"

namespace {

// The dialogs from their module, which alone brings Qt in; nullptr when it cannot be loaded, the cause on the
// log. Installed, the module has a folder of its own; in the build tree it is beside the program.
std::unique_ptr<ovl::FrontEnd> LoadDialogs(int& argc, char** argv, bool yes) {
  const std::string folder = ovl::platform::ProgramFolder();
  std::string causes;
  for (const std::string& path :
       {folder + OVL_INSTALLED_MODULE_FOLDER OVL_DIALOGS_MODULE, folder + OVL_DIALOGS_MODULE}) {
    std::string error;
    if (void* entry = ovl::platform::LoadModuleSymbol(path, ovl::kDialogsModuleEntry, error)) {
      OVL_LOG("dialogs loaded from " + path);
      return std::unique_ptr<ovl::FrontEnd>(
          reinterpret_cast<ovl::DialogsModuleEntry>(entry)(&argc, argv, yes));
    }
    causes += (causes.empty() ? "" : "; ") + error;
  }
  OVL_LOG("the dialogs cannot be loaded: " + causes);
  return nullptr;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);  // past a file-size limit a write fails (EFBIG) and the run fails as such
#endif
#ifdef _WIN32
  ovl::win32::ReachConsole(false);  // a windowed program: started from a console, it writes to it
#endif
  ovl::platform::PrepareTerminal();
  std::string error;
  const std::optional<ovl::CommandLine> line =
      ovl::ParseCommandLine(ovl::platform::ProgramArguments(argc, argv), error);
  if (!line) {
    std::cerr << "ovlupdate : " << error << " (" << ovl::kSeeHelp << ")\n";
    return ovl::kExitUsage;
  }
  if (line->help) {
    // Wrapped to the terminal it is read in; written to a file or a pipe, at the usual 80 columns.
    std::cout << ovl::UsageText(ovl::platform::StandardOutputIsTerminal()
                                    ? ovl::platform::TerminalColumns()
                                    : ovl::platform::kDefaultTerminalColumns);
    return ovl::kExitOk;
  }
  if (line->version) {
    std::cout << "ovlupdate " << ovl::kSoftwareVersion << "\n";
    return ovl::kExitOk;
  }
  if (!line->dir.empty() && !ovl::platform::ChangeDirectory(line->dir)) {
    std::cerr << "ovlupdate : dossier introuvable : " << line->dir << "\n";
    return ovl::kExitUsage;
  }
  ovl::log::SetEnabled(line->verbose);
  ovl::net::GlobalInit();

  // Ctrl-C or a SIGTERM (a kill, the end of the session) cancels, in a dialog as in the terminal: the run
  // under way is abandoned as a closed dialog abandons it (its transfer stopped, the main program it stopped
  // started again) and the exit status says "cancelled". Before the install step nothing was installed; an
  // install step under way is let finish. Set before any front end starts a thread that could take them.
  ovl::platform::HandleTerminationSignals([](int) {
    ovl::AbandonRunsUnderWay();
    std::cout << "\n" << ovl::Cp1252ToUtf8(ovl::texts::kCancelled) << std::endl;
    std::_Exit(ovl::kExitCancelled);
  });

  ovl::StartupOptions options;
  options.silent = line->silent;
  // Chosen when there is something to show: a background check that finds nothing new opens no display.
  ovl::FrontEndOnDemand frontEnd([&]() -> std::unique_ptr<ovl::FrontEnd> {
#ifdef OVL_DIALOGS_MODULE
    if (!line->console && ovl::platform::DisplayAvailable()) {
      if (std::unique_ptr<ovl::FrontEnd> dialogs = LoadDialogs(argc, argv, line->yes)) return dialogs;
      std::cerr << "ovlupdate : " << ovl::Cp1252ToUtf8(ovl::texts::DialogsNotLoaded(OVL_DIALOGS_MODULE))
                << "\n";
    }
#endif
#ifdef _WIN32
    if (!line->console) return ovl::CreateWin32FrontEnd(line->yes);
    ovl::win32::ReachConsole(true);
#endif
    return std::make_unique<ovl::TerminalFrontEnd>(
        std::cin, std::cout, std::cerr,
        ovl::TerminalOptions{.yes = line->yes,
                             .interactive = ovl::platform::StandardOutputIsTerminal(),
                             .inputIsTerminal = ovl::platform::StandardInputIsTerminal(),
                             .columns = ovl::platform::TerminalColumns,
                             .errorIsTerminal = ovl::platform::StandardErrorIsTerminal()});
  });
  return ovl::RunStartup(options, frontEnd);
}
