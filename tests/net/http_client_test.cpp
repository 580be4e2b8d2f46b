#include "net/http_client.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <zlib.h>

#include <atomic>
#include <future>
#include <thread>

#include "net/url_escape.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_http_server.h"

namespace ovl::net {
namespace {

using namespace std::chrono_literals;
using test::Behaviour;
using test::TempDir;
using test::TestHttpServer;

const std::string kAgent = "OVLUpdate/2.1 (Linux 6.1)";

// An address where nothing listens: the port of a server that has been stopped.
std::string ClosedAddress() {
  const TestHttpServer gone;
  return gone.BaseUrl();
}

struct LineCase {
  std::string body;
  std::string text;
};

TEST(FetchText, NormalisesLineEndsAsServed) {
  const std::vector<LineCase> cases = {
      {"A\r\nB", "A\r\nB\r\n"},
      {"A\nB\n", "A\r\nB\r\n"},
      {"A\r\r\nB", "A\r\nB\r\n"},
      {"A\n\nB", "A\r\n\r\nB\r\n"},
      {"", ""},
      {"\n", "\r\n"},
      {"A\rB", "AB\r\n"},
      {"\r", "\r\n"},
      {"A\n\r", "A\r\n\r\n"},
  };
  TempDir root;
  TestHttpServer server(root.Path());
  const CancelFlag cancel{false};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "page" + std::to_string(i) + ".txt";
    root.Write(name, cases[i].body);
    EXPECT_EQ(FetchText(server.BaseUrl() + "/" + name, kAgent, cancel), cases[i].text) << "case " << i;
    EXPECT_EQ(NormaliseLines(cases[i].body), cases[i].text) << "case " << i;
  }
}

TEST(FetchText, ErrorStatusAndUnreachableServerGiveNoAnswer) {
  TestHttpServer server;
  server.SetBehaviour("/gone.txt", Behaviour{.status = 404, .body = "not empty"});
  server.SetBehaviour("/broken.txt", Behaviour{.status = 500, .body = "not empty"});
  const CancelFlag cancel{false};
  EXPECT_EQ(FetchText(server.BaseUrl() + "/gone.txt", kAgent, cancel), std::nullopt);
  EXPECT_EQ(FetchText(server.BaseUrl() + "/broken.txt", kAgent, cancel), std::nullopt);
  EXPECT_EQ(FetchText(ClosedAddress() + "/versions.txt", kAgent, cancel), std::nullopt);
}

// The text of an answer, or nothing when no answer was received: an empty answer is still an answer.
TEST(FetchText, TellsNoAnswerFromAnEmptyOne) {
  TempDir dir;
  dir.Write("site/empty/.hidden", "");
  const std::string emptyFile = dir.Write("site/empty.txt", "");
  TestHttpServer server(dir.Path() + "site");
  server.SetBehaviour("/gone.txt", Behaviour{.status = 404, .body = ""});
  server.SetBehaviour("/cut.txt", Behaviour{.cutShort = true, .body = "0123456789"});
  const CancelFlag cancel{false};
  EXPECT_EQ(FetchText(server.BaseUrl() + "/empty/listfiles.php", kAgent, cancel), "");
  EXPECT_EQ(FetchText(emptyFile, kAgent, cancel), "");
  EXPECT_FALSE(FetchText(server.BaseUrl() + "/gone.txt", kAgent, cancel).has_value());
  EXPECT_FALSE(FetchText(server.BaseUrl() + "/cut.txt", kAgent, cancel).has_value());
  EXPECT_FALSE(FetchText(ClosedAddress() + "/versions.txt", kAgent, cancel).has_value());
  EXPECT_FALSE(FetchText(dir.Path() + "site/missing.txt", kAgent, cancel).has_value());
  EXPECT_FALSE(FetchText(dir.Path() + "site/empty", kAgent, cancel).has_value()) << "a folder is no page";
}

TEST(FetchText, SendsAgentWithoutLineBreakAndNoCacheHeaders) {
  TestHttpServer server;
  server.SetBehaviour("/versions.txt", Behaviour{.body = "x"});
  const CancelFlag cancel{false};
  // Even a caller that forgot to cut the agent's line break must not send a broken header.
  ASSERT_EQ(FetchText(server.BaseUrl() + "/versions.txt", kAgent + "\r\n", cancel), "x\r\n");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].userAgent, kAgent);
  EXPECT_EQ(requests[0].headers.at("cache-control"), "no-cache");
  EXPECT_EQ(requests[0].headers.at("pragma"), "no-cache");
}

