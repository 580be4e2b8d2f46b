/*
 * Checks Base64 in both directions on the same pairs, then checks that decoding accepts only the
 * exact form that encoding produces.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace ovl {
namespace {

TEST(Base64Test, StandardTextsBothWays) {
  // RFC 4648, 10: every length of padding.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF", "+/8="},
  };
  for (const auto& [bytes, text] : cases) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(Base64(data, bytes.size()), text);
    EXPECT_EQ(FromBase64(text), std::vector<unsigned char>(data, data + bytes.size())) << text;
  }
}

TEST(Base64Test, RefusesWhatItDoesNotWrite) {
  // Zh== has the right length, but h is 33, binary 100001, and its four unused low bits are not
  // zero: only Zg== encodes that byte. Zm9= fails likewise.
  const std::string refused[] = {
      "Zg=", "Zg", "Zh==", "Zm9=", "Z===", "Zg==Zg==", "Zm 9v", "Zm9v\n", "Zm-_", "=Zm9", "Zm=v"};
  for (const std::string& text : refused) EXPECT_FALSE(FromBase64(text)) << text;
}

}  // namespace
}  // namespace ovl
