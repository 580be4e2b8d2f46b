#include "base/command_line_argument.h"

#include <gtest/gtest.h>

namespace ovl {
namespace {

// The C runtime's splitting rules: quotes around anything with a blank or a quote; backslashes doubled only
// before a quote, including the closing one.
TEST(CommandLineArgument, SplitsBackToTheSameArgument) {
  const struct {
    std::wstring argument;
    std::wstring written;
  } cases[] = {
      {L"-stop", L"-stop"},
      {L"C:\\Ondaleo\\Ondaleo.exe", L"C:\\Ondaleo\\Ondaleo.exe"},
      {L"", L"\"\""},
      {L"C:\\Program Files\\Ondaleo", L"\"C:\\Program Files\\Ondaleo\""},
      {L"C:\\Mes radios\\", L"\"C:\\Mes radios\\\\\""},
      {L"dit \"oui\"", L"\"dit \\\"oui\\\"\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
      {L"tab\there", L"\"tab\there\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandLineArgument(c.argument), c.written);
  }
}

}  // namespace
}  // namespace ovl