TEST(FetchText, SchemeInCapitalsStillGoesToTheServer) {
  TestHttpServer server;
  server.SetBehaviour("/versions.txt", Behaviour{.body = "v"});
  const CancelFlag cancel{false};
  const std::string url = "HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/versions.txt";
  EXPECT_EQ(FetchText(url, kAgent, cancel), "v\r\n");
}

TEST(FetchText, ReadsLocalPathsAndFileUrls) {
  TempDir dir;
  const std::string path = dir.Write("site/versions.txt", "[Version Soft]\nVersion=2.2\n");
  const CancelFlag cancel{false};
  EXPECT_EQ(FetchText(path, kAgent, cancel), "[Version Soft]\r\nVersion=2.2\r\n");
  EXPECT_EQ(FetchText("file://" + path, kAgent, cancel), "[Version Soft]\r\nVersion=2.2\r\n");
  EXPECT_EQ(FetchText(dir.Path() + "site/missing.txt", kAgent, cancel), std::nullopt);
}

TEST(FetchText, RefusesAnswersOverTheLimit) {
  TempDir dir;
  const std::string body(1000, 'a');
  const std::string path = dir.Write("big.txt", body);
  TestHttpServer server(dir.Path());
  const CancelFlag cancel{false};
  for (const std::string& url : {server.BaseUrl() + "/big.txt", path}) {
    EXPECT_EQ(FetchText(url, kAgent, cancel, 999), std::nullopt) << url;
    EXPECT_EQ(FetchText(url, kAgent, cancel, 1000), body + "\r\n") << url;
  }
}

