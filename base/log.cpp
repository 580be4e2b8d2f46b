#include "base/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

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

void Line(const std::string& text) {
  std::lock_guard lock(sinkMutex);
  if (sink) {
    sink(text);
  } else {
    std::fprintf(stderr, "ovlupdate: %s\n", text.c_str());
  }
}

}  // namespace ovl::log
