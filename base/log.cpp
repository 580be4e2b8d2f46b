/*
 * Passes log lines to a replaceable sink, or to standard error when none is set, with control
 * characters made visible. Line escapes its text first, then writes it under sinkMutex, which also
 * guards replacing the sink, so lines from several threads do not mix. The enabled flag is only
 * stored here: Line does not look at it, and OVL_LOG tests it before building the text.
 */
#include "base/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace ovl::log {
namespace {

std::atomic<bool> enabled{false};
std::mutex sinkMutex;
std::function<void(const std::string&)> sink;

}  // namespace

void SetEnabled(bool on) {
  enabled = on;
}
bool Enabled() {
  return enabled;
}

void SetSink(std::function<void(const std::string&)> newSink) {
  std::lock_guard lock(sinkMutex);
  sink = std::move(newSink);
}

std::string EscapeControls(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size());
  const auto escape = [&escaped](unsigned char byte) {
    escaped += "\\x";
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0xF];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A 0 stands in after the last byte, so a final 0xC2 is copied as it is.
    const unsigned char next =
        i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : static_cast<unsigned char>(0);
    if (byte < 0x20 || byte == 0x7F) {
      escape(byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080 to U+009F: CSI and the other C1
      // U+009B, stored as C2 9B, becomes \x9b; the extra step of `i` skips the byte already
      // written.
      escape(next);
      ++i;
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  return escaped;
}

void Line(const std::string& text) {
  const std::string escaped = EscapeControls(text);
  std::lock_guard lock(sinkMutex);
  if (sink) {
    // Runs with sinkMutex held, so a sink must not call Line or SetSink.
    sink(escaped);
  } else {
    std::fprintf(stderr, "ovlupdate: %s\n", escaped.c_str());
  }
}

}  // namespace ovl::log