TEST(FetchText, CancelStopsAStalledAnswer) {
  TestHttpServer server;
  server.SetBehaviour("/versions.txt", Behaviour{.stall = true, .body = std::string(100, 'x')});
  CancelFlag cancel{false};
  auto text = std::async(std::launch::async,
                         [&] { return FetchText(server.BaseUrl() + "/versions.txt", kAgent, cancel); });
  while (server.CountRequests("/versions.txt") == 0) std::this_thread::sleep_for(5ms);
  cancel = true;
  // The server holds the answer far longer than this: only the cancel can end the fetch in time.
  ASSERT_EQ(text.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(text.get(), std::nullopt);
}

// An exchange given up while its read is still blocked holds nothing of the next one, which gets its answer
// at once: a client that keeps its readers for later exchanges never hands one to a reader still busy.
TEST(FetchText, AnExchangeGivenUpHoldsNothingOfTheNext) {
  TestHttpServer server;
  server.SetBehaviour("/stalled.txt", Behaviour{.stall = true, .body = std::string(100, 'x')});
  server.SetBehaviour("/versions.txt", Behaviour{.body = "v"});
  for (int round = 1; round <= 3; ++round) {
    CancelFlag cancel{false};
    auto stalled = std::async(std::launch::async,
                              [&] { return FetchText(server.BaseUrl() + "/stalled.txt", kAgent, cancel); });
    while (server.CountRequests("/stalled.txt") < round) std::this_thread::sleep_for(5ms);
    cancel = true;
    ASSERT_EQ(stalled.wait_for(10s), std::future_status::ready);
    // The server holds every stalled answer far longer than this: only a free reader answers in time.
    CancelFlag late{false};
    auto next = std::async(std::launch::async,
                           [&] { return FetchText(server.BaseUrl() + "/versions.txt", kAgent, late); });
    if (next.wait_for(10s) != std::future_status::ready) late = true;
    EXPECT_EQ(next.get(), "v\r\n") << "round " << round;
  }
}

// ---- file transfers

const std::string kFile = "0123456789abcdefghij";  // 20 bytes

struct TransferCase {
  std::string label;
  Behaviour behaviour;
  std::optional<std::uint64_t> listedSize;
  bool complete;
  std::string reasonPart;  // the cause the log must name
};

TEST(TransferFile, CompletesOnlyWhenTheWholeBodyArrived) {
  const std::vector<TransferCase> cases = {
      {"plain", {}, std::nullopt, true, ""},
      {"exactly the listed size", {}, 20, true, ""},
      {"ten bytes", {.body = "0123456789"}, std::nullopt, true, ""},
      {"corrupt bytes are still a transfer", {.corrupt = true, .body = ""}, 20, true, ""},
      {"body cut short", {.cutShort = true, .body = ""}, std::nullopt, false, ""},
      {"body longer than listed", {}, 19, false, "listed"},
      {"stalled", {.stall = true, .body = ""}, std::nullopt, false, "no byte for 300 ms"},
      {"not found", {.status = 404, .body = ""}, std::nullopt, false, "status 404"},
      {"server error", {.failFirst = 1, .body = ""}, std::nullopt, false, "status 500"},
      // Whether so short a body is the file is for its checksum to say.
      {"nine bytes", {.body = "012345678"}, std::nullopt, true, ""},
      {"one byte", {.body = "0"}, 1, true, ""},
  };
  TempDir root;
  root.Write("soft/file.bin", kFile);
  TestHttpServer server(root.Path());
  TempDir work;
  for (const TransferCase& c : cases) {
    SCOPED_TRACE(c.label);
    server.SetBehaviour("/soft/file.bin", c.behaviour);
    const std::string destination = work.Write("temp.tmp", "old content");
    // A second digest sees the same pieces as the CRC-32, in order; the count of bytes follows them.
    std::string observed;
    std::uint64_t lastCount = 0;
    const TransferResult result =
        TransferFile({.url = server.BaseUrl() + "/soft/file.bin",
                      .agent = kAgent,
                      .destination = destination,
                      .listedSize = c.listedSize,
                      .stallLimit = 300ms,
                      .pieceObservers = {[&observed](std::string_view piece) { observed.append(piece); }},
                      .onReceived = [&lastCount](std::uint64_t bytes) { lastCount = bytes; }});
    EXPECT_EQ(result.complete, c.complete) << result.reason;
    EXPECT_EQ(result.reason.empty(), c.complete) << result.reason;
    EXPECT_NE(result.reason.find(c.reasonPart), std::string::npos) << result.reason;
    const std::string written = work.Read("temp.tmp");
    EXPECT_EQ(lastCount, result.bytes);
    if (c.complete) {
      EXPECT_EQ(result.bytes, written.size());
      EXPECT_EQ(observed, written);
      EXPECT_EQ(result.crc32,
                crc32(0, reinterpret_cast<const Bytef*>(written.data()), static_cast<uInt>(written.size())));
      if (c.behaviour.corrupt) {
        EXPECT_NE(written, kFile);
      } else {
        EXPECT_EQ(written, c.behaviour.body.empty() ? kFile : c.behaviour.body);
      }
    }
    if (c.listedSize) {
      EXPECT_LE(result.bytes, *c.listedSize);
    }
    if (c.behaviour.status != 0 || c.behaviour.failFirst != 0) {
      EXPECT_EQ(written, "old content");  // an error answer leaves the destination alone
    }
  }
}

// A transfer cut short leaves a true start of the body, which the next attempt continues with a Range
// request; the result (count, CRC-32, observers) covers the whole body either way, whether the server sends
// the part asked for or, knowing nothing of ranges, the whole body again.
TEST(TransferFile, ACutTransferIsContinuedWhereItStopped) {
  TempDir root;
  root.Write("soft/file.bin", kFile);
  TestHttpServer server(root.Path());
  TempDir work;
  const std::string destination = work.Path() + "temp.tmp";
  const auto attempt = [&](std::uint64_t resumeFrom, std::string& observed) {
    observed.clear();
    return TransferFile({.url = server.BaseUrl() + "/soft/file.bin",
                         .agent = kAgent,
                         .destination = destination,
                         .listedSize = kFile.size(),
                         .stallLimit = 2s,
                         .pieceObservers = {[&observed](std::string_view piece) { observed.append(piece); }},
                         .resumeFrom = resumeFrom});
  };
  const auto wholeCrc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(kFile.data()), static_cast<uInt>(kFile.size())));
  for (const bool serverKnowsRanges : {true, false}) {
    SCOPED_TRACE(serverKnowsRanges ? "ranges" : "no ranges");
    server.SetBehaviour("/soft/file.bin", {.cutFirst = 1, .wholeOnly = !serverKnowsRanges});
    server.ClearRequests();
    std::string observed;
    const TransferResult cut = attempt(0, observed);
    ASSERT_FALSE(cut.complete);
    ASSERT_EQ(cut.resumable, kFile.size() / 2);
    EXPECT_EQ(work.Read("temp.tmp"), kFile.substr(0, kFile.size() / 2));

    const TransferResult continued = attempt(cut.resumable, observed);
    EXPECT_TRUE(continued.complete) << continued.reason;
    EXPECT_EQ(work.Read("temp.tmp"), kFile);
    EXPECT_EQ(observed, kFile);
    EXPECT_EQ(continued.bytes, kFile.size());
    EXPECT_EQ(continued.crc32, wholeCrc);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.count("range"), 0u);
    EXPECT_EQ(requests[1].headers.at("range"), "bytes=" + std::to_string(kFile.size() / 2) + "-");
  }
  // Kept bytes that are no longer what the cut left (changed in between) are never continued: the attempt
  // fails without keeping anything, and the next one takes the whole body.
  server.SetBehaviour("/soft/file.bin", {.cutFirst = 1});
  std::string observed;
  const TransferResult cut = attempt(0, observed);
  ASSERT_EQ(cut.resumable, kFile.size() / 2);
  work.Write("temp.tmp", kFile.substr(0, kFile.size() / 2) + "x");
  const TransferResult refused = attempt(cut.resumable, observed);
  EXPECT_FALSE(refused.complete);
  EXPECT_EQ(refused.resumable, 0u);
  const TransferResult whole = attempt(refused.resumable, observed);
  EXPECT_TRUE(whole.complete) << whole.reason;
  EXPECT_EQ(work.Read("temp.tmp"), kFile);
  EXPECT_EQ(observed, kFile);
}

