// The --verbose log: what is fetched, compared, skipped and installed, with causes, on standard error.
#pragma once

#include <functional>
#include <string>

namespace ovl::log {

void SetEnabled(bool enabled);
bool Enabled();
// Replaces the sink (tests capture the lines); an empty function restores standard error.
void SetSink(std::function<void(const std::string&)> sink);
// One line, UTF-8. Control bytes (C0, DEL and the C1 range in UTF-8) reach the sink as \xNN: names and
// texts from servers are logged, and a terminal must never take them for its escape sequences. Safe from
// any thread.
void Line(const std::string& text);
// `text` as Line passes it on.
std::string EscapeControls(const std::string& text);

}  // namespace ovl::log

#define OVL_LOG(expr)                         \
  do {                                        \
    if (::ovl::log::Enabled()) {              \
      ::ovl::log::Line(std::string() + expr); \
    }                                         \
  } while (false)
