#include "base/file_checksums.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <thread>

#include "base/crc32.h"
#include "base/file_pieces.h"
#include "base/threads.h"

namespace ovl {
namespace {

constexpr std::uint64_t kToTheEnd = std::numeric_limits<std::uint64_t>::max();
constexpr unsigned kMaxThreads = 4;

unsigned ThreadCount() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

// Calls work(index, tools) for every index below `count`, the indices shared among the threads as they
// become free; each thread has its own tools (a reader, and whatever else is worth keeping from one file to
// the next). The calling thread is one of them.
template <typename Tools = PieceReader, typename Work>
void ForEachIndex(std::size_t count, unsigned threads, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto run = [&] {
    Tools tools;
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i, tools);
  };
  // A helper the system refuses leaves its share to the others; the calling thread takes part in any case.
  std::vector<JoinedThread> helpers;
  for (std::size_t t = 1; t < std::min<std::size_t>(threads, count); ++t)
    helpers.emplace_back("a checksum reader", run);
  run();
}

struct RangeCrc {
  std::uint32_t crc = 0;
  std::uint64_t bytes = 0;
  bool readable = false;  // opened and read without error, up to the range's end or the file's
};

RangeCrc ReadRangeCrc(PieceReader& reader, const ReadableFolder& folder, const std::string& name,
                      std::uint64_t offset, std::uint64_t length) {
  RangeCrc range;
  const std::optional<std::uint64_t> bytes =
      reader.ReadRange(folder, name, offset, length, [&range](const char* data, std::size_t size) {
        range.crc = Crc32(range.crc, data, size);
        return true;
      });
  range.readable = bytes.has_value();
  range.bytes = bytes.value_or(0);
  return range;
}

// The rest of a large file after its first part, in as many ranges as there are threads, put together with
// the first part's checksum. The last range reads to the end, whatever the size has become; a middle range
// cut short means the file shrank under the scan, which gives no checksum.
std::uint32_t FinishLargeFile(const ReadableFolder& folder, const std::string& name, std::uint32_t firstCrc,
                              std::uint64_t firstPart, unsigned threads) {
  const std::optional<std::uint64_t> size = folder.FileSize(name);
  if (!size || *size < firstPart) return 0;
  const std::uint64_t rangeBytes = (*size - firstPart) / threads;
  std::vector<RangeCrc> ranges(threads);
  ForEachIndex(threads, threads, [&](std::size_t i, PieceReader& reader) {
    const bool last = i + 1 == threads;
    ranges[i] = ReadRangeCrc(reader, folder, name, firstPart + i * rangeBytes, last ? kToTheEnd : rangeBytes);
  });
  std::uint32_t crc = firstCrc;
  for (unsigned i = 0; i < threads; ++i) {
    const bool last = i + 1 == threads;
    if (!ranges[i].readable || (!last && ranges[i].bytes != rangeBytes)) return 0;
    crc = Crc32Combine(crc, ranges[i].crc, ranges[i].bytes);
  }
  return crc;
}

}  // namespace

// Below kChecksumFirstPart, cutting a file would cost more in threads than it saves.
std::vector<std::uint32_t> FileChecksums(const std::string& folder, const std::vector<std::string>& names,
                                         std::uint64_t firstPart) {
  const ReadableFolder files(folder);
  if (!files.IsOpen()) return std::vector<std::uint32_t>(names.size(), 0);
  const unsigned threads = ThreadCount();
  std::vector<std::uint32_t> crcs(names.size(), 0);
  // Files whose first part filled firstPart: their rest is read by all the threads together afterwards.
  std::vector<char> large(names.size(), 0);
  ForEachIndex(names.size(), threads, [&](std::size_t i, PieceReader& reader) {
    const RangeCrc first = ReadRangeCrc(reader, files, names[i], 0, threads > 1 ? firstPart : kToTheEnd);
    crcs[i] = first.readable ? first.crc : 0;
    large[i] = first.readable && first.bytes == firstPart && threads > 1;
  });
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (large[i]) crcs[i] = FinishLargeFile(files, names[i], crcs[i], firstPart, threads);
  }
  return crcs;
}

std::vector<FileDigests> FileChecksumsAndSha256s(const std::string& folder,
                                                 const std::vector<std::string>& names) {
  std::vector<FileDigests> digests(names.size());
  const ReadableFolder files(folder);
  if (!files.IsOpen()) return digests;
  // One hash per thread, started afresh by each Final: a folder of many small files sets none up per file.
  struct Tools {
    PieceReader reader;
    Sha256 hash;
  };
  ForEachIndex<Tools>(names.size(), ThreadCount(), [&](std::size_t i, Tools& tools) {
    std::uint32_t crc = 0;
    const std::optional<std::uint64_t> bytes =
        tools.reader.ReadRange(files, names[i], 0, kToTheEnd, [&](const char* data, std::size_t size) {
          crc = Crc32(crc, data, size);
          tools.hash.Update(data, size);
          return true;
        });
    // Called whatever the reading gave: a file read halfway must not leave its bytes in the next one's hash.
    const std::optional<Sha256Digest> digest = tools.hash.Final();
    if (!bytes) return;
    digests[i].crc = crc;
    if (digest) digests[i].sha256 = FileSha256{*bytes, *digest};
  });
  return digests;
}

}  // namespace ovl