#ifndef _WIN32  // the links of POSIX systems
// A link planted where the download goes is replaced by the download, never written through.
TEST(TransferFile, NeverWritesThroughALinkAtItsDestination) {
  TempDir root;
  root.Write("soft/file.bin", kFile);
  TestHttpServer server(root.Path());
  TempDir work;
  const std::string outside = work.Write("outside/precious.txt", "precious");
  ASSERT_EQ(symlink(outside.c_str(), (work.Path() + "temp.tmp").c_str()), 0);
  const TransferResult result = TransferFile(
      {.url = server.BaseUrl() + "/soft/file.bin", .agent = kAgent, .destination = work.Path() + "temp.tmp"});
  EXPECT_TRUE(result.complete) << result.reason;
  EXPECT_EQ(work.Read("outside/precious.txt"), "precious");
  EXPECT_EQ(work.Read("temp.tmp"), kFile);
  struct stat info {};
  ASSERT_EQ(lstat((work.Path() + "temp.tmp").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}
#endif

TEST(TransferFile, ACancelledTransferStopsAndFails) {
  TempDir root;
  root.Write("soft/file.bin", kFile);
  TestHttpServer server(root.Path());
  server.SetBehaviour("/soft/file.bin", Behaviour{.stall = true, .body = ""});
  TempDir work;
  auto cancel = std::make_shared<CancelFlag>(false);
  auto done = std::async(std::launch::async, [&] {
    return TransferFile({.url = server.BaseUrl() + "/soft/file.bin",
                         .agent = kAgent,
                         .destination = work.Path() + "temp.tmp",
                         .stallLimit = 60s,
                         .cancel = cancel});
  });
  *cancel = true;
  // The server holds the body far longer than this: only the cancel can end the transfer in time.
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  const TransferResult result = done.get();
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.reason, "abandoned");
}

// A stop set while a read waits on a server that holds its body ends the transfer at once, not at the next
// time limit.
TEST(TransferFile, AStopEndsABlockedReadAtOnce) {
  TempDir root;
  root.Write("soft/file.bin", std::string(64 * 1024, 'z'));
  TestHttpServer server(root.Path());
  server.SetBehaviour("/soft/file.bin", Behaviour{.stall = true, .body = ""});
  TempDir work;
  auto cancel = std::make_shared<CancelFlag>(false);
  std::promise<void> firstBytes;
  std::atomic<bool> told{false};
  auto done = std::async(std::launch::async, [&] {
    return TransferFile({.url = server.BaseUrl() + "/soft/file.bin",
                         .agent = kAgent,
                         .destination = work.Path() + "temp.tmp",
                         .stallLimit = 60s,
                         .cancel = cancel,
                         .onReceived = [&](std::uint64_t bytes) {
                           if (bytes > 0 && !told.exchange(true)) firstBytes.set_value();
                         }});
  });
  ASSERT_EQ(firstBytes.get_future().wait_for(10s), std::future_status::ready);
  // Bytes of the first half have arrived and the server holds the rest for far longer than any bound here.
  *cancel = true;
  const auto stopped = std::chrono::steady_clock::now();
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  const auto took = std::chrono::steady_clock::now() - stopped;
  EXPECT_LT(took, 1500ms) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  const TransferResult result = done.get();
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.reason, "abandoned");
  // A client that reads ahead in large blocks may hold back the end of what arrived: never more than that.
  EXPECT_GT(result.bytes, 0u);
  EXPECT_LE(result.bytes, 32u * 1024);
}

