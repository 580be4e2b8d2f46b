// The offer and settings that the tests of update runs and dialogs share.
#pragma once

#include <chrono>
#include <string>

#include "engine/update_run.h"

namespace ovl::test {

// Both items newer, the server at `serverUrl`, the software folder `softwareDir` with its HTML folder
// "html/", short time limits.
inline RunInputs SampleInputs(const std::string& softwareDir = "/nonexistent/",
                              const std::string& serverUrl = "http://127.0.0.1:9/ovl") {
  RunInputs inputs;
  inputs.settings.softwareDir = softwareDir;
  inputs.settings.htmlDir = softwareDir + "html/";
  inputs.offer.serverUrl = serverUrl;
  inputs.offer.softwareNewer = true;
  inputs.offer.radioListNewer = true;
  inputs.offer.software = {"2.2", "14/03/25", "Nouveaut\xE9s\\nCorrections"};
  inputs.offer.radioList = {"2025.03", "16/03/25", "Liste \xE9tendue"};
  inputs.access.agent = "OVLUpdate/2.1 (Linux 6.1)";
  inputs.access.timing.second = std::chrono::milliseconds(50);
  inputs.access.timing.attemptExtra = std::chrono::milliseconds(300);
  inputs.access.timing.transferStall = std::chrono::milliseconds(500);
  inputs.access.timing.retryPause = std::chrono::milliseconds(5);
  return inputs;
}

}  // namespace ovl::test
