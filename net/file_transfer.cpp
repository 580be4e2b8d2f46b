// File transfers: the body streamed to a file, checked on the way, continued where an earlier attempt
// stopped.
#include <algorithm>
#include <cstdio>

#include "base/crc32.h"
#include "base/file_pieces.h"
#include "base/log.h"
#include "base/text_utils.h"
#include "net/http_client.h"
#include "net/http_exchange.h"
#include "platform/file_replace.h"

namespace ovl::net {
namespace {

// The size of the pieces asked of the client: large pieces mean fewer writes and callbacks per megabyte.
constexpr std::size_t kTransferBuffer = 256 * 1024;

std::string ForLog(std::string_view text) {
  return Cp1252ToUtf8(text);
}

// The bytes an earlier attempt left at the start of the destination, through the checksum and the observers
// as if they had just arrived. False when they cannot be read back whole.
bool TakeKeptBytes(const FileTransfer& transfer, TransferResult& result) {
  std::uint64_t kept = 0;
  const bool read = ReadInPieces(transfer.destination, [&](const char* data, std::size_t size) {
    kept += size;
    result.crc32 = Crc32(result.crc32, data, size);
    for (const PieceObserver& observe : transfer.pieceObservers) observe(std::string_view(data, size));
    return kept <= transfer.resumeFrom;
  });
  result.bytes = kept;
  return read && kept == transfer.resumeFrom;
}

}  // namespace

TransferResult TransferFile(const FileTransfer& transfer) {
  GlobalInit();
  TransferResult result;
  // Opened at the first byte, so that an error status leaves the destination as it was.
  FilePtr file;
  bool writeFailed = false;
  const std::uint64_t bound = transfer.listedSize.value_or(kMaxUnlistedFileBytes);
  Exchange exchange;
  exchange.cancel = transfer.cancel.get();
  exchange.stallLimit = transfer.stallLimit;
  exchange.deadline = transfer.deadline;
  exchange.lowSpeedWindow =
      std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(transfer.stallLimit));
  exchange.bufferSize = kTransferBuffer;
  const bool resuming = transfer.resumeFrom > 0 && !IsLocalAddress(transfer.url);
  if (resuming) exchange.range = std::to_string(transfer.resumeFrom) + "-";
  bool startOver = false;  // what is kept cannot be continued: the next attempt takes the whole body

  // The destination at the first byte: continued after the kept bytes when the server sends the rest,
  // created anew when it sends the whole body.
  const auto openDestination = [&] {
    if (resuming && exchange.status == 206) {
      if (exchange.partStart != transfer.resumeFrom) {
        startOver = true;
        exchange.reason =
            "the server sent a part that does not start at byte " + std::to_string(transfer.resumeFrom);
        return false;
      }
      file.reset(platform::OpenToContinue(transfer.destination, transfer.resumeFrom));
      if (!file || !TakeKeptBytes(transfer, result)) {
        file.reset();
        result = {};
        startOver = true;
        exchange.reason = "cannot continue " + ForLog(transfer.destination);
        return false;
      }
      OVL_LOG("GET " + ForLog(transfer.url) + ": continued from byte " + std::to_string(transfer.resumeFrom));
    } else {
      file.reset(platform::CreateFreshFile(transfer.destination));
      if (!file) {
        exchange.reason = "cannot create " + ForLog(transfer.destination);
        return false;
      }
    }
    // The pieces are large: written straight through, never copied into a stdio buffer first.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    return true;
  };
  exchange.sink = [&](std::string_view piece) {
    if (exchange.cancel != nullptr && exchange.cancel->load()) {
      exchange.reason = "abandoned";
      return false;
    }
    if (!file && !openDestination()) return false;
    if (piece.size() > bound - std::min(bound, result.bytes)) {
      result.overListedSize = true;
      exchange.reason = transfer.listedSize
                            ? "body larger than the listed " + std::to_string(bound) + " bytes"
                            : "body without listed size over " + std::to_string(bound) + " bytes";
      return false;
    }
    if (std::fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
      writeFailed = true;
      exchange.reason = "write error on " + ForLog(transfer.destination);
      return false;
    }
    result.bytes += piece.size();
    result.crc32 = Crc32(result.crc32, piece.data(), piece.size());
    for (const PieceObserver& observe : transfer.pieceObservers) observe(piece);
    if (transfer.onReceived) transfer.onReceived(result.bytes);
    return true;
  };

  const Outcome outcome = Fetch(transfer.url, transfer.agent, exchange);
  const bool opened = file != nullptr;
  if (!file && outcome.ok) {  // an empty body
    file.reset(platform::CreateFreshFile(transfer.destination));
    writeFailed = !file;
  }
  const bool closed = !file || (std::fflush(file.get()) == 0 && std::fclose(file.release()) == 0);

  if (!outcome.ok) {
    result.reason = outcome.reason;
  } else if (writeFailed || !closed) {
    result.reason = "write error on " + ForLog(transfer.destination);
  } else {
    result.complete = true;
  }
  if (!result.complete && !writeFailed && !result.overListedSize) {
    // What is on disk is a true start of the body: the bytes written, or those kept from before when the
    // answer brought none (a server that could not be reached, a cut before the first byte).
    if (opened) {
      result.resumable = closed ? result.bytes : 0;
    } else if (resuming && !startOver && outcome.status < 400) {
      result.resumable = transfer.resumeFrom;
    }
  }
  if (result.complete) {
    OVL_LOG("GET " + ForLog(transfer.url) + ": status " + std::to_string(outcome.status) + ", " +
            std::to_string(result.bytes) + " bytes, CRC-32 " + ChecksumText(result.crc32));
  } else {
    OVL_LOG("GET " + ForLog(transfer.url) + ": failed after " + std::to_string(result.bytes) + " bytes (" +
            result.reason + ")");
  }
  return result;
}

}  // namespace ovl::net