// Silence before the headers counts as silence: a server that accepts the request and never answers does not
// hold a transfer past its stall limit.
TEST(TransferFile, TheWaitForTheHeadersIsLimited) {
  TempDir root;
  root.Write("soft/file.bin", kFile);
  TestHttpServer server(root.Path());
  server.SetBehaviour("/soft/file.bin", Behaviour{.delay = 60s, .body = ""});
  TempDir work;
  auto done = std::async(std::launch::async, [&] {
    return TransferFile({.url = server.BaseUrl() + "/soft/file.bin",
                         .agent = kAgent,
                         .destination = work.Path() + "temp.tmp",
                         .stallLimit = 300ms});
  });
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  const TransferResult result = done.get();
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.reason, "no byte for 300 ms");
}

// One byte now and then would keep a silence limit waiting for ever; the floor on the average rate does not.
TEST(TransferFile, ABodyDrippedSlowlyFails) {
  TempDir root;
  root.Write("soft/file.bin", std::string(1000, 'b'));
  TestHttpServer server(root.Path());
  server.SetBehaviour("/soft/file.bin", Behaviour{.drip = 100ms, .body = ""});
  TempDir work;
  const TransferResult result = TransferFile({.url = server.BaseUrl() + "/soft/file.bin",
                                              .agent = kAgent,
                                              .destination = work.Path() + "temp.tmp",
                                              .stallLimit = 2s});
  // Given up while bytes were still coming, long before the last (a hundred seconds away): with no deadline
  // and no silence, only the floor ends it.
  EXPECT_FALSE(result.complete) << result.reason;
  EXPECT_GT(result.bytes, 0u) << result.reason;
  EXPECT_LT(result.bytes, 1000u) << result.reason;
}

// Just above that floor a body would still take hours: the transfer's deadline ends it.
TEST(TransferFile, ABodyStillComingAtItsDeadlineFails) {
  TempDir root;
  root.Write("soft/file.bin", std::string(2000, 'b'));
  TestHttpServer server(root.Path());
  server.SetBehaviour("/soft/file.bin", Behaviour{.drip = 4ms, .body = ""});  // 250 bytes a second
  TempDir work;
  const TransferResult result = TransferFile({.url = server.BaseUrl() + "/soft/file.bin",
                                              .agent = kAgent,
                                              .destination = work.Path() + "temp.tmp",
                                              .listedSize = 2000,
                                              .stallLimit = 5s,  // its average window outlasts the deadline
                                              .deadline = 1500ms});
  EXPECT_FALSE(result.complete);
  EXPECT_NE(result.reason.find("timed out"), std::string::npos) << result.reason;
  EXPECT_GT(result.bytes, 0u);
  EXPECT_LT(result.bytes, 2000u);
}

// A listening socket on 127.0.0.1 that a test answers by hand, for answers the test server cannot give.
class BareListener {
 public:
  BareListener() {
#ifdef _WIN32
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen(listener_, 1);
  }
  ~BareListener() {
    Close(listener_);
  }
  BareListener(const BareListener&) = delete;
  BareListener& operator=(const BareListener&) = delete;

  int Port() const {
    return port_;
  }
  // Accepts one connection and sends it `parts` in turn, `pause` apart, until a send fails or `stop` is set.
  // Returns how many it sent.
  std::size_t Answer(const std::vector<std::string>& parts, std::chrono::milliseconds pause,
                     const std::atomic<bool>& stop) const {
    const auto client = accept(listener_, nullptr, nullptr);
    std::size_t sent = 0;
    for (; sent < parts.size() && !stop; ++sent) {
      if (sent > 0) std::this_thread::sleep_for(pause);
      if (send(client, parts[sent].data(), static_cast<int>(parts[sent].size()), kNoSignal) < 0) break;
    }
    Close(client);
    return sent;
  }

