// File names for the system's wide-character calls. Names in this program are Windows-1252 bytes; Windows
// stores them as UTF-16. Every file call of the Windows build goes through these two functions, never through
// the C runtime's narrow names, whose code page is the user's and not necessarily 1252.
#pragma once

#include <string>
#include <string_view>

namespace ovl {

// Each byte as the Windows-1252 character it is; the five bytes 1252 leaves unassigned become the control
// characters of the same value, as the system's own conversion does, so that every byte string round-trips.
std::wstring WideName(std::string_view name);
// The way back; a character Windows-1252 cannot write becomes '?', as in the system's ANSI calls (such a
// file can be listed but not opened by that name).
std::string NarrowName(std::wstring_view name);

}  // namespace ovl
