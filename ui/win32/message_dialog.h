// The message dialogs: the notices of start-up (each from its own template) and the messages and questions
// of a run, dressed like the other dialogs, centred on the screen and above other windows.
#pragma once

#include <windows.h>

#include <string>

#include "engine/run_events.h"
#include "ui/win32/look.h"

namespace ovl::win32 {

enum class MessageIcon { Information, Warning, Question };

struct Message {
  std::string caption;  // Windows-1252, as the catalogue gives them
  std::string text;
  MessageIcon icon = MessageIcon::Warning;
  bool yesNo = false;  // "Oui" and "Non" instead of "OK"
};

// How a message dialog is shown. `unattended`: it closes by itself after a few seconds, as if its first
// button was pressed. `open`, when given, holds the dialog's window while it is open, so that its owner can
// close it (as "Non") when what it asked about is over.
struct MessageSetup {
  const Look* look = nullptr;
  bool unattended = false;
  HWND* open = nullptr;
};

// Modal: true for "OK" or "Oui"; Escape and the close box are "Non".
bool ShowMessage(HWND owner, const Message& message, const MessageSetup& setup);
// `detail`, when given, is what start-up knows beyond the notice's text, under it, wrapped to its width.
void ShowNoticeDialog(HWND owner, Notice notice, const MessageSetup& setup, const std::string& detail = {});

// How long an unattended message stays in sight.
inline constexpr UINT kUnattendedMessageMs = 4000;

}  // namespace ovl::win32
