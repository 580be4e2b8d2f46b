/*
 * Decodes Windows-1252 bytes for Qt in two steps, by way of UTF-8.
 */
#include "ui/qt/qt_text.h"

#include <string>

#include "base/text_utils.h"

namespace ovl {

QString FromCp1252(std::string_view text) {
  const std::string utf8 = Cp1252ToUtf8(text);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace ovl
