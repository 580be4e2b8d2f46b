// Texts of the engine and of the records are Windows-1252 bytes; Qt shows UTF-16.
#pragma once

#include <QString>
#include <string_view>

namespace ovl {

// Every byte as its Windows-1252 character (the euro sign and the other 0x80-0x9F characters included; the
// five unassigned bytes become the replacement character).
QString FromCp1252(std::string_view text);

}  // namespace ovl
