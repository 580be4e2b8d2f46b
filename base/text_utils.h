// Byte-string operations on which every text format of the program rests. Strings hold Windows-1252 bytes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ovl {

// The not-found result of ExtractBetween.
inline constexpr std::string_view kNotFound = "Introuvable";

// Windows-1252 lower-casing: A-Z, the accented capitals and 0x8A/0x8C/0x8E/0x9F.
char LowerAnsiChar(char c);
std::string LowerAnsi(std::string_view text);
// A-Z only.
std::string LowerAscii(std::string_view text);

// The text between the first start marker and the first end marker behind it, markers found without regard
// to case. "Introuvable" when the start marker is missing, empty when the end marker is missing.
std::string ExtractBetween(std::string_view text, std::string_view start, std::string_view end);

// Replaces every occurrence, left to right, never rescanning the inserted text.
void ReplaceAll(std::string& target, std::string_view search, std::string_view replacement);

// No file the program reads whole (a profile file, a page) comes near this; a larger one is refused.
inline constexpr std::size_t kReadFileLimit = 64 * 1024 * 1024;

// Every byte of a regular file of at most `limit` bytes. Nothing when it is missing, is no regular file (a
// folder, a named pipe, a device such as /dev/zero, through a link or not), is larger, or cannot be read;
// opening never waits for a pipe's writer.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit = kReadFileLimit);
// The content of a file up to its first zero byte; empty when ReadRegularFile gives nothing.
std::string ReadWholeFile(const std::string& path);
// Whether a file or folder of that path exists.
bool FileExists(const std::string& path);

// The leading decimal integer of a text as the C library's "%d" reads it (blanks, sign, digits).
std::optional<long long> ScanLeadingInt(std::string_view text);

// The text with every byte that `kept` refuses written as `prefix` and two upper-case hexadecimal digits.
std::string HexEscaped(std::string_view text, const std::function<bool(unsigned char)>& kept,
                       std::string_view prefix);

// Windows-1252 bytes to UTF-8, for what a person reads in a terminal or a log.
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace ovl
