// The --verbose log: what is fetched, compared, skipped and installed, with causes, on standard error.
#pragma once

#include <functional>
#include <string>

namespace ovl::log {

void SetEnabled(bool enabled);
bool Enabled();
// Replaces the sink (tests capture the lines); an empty function restores standard error.
void SetSink(std::function<void(const std::string&)> sink);
// One line, UTF-8. Safe from any thread.
void Line(const std::string& text);

}  // namespace ovl::log

#define OVL_LOG(expr)                         \
  do {                                        \
    if (::ovl::log::Enabled()) {              \
      ::ovl::log::Line(std::string() + expr); \
    }                                         \
  } while (false)