 private:
#ifdef _WIN32
  using Socket = SOCKET;
  static constexpr int kNoSignal = 0;
  static void Close(Socket socket) {
    closesocket(socket);
  }
#else
  using Socket = int;
  static constexpr int kNoSignal = MSG_NOSIGNAL;
  static void Close(Socket socket) {
    close(socket);
  }
#endif
  Socket listener_;
  int port_ = 0;
};

// The same in the headers: the average counts from the request on. (The test server cannot drip headers, so
// a bare socket does.)
TEST(TransferFile, HeadersDrippedSlowlyFail) {
  const BareListener listener;
  ASSERT_NE(listener.Port(), 0);
  // A whole header line every 100 ms: 60 bytes a second, and never a silence.
  std::vector<std::string> parts = {"HTTP/1.1 200 OK\r\n"};
  parts.resize(300, "X: a\r\n");
  std::atomic<bool> stop{false};
  std::size_t sent = 0;
  std::thread dripper([&] { sent = listener.Answer(parts, 100ms, stop); });
  TempDir work;
  const TransferResult result =
      TransferFile({.url = "http://127.0.0.1:" + std::to_string(listener.Port()) + "/f",
                    .agent = kAgent,
                    .destination = work.Path() + "temp.tmp",
                    .stallLimit = 2s});
  stop = true;
  dripper.join();
  // Given up while the headers were still coming (thirty seconds of them): only the floor ends it.
  EXPECT_FALSE(result.complete) << result.reason;
  EXPECT_GT(sent, 1u);
  EXPECT_LT(sent, parts.size());
}

TEST(TransferFile, SecondAttemptAfterAServerErrorArrives) {
  TempDir root;
  root.Write("soft/file.bin", kFile);
  TestHttpServer server(root.Path());
  server.SetBehaviour("/soft/file.bin", Behaviour{.failFirst = 1, .body = ""});
  TempDir work;
  const FileTransfer transfer{.url = server.BaseUrl() + "/soft/file.bin",
                              .agent = kAgent,
                              .destination = work.Path() + "temp.tmp",
                              .listedSize = 20};
  EXPECT_FALSE(TransferFile(transfer).complete);
  EXPECT_TRUE(TransferFile(transfer).complete);
  EXPECT_EQ(work.Read("temp.tmp"), kFile);
  EXPECT_EQ(server.Requests().back().userAgent, kAgent);
}

TEST(TransferFile, UnreachableServerLocalPathsAndUnwritableDestination) {
  TempDir dir;
  const std::string source = dir.Write("soft/file.bin", kFile);
  const auto transfer = [&](const std::string& url, const std::string& destination) {
    return TransferFile({.url = url,
                         .agent = kAgent,
                         .destination = destination,
                         .listedSize = std::nullopt,
                         .stallLimit = 300ms});
  };
  EXPECT_FALSE(transfer(ClosedAddress() + "/soft/file.bin", dir.Path() + "a.tmp").complete);
  EXPECT_TRUE(transfer(source, dir.Path() + "b.tmp").complete);
  EXPECT_EQ(dir.Read("b.tmp"), kFile);
  EXPECT_FALSE(transfer(dir.Path() + "soft/missing.bin", dir.Path() + "c.tmp").complete);
  EXPECT_FALSE(transfer(source, dir.Path() + "no/such/folder/d.tmp").complete);
}

// A local folder's files are opened by their names as they are; only URLs escape them.
TEST(FolderFileUrl, EscapesForUrlsOnly) {
  EXPECT_EQ(FolderFileUrl("http://h/liste_radio/", "ma radio%.htm"),
            "http://h/liste_radio/ma%20radio%25.htm");
  EXPECT_EQ(FolderFileUrl("HTTPS://h/soft/", "\xE9t\xE9.txt"), "HTTPS://h/soft/%E9t%E9.txt");
  EXPECT_EQ(FolderFileUrl("/srv/ovl/liste_radio/", "ma radio%.htm"), "/srv/ovl/liste_radio/ma radio%.htm");
  EXPECT_EQ(FolderFileUrl("C:/ovl/soft/", "a#b?.txt"), "C:/ovl/soft/a#b?.txt");
}

}  // namespace
}  // namespace ovl::net
