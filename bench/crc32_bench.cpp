// Throughput of the checksum against zlib, libdeflate and a plain table, and of the file checksum against a
// plain read of the same file. Prints each figure beside its anchor as a ratio.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/crc32.h"

namespace {

// The file size is a whole multiple of the buffer size (four buffers), so MakeFile's loop writes
// exactly the kFileBytes that the file benchmarks count as processed.
constexpr std::size_t kBufferBytes = 16u << 20;
constexpr std::size_t kFileBytes = 64u << 20;
// The same piece size as FileChecksum reads with, so that the ratio of the two file benchmarks
// shows the cost of the checksum and not of different reads.
constexpr std::size_t kReadPiece = 256u << 10;

// Filled once, on first use, from a fixed seed, so each run of the program works on the same
// bytes.
const std::vector<unsigned char>& Buffer() {
  static const std::vector<unsigned char> buffer = [] {
    std::vector<unsigned char> bytes(kBufferBytes);
    std::uint32_t state = 12345;
    for (auto& b : bytes) {
      state = state * 1103515245u + 12345u;
      // The low bits of such a generator repeat after a few steps (the lowest just alternates), so
      // the byte is taken from bits 16 to 23.
      b = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
  }();
  return buffer;
}

// Mirrors the lowest `bits` bits and drops those above: Reflect(1, 8) is 0x80.
std::uint32_t Reflect(std::uint32_t value, int bits) {
  std::uint32_t out = 0;
  for (int i = 0; i < bits; ++i) {
    if (value & (1u << i)) out |= 1u << (bits - 1 - i);
  }
  return out;
}

// The classic table: each entry from the reflected index, shifted through the generator, reflected back.
std::array<std::uint32_t, 256> BuildCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t reg = Reflect(i, 8) << 24;
    // For i = 1 the register starts as 0x80000000; the first step shifts the top bit out and
    // leaves 0x04C11DB7. After seven more steps and the reflection, the entry is 0x77073096, which
    // main checks.
    for (int k = 0; k < 8; ++k) reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
    table[i] = Reflect(reg, 32);
  }
  return table;
}

std::uint32_t TableCrc32(const std::array<std::uint32_t, 256>& table, const unsigned char* data,
                         std::size_t size) {
  // The register starts with all bits set and is inverted at the end, as CRC-32 requires. The
  // table is in reflected form, so the low byte picks the entry and the register shifts right.
  std::uint32_t reg = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) reg = (reg >> 8) ^ table[(reg ^ data[i]) & 0xFF];
  return ~reg;
}

// Empty until MakeFile sets it, so MakeFile must run before the file benchmarks.
std::string& FilePath() {
  static std::string path;
  return path;
}

void MakeFile() {
  // A writable array, because mkstemp puts the chosen name in place of the X's. It also creates
  // the file, which is then reopened by name for buffered writing.
  char name[] = "/tmp/ovl-crc32-bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) std::abort();
  close(fd);
  FilePath() = name;
  std::FILE* file = std::fopen(name, "wb");
  for (std::size_t written = 0; written < kFileBytes; written += kBufferBytes) {
    std::fwrite(Buffer().data(), 1, kBufferBytes, file);
  }
  std::fclose(file);
}

// Takes the checksum as a template parameter, so the compiler can inline the thin lambda and the
// variants share one loop.
template <typename Crc>
void RunOnBuffer(benchmark::State& state, Crc crc) {
  const auto& buffer = Buffer();
  // Without DoNotOptimize the compiler could drop a checksum whose result nobody uses.
  for (auto _ : state) benchmark::DoNotOptimize(crc(buffer.data(), buffer.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferBytes));
}

