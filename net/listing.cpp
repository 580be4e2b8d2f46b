#include "net/listing.h"

#include "base/log.h"
#include "base/text_utils.h"
#include "base/update_tree.h"
#include "net/http_client.h"
#include "net/timed_attempts.h"

namespace ovl::net {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Where `marker` (lower-case) first occurs in `text` at or after `from`, letters compared without regard to
// case. The markers are ASCII, and lowering by Windows-1252 never turns another byte into ASCII, so this
// finds what a search in the lowered text would, without a lowered copy of the answer.
std::size_t FindMarker(std::string_view text, std::string_view marker, std::size_t from) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
  const char first = marker.front();
  const bool firstIsLetter = first >= 'a' && first <= 'z';
  while (from + marker.size() <= text.size()) {
    std::size_t at = from;
    if (!firstIsLetter) {
      at = text.find(first, from);
      if (at == kNone || at + marker.size() > text.size()) return kNone;
    } else if (lower(text[at]) != first) {
      ++from;
      continue;
    }
    std::size_t i = 1;
    while (i < marker.size() && lower(text[at + i]) == marker[i]) ++i;
    if (i == marker.size()) return at;
    from = at + 1;
  }
  return kNone;
}

// The first occurrence of a marker at or after a position, for a caller whose positions never go back. The
// last match stays valid until the position passes it, so the text is scanned about once per cursor however
// many entries ask.
class MarkerCursor {
 public:
  MarkerCursor(std::string_view text, std::string_view marker) : text_(text), marker_(marker) {}

  std::size_t NextFrom(std::size_t from) {
    if (exhausted_) return kNone;
    if (searched_ && found_ >= from) return found_;
    searched_ = true;
    found_ = FindMarker(text_, marker_, from);
    exhausted_ = found_ == kNone;
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view marker_;
  std::size_t found_ = 0;
  bool searched_ = false;
  bool exhausted_ = false;
};

}  // namespace

// Entries are cut from the front of the answer: each takes its three values from the first markers of the
// remaining text (the size and the checksum from the first " | " and " || " anywhere in it, even before the
// entry's own "<li>"), then the text up to and including the first "</li>" goes, or only four bytes when no
// "</li>" is left. The remaining text is always a suffix of the answer, so it is a start offset here, and
// every search is a marker cursor over the answer itself (no copy of it).
std::optional<ServerListing> ReadListing(std::string_view answer) {
  MarkerCursor entryStart(answer, kListingStart);
  MarkerCursor nameEnd(answer, kListingSizeMark);
  MarkerCursor sizeStart(answer, kListingSizeMark);
  MarkerCursor sizeEnd(answer, kListingSumMark);
  MarkerCursor sumStart(answer, kListingSumMark);
  MarkerCursor sumEnd(answer, kListingEnd);
  MarkerCursor cut(answer, kListingEnd);

  // The value behind a start marker found at `start`, up to the end marker the cursor finds behind it.
  const auto value = [&](std::size_t start, std::size_t markerSize, MarkerCursor& end) -> std::string {
    if (start == kNone) return std::string(kNotFound);
    const std::size_t from = start + markerSize;
    const std::size_t stop = end.NextFrom(from);
    return stop == kNone ? std::string() : std::string(answer.substr(from, stop - from));
  };

  // What the entries may take: the bytes of their three values and of the three strings holding them.
  constexpr std::size_t kEntryOverhead = 3 * sizeof(std::string);
  const std::size_t budget = kListingMemoryPerAnswerByte * answer.size() + 64 * kEntryOverhead;
  std::size_t spent = 0;

  ServerListing listing;
  std::size_t rest = 0;  // where the remaining text begins
  for (;;) {
    const std::size_t entry = entryStart.NextFrom(rest);
    if (entry == kNone) break;
    const std::size_t size = sizeStart.NextFrom(rest);
    const std::size_t sum = sumStart.NextFrom(rest);
    std::string name = value(entry, kListingStart.size(), nameEnd);
    std::string sizeText = value(size, kListingSizeMark.size(), sizeEnd);
    std::string sumText = value(sum, kListingSumMark.size(), sumEnd);

    std::size_t repeats = 1;
    const std::size_t end = cut.NextFrom(rest);
    if (end != kNone) {
      rest = end + kListingEnd.size();
    } else {
      // No "</li>" is left, so each round drops four bytes and reads the same entry again, until the text
      // passes the first marker it reads from: that many rounds at once.
      std::size_t firstMarker = entry;
      if (size != kNone && size < firstMarker) firstMarker = size;
      if (sum != kNone && sum < firstMarker) firstMarker = sum;
      repeats = (firstMarker - rest) / 4 + 1;
      rest += 4 * repeats;
    }
    const std::size_t cost = kEntryOverhead + name.size() + sizeText.size() + sumText.size();
    if (repeats > (budget - spent) / cost) {
      OVL_LOG("listing refused: its entries would take more than " + std::to_string(budget) +
              " bytes for an answer of " + std::to_string(answer.size()));
      return std::nullopt;
    }
    spent += repeats * cost;
    listing.names.insert(listing.names.end(), repeats, name);
    listing.sizes.insert(listing.sizes.end(), repeats, sizeText);
    listing.checksums.insert(listing.checksums.end(), repeats, sumText);
  }
  return listing;
}

ServerListing ParseListing(std::string_view answer) {
  return ReadListing(answer).value_or(ServerListing());
}

std::optional<ServerListing> ListServerDirectory(const std::string& folderUrl, const std::string& agent,
                                                 std::chrono::milliseconds limit) {
  const std::string url = folderUrl + kListingScript;
  // The attempts get their own copies: an abandoned one may outlive this call.
  const TimedAnswer answer = RunTimedAttempts(
      [url, agent](const CancelFlag& cancel) { return FetchText(url, agent, cancel); }, limit);
  if (!answer.inTime) {
    OVL_LOG("listing " + Cp1252ToUtf8(url) + ": no answer in time");
    return std::nullopt;
  }
  // An error page or a broken connection is no evidence that the folder is empty.
  if (!answer.text) {
    OVL_LOG("listing " + Cp1252ToUtf8(url) + ": not received");
    return std::nullopt;
  }
  std::optional<ServerListing> listing = ReadListing(*answer.text);
  if (listing) {
    OVL_LOG("listing " + Cp1252ToUtf8(url) + ": " + std::to_string(listing->Count()) + " entries");
  }
  return listing;
}

}  // namespace ovl::net
