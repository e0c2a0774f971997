/*
 * Turns an optional error message into one printable line, copying or escaping it byte by byte.
 */
#include "computers/shearwater/err_text.hpp"

#include <fmt/format.h>

namespace benthorix::computers::shearwater {

std::string err_text(const std::optional<std::string>& error) {
  if (!error) return "None";
  std::string text = "Some(\"";
  for (const char c : *error) {
    // Where `char` is signed, bytes from 0x80 up are negative and would pass the `< 0x20` test;
    // the cast lets UTF-8 text through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          text += fmt::format("\\u{{{:x}}}", byte);
        } else {
          text.push_back(c);
        }
    }
  }
  text += "\")";
  return text;
}

}  // namespace benthorix::computers::shearwater