void BM_OvlCrc32(benchmark::State& state) {
  RunOnBuffer(state, [](const unsigned char* d, std::size_t n) { return ovl::Crc32(0, d, n); });
}
void BM_ZlibCrc32(benchmark::State& state) {
  RunOnBuffer(state, [](const unsigned char* d, std::size_t n) { return crc32(0, d, static_cast<uInt>(n)); });
}
void BM_LibdeflateCrc32(benchmark::State& state) {
  RunOnBuffer(state, [](const unsigned char* d, std::size_t n) { return libdeflate_crc32(0, d, n); });
}
void BM_TableCrc32(benchmark::State& state) {
  // Static, so the table is built once and outside the timed loop, and the lambda can use it
  // without a capture.
  static const auto table = BuildCrcTable();
  RunOnBuffer(state, [](const unsigned char* d, std::size_t n) { return TableCrc32(table, d, n); });
}

void BM_FileChecksum(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ovl::FileChecksum(FilePath()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
void BM_FreadFile(benchmark::State& state) {
  // Allocated before the loop, so the timing covers opening, reading and closing the file but not
  // this allocation.
  std::vector<unsigned char> piece(kReadPiece);
  for (auto _ : state) {
    std::FILE* file = std::fopen(FilePath().c_str(), "rb");
    std::size_t total = 0;
    for (std::size_t got; (got = std::fread(piece.data(), 1, piece.size(), file)) > 0;) total += got;
    std::fclose(file);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// The function names registered here are the names under which main asks for the ratios; a renamed
// benchmark must be renamed there too, or its ratio is silently left out.
BENCHMARK(BM_OvlCrc32);
BENCHMARK(BM_ZlibCrc32);
BENCHMARK(BM_LibdeflateCrc32);
BENCHMARK(BM_TableCrc32);
BENCHMARK(BM_FileChecksum);
BENCHMARK(BM_FreadFile);

// Keeps the processor time per iteration of each benchmark, for the ratios printed at the end. Processor
// time rather than wall time: the build machines are shared, and a descheduled run would skew the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colour codes are written only to a terminal, not into a pipe or a file.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (!run.error_occurred && run.iterations > 0) {
        // The accumulated time covers all iterations of the run, hence the division. A later run
        // of the same name replaces the earlier figure.
        seconds_[run.benchmark_name()] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }
  // How many times faster `subject` is than `anchor` on the same bytes.
  void PrintRatio(const std::string& subject, const std::string& anchor) const {
    const auto s = seconds_.find(subject);
    const auto a = seconds_.find(anchor);
    // A benchmark that was filtered out on the command line or failed has no entry, and its ratio
    // is skipped.
    if (s == seconds_.end() || a == seconds_.end() || s->second <= 0) return;
    // Times are the inverse of speed, so the anchor's goes on top: 2 ms for the anchor and 1 ms
    // for the subject print 2.00.
    std::printf("%-20s / %-20s = %.2f\n", subject.c_str(), anchor.c_str(), a->second / s->second);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  const auto table = BuildCrcTable();
  const unsigned char digits[] = "123456789";
  // Speeds are comparable only if the results agree. The plain table is checked against known
  // values, the program's own checksum against zlib over the whole buffer.
  if (table[1] != 0x77073096u || TableCrc32(table, digits, 9) != 0xCBF43926u ||
      ovl::Crc32(0, Buffer().data(), kBufferBytes) !=
          crc32(0, Buffer().data(), static_cast<uInt>(kBufferBytes))) {
    std::fprintf(stderr, "checksums disagree\n");
    return 1;
  }
  // Made after the check, so that a disagreement leaves no temporary file behind.
  MakeFile();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nSpeed ratios (above 1: the first is faster):\n");
  reporter.PrintRatio("BM_OvlCrc32", "BM_ZlibCrc32");
  reporter.PrintRatio("BM_OvlCrc32", "BM_LibdeflateCrc32");
  reporter.PrintRatio("BM_OvlCrc32", "BM_TableCrc32");
  reporter.PrintRatio("BM_FileChecksum", "BM_FreadFile");
  benchmark::Shutdown();
  std::remove(FilePath().c_str());
  return 0;
}
