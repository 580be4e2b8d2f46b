/*
 * Turns text arriving in pieces into CR LF lines, keeping the open-line state between calls so
 * that a piece may end anywhere.
 */
#include "net/http_client.h"

namespace ovl::net {

void LineNormaliser::Add(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t stop = piece.find_first_of("\r\n");
    if (stop == std::string_view::npos) {
      text_.append(piece);
      lineOpen_ = true;
      return;
    }
    text_.append(piece.substr(0, stop));
    // A carriage return is dropped without ending the line: "a\rb\n" becomes "ab\r\n".
    if (piece[stop] == '\n') {
      text_ += "\r\n";
      lineOpen_ = false;
    } else {
      lineOpen_ = true;  // a line of carriage returns alone is still a line
    }
    piece.remove_prefix(stop + 1);
  }
}

std::string LineNormaliser::Finish() {
  if (lineOpen_) text_ += "\r\n";
  lineOpen_ = false;
  return std::move(text_);
}

std::string NormaliseLines(std::string_view body) {
  LineNormaliser normaliser;
  // Room for one added byte in sixteen, plus the closing line end.
  normaliser.Reserve(body.size() + body.size() / 16 + 2);
  normaliser.Add(body);
  return normaliser.Finish();
}

}  // namespace ovl::net
