// The anchor of the scan benchmarks: reads every regular file named on the command line (or found in the
// folders named there) with plain read() and one reused buffer, and prints the bytes read.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<char> buffer(256 * 1024);

unsigned long long ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  unsigned long long total = 0;
  for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
    total += static_cast<unsigned long long>(got);
  ::close(fd);
  return total;
}

unsigned long long ReadPath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  if (!S_ISDIR(info.st_mode)) return ReadFile(path);
  unsigned long long total = 0;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_type == DT_REG) total += ReadFile(path + "/" + entry->d_name);
  }
  ::closedir(dir);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long total = 0;
  for (int i = 1; i < argc; ++i) total += ReadPath(argv[i]);
  std::printf("%llu\n", total);
  return 0;
}
