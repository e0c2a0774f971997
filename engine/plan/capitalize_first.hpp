#pragma once

#include <string>
#include <string_view>

namespace benthorix::engine::plan {

// The text with its first character in upper case when that character is a letter, by the full
// Unicode mapping ("air" -> "Air", "ßx" -> "SSx"); any other text, or text that does not start
// with valid UTF-8, is returned unchanged.
std::string capitalize_first(std::string_view text);

}  // namespace benthorix::engine::plan
