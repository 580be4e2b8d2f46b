/*
 * Serves an update tree over HTTP straight from the disk. Handle looks at the end of each request
 * path and either builds a folder listing on the spot or sends a file in pieces; both ways first
 * pass the path through ResolveInTree, which keeps them inside the root. Handlers and the request
 * logger may run on several threads at once and share the log stream behind one mutex. Bind comes
 * first, then Run, which blocks; Stop ends it through three atomic flags, whichever of the two
 * begins first.
 */
#include "server/tree_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "base/text_utils.h"
#include "base/update_tree.h"
#include "server/folder_listing.h"
#include "server/listing_format.h"

namespace ovl::server {
namespace {

namespace fs = std::filesystem;

// Upper bound of the buffer made for each piece, so that memory use doesn't grow with the file:
// 150 KiB go out as 64, 64 and 22 KiB.
constexpr std::size_t kSendPiece = 64 * 1024;
// Idle kept-alive connections hold up a stop for this long at most.
constexpr int kKeepAliveSeconds = 2;
constexpr const char* kListingType = "text/html; charset=windows-1252";

const char* ContentType(const fs::path& file) {
  // Lower-cased first, so that "LOGO.GIF" gets the same type as "logo.gif". A name without an
  // extension falls through to the last line.
  const std::string extension = LowerAscii(file.extension().string());
  if (extension == ".txt" || extension == ".ini") return "text/plain; charset=windows-1252";
  if (extension == ".htm" || extension == ".html" || extension == ".php")
    return "text/html; charset=windows-1252";
  if (extension == ".css") return "text/css";
  if (extension == ".png") return "image/png";
  if (extension == ".gif") return "image/gif";
  if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
  return "application/octet-stream";
}

// A path as it can go on a log line: printable ASCII kept, every other byte as %XX.
std::string Printable(std::string_view path) {
  // A space and "%" are escaped too: the log's fields are separated by spaces, and a literal "%"
  // must not read as an escape. "/a b%" becomes "/a%20b%25".
  return HexEscaped(
      path, [](unsigned char b) { return b > 0x20 && b < 0x7F && b != '%'; }, "%");
}

// Any status but 403 gets the "not found" text, so a new status needs its own body here.
void SetStatus(httplib::Response& response, int status) {
  response.status = status;
  response.set_content(status == 403 ? "Acces refuse\n" : "Introuvable\n", "text/plain");
}

}  // namespace

std::optional<fs::path> ResolveInTree(const fs::path& root, std::string_view requestPath) {
  // A zero byte would end the name early in the system calls, so that the path checked and the
  // path opened could differ.
  if (requestPath.empty() || requestPath.front() != '/' || requestPath.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::size_t start = 0;
  // Only a whole part equal to ".." is refused: "/a/../b" is, "/a..b" is not. The bound is
  // inclusive because after a final "/" start equals the size and one last, empty part remains;
  // the step after it goes past the size and ends the loop.
  while (start <= requestPath.size()) {
    std::size_t end = requestPath.find('/', start);
    if (end == std::string_view::npos) end = requestPath.size();
    if (requestPath.substr(start, end - start) == "..") return std::nullopt;
    start = end + 1;
  }
  // The leading slashes must go: joining root with an absolute path would drop root altogether.
  // "//soft/x" becomes "soft/x", and "/" becomes an empty path, which leads to the root itself.
  const std::size_t first = requestPath.find_first_not_of('/');
  const fs::path relative(first == std::string_view::npos ? std::string()
                                                          : std::string(requestPath.substr(first)));
  std::error_code error;
  // Links are followed in the part of the path that exists and the rest is only normalised, so a
  // missing file still resolves and the caller can answer 404. A link that leads out of the tree
  // shows up here and fails IsInside.
  const fs::path resolved = fs::weakly_canonical(root / relative, error);
  if (error || !IsInside(root, resolved)) return std::nullopt;
  return resolved;
}

struct TreeServer::Impl {
  fs::path root;
  std::ostream& log;
  std::mutex logMutex;
  ChecksumCache cache;
  httplib::Server http;
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> runStarted{false};
  std::atomic<bool> runEnded{false};

  Impl(fs::path canonicalRoot, std::ostream& logStream) : root(std::move(canonicalRoot)), log(logStream) {}

  void Line(const std::string& text) {
    const std::lock_guard lock(logMutex);
    log << text << std::endl;
  }

  void Handle(const httplib::Request& request, httplib::Response& response) {
    const std::string& path = request.path;
    const std::string listingSuffix = std::string("/") + kListingScript;
    // The cut keeps the slash before the script's name: "/soft/listfiles.php" gives "/soft/", and
    // "/listfiles.php" gives "/". A real file of that name is never sent, since this branch comes
    // first.
    if (path.ends_with(listingSuffix)) {
      AnswerListing(path.substr(0, path.size() - listingSuffix.size() + 1), response);
    } else {
      AnswerFile(path, response);
    }
  }

  void AnswerListing(const std::string& folderPath, httplib::Response& response) {
    const std::optional<fs::path> folder = ResolveInTree(root, folderPath);
    if (!folder) return SetStatus(response, 403);
    std::error_code error;
    if (!fs::is_directory(*folder, error)) return SetStatus(response, 404);
    const FolderListing listing = ListFolder(root, *folder, &cache);
    // A refused file doesn't fail the request: the listing goes out without it, and the warning is
    // logged again at each listing of the folder.
    for (const LeftOutFile& file : listing.refused) {
      Line("attention : " + Printable(folderPath) + Printable(file.name) + " : " + file.reason +
           ", laissé hors de la liste");
    }
    response.set_content(listing.Text(), kListingType);
  }

  void AnswerFile(const std::string& path, httplib::Response& response) {
    const std::optional<fs::path> file = ResolveInTree(root, path);
    if (!file) return SetStatus(response, 403);
    std::error_code error;
    if (!fs::is_regular_file(*file, error)) return SetStatus(response, 404);
    const std::uintmax_t size = fs::file_size(*file, error);
    // Shared, because the provider that captures it must be copyable, which a stream is not, and
    // because it reads after this method has returned.
    auto in = std::make_shared<std::ifstream>(*file, std::ios::binary);
    // One test for both steps: the file may have vanished since the check above, or may not be
    // readable.
    if (error || !*in) return SetStatus(response, 404);
    response.set_content_provider(static_cast<std::size_t>(size), ContentType(*file),
                                  [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                    std::vector<char> buffer(std::min(length, kSendPiece));
                                    // Each piece is read from the offset asked for, not from where
                                    // the last read ended, as a range request can begin anywhere.
                                    in->seekg(static_cast<std::streamoff>(offset));
                                    in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                                    const auto got = static_cast<std::size_t>(in->gcount());
                                    // A file that shrank while it was sent ends the connection: the client
                                    // sees a short body.
                                    return got > 0 && sink.write(buffer.data(), got);
                                  });
  }

  void LogRequest(const httplib::Request& request, const httplib::Response& response) {
    std::size_t bytes = 0;
    if (request.method != "HEAD") {
      bytes = response.body.size();
      // A file's body is sent by a provider and leaves body empty, so its length is taken from the
      // header. This is the length announced, even if the connection broke before the end.
      if (bytes == 0 && response.has_header("Content-Length")) {
        bytes = static_cast<std::size_t>(std::stoull(response.get_header_value("Content-Length")));
      }
    }
    Line(request.remote_addr + " " + request.method + " " + Printable(request.path) + " " +
         std::to_string(response.status) + " " + std::to_string(bytes));
  }
};

// Throws when root doesn't exist. The canonical form is needed because ResolveInTree compares it
// with paths whose links are already followed.
TreeServer::TreeServer(const std::string& root, std::ostream& log)
    : impl_(std::make_unique<Impl>(fs::canonical(root), log)) {
  impl_->http.set_keep_alive_timeout(kKeepAliveSeconds);
  // The handlers capture the Impl, which also owns the server that holds them. The library sends
  // HEAD requests to Get handlers too, hence the test in LogRequest.
  impl_->http.Get(".*", [impl = impl_.get()](const httplib::Request& request, httplib::Response& response) {
    impl->Handle(request, response);
  });
  impl_->http.set_logger(
      [impl = impl_.get()](const httplib::Request& request, const httplib::Response& response) {
        impl->LogRequest(request, response);
      });
}

TreeServer::~TreeServer() {
  Stop();
}

std::optional<int> TreeServer::Bind(const std::string& address, int port) {
  if (port == 0) {
    const int bound = impl_->http.bind_to_any_port(address);
    if (bound <= 0) return std::nullopt;
    return bound;
  }
  if (!impl_->http.bind_to_port(address, port)) return std::nullopt;
  return port;
}

void TreeServer::Run() {
  // The order matters: Run sets runStarted and then reads stopRequested, while Stop sets
  // stopRequested and then reads runStarted. Whatever the timing, at least one sees the other's
  // flag, so either Run doesn't listen or Stop waits for it.
  impl_->runStarted = true;
  if (!impl_->stopRequested) impl_->http.listen_after_bind();
  impl_->runEnded = true;
}

void TreeServer::Stop() {
  impl_->stopRequested = true;
  // The server ignores a stop until it runs: repeat it until Run has returned.
  while (impl_->runStarted && !impl_->runEnded) {
    impl_->http.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace ovl::server
