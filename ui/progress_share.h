// How far an update's downloads have come, as a bar shows it: the dialog's and the terminal's alike.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/run_events.h"

namespace ovl {

// The bar's full length.
inline constexpr int kProgressScale = 1000;

// 0 to kProgressScale, by the bytes of the whole update when the run gives them, so that one bar runs once
// from the first batch to the last; otherwise by the bytes of the batch (by its files when its listed sizes
// add up to nothing). The last bytes arrive before the last file is checked and put in place: the bar is full
// only once the last batch is done, so that it never claims an end that has not come.
inline int ProgressShare(const Progress& progress) {
  double share = 0;
  if (progress.runTotalBytes > 0) {
    const std::int64_t done = std::clamp<std::int64_t>(progress.runDoneBytes, 0, progress.runTotalBytes);
    if (progress.BatchDone() && done == progress.runTotalBytes) return kProgressScale;
    share = static_cast<double>(done) / static_cast<double>(progress.runTotalBytes);
  } else if (progress.BatchDone()) {
    return kProgressScale;
  } else if (progress.totalBytes > 0) {
    const std::int64_t done = std::clamp<std::int64_t>(progress.doneBytes, 0, progress.totalBytes);
    share = static_cast<double>(done) / static_cast<double>(progress.totalBytes);
  } else if (progress.fileCount > 0) {
    share = static_cast<double>(std::clamp(progress.fileIndex, 0, progress.fileCount)) / progress.fileCount;
  }
  return std::min(static_cast<int>(share * kProgressScale), kProgressScale - 1);
}

}  // namespace ovl
