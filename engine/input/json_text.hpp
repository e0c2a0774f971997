#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// Deepest nesting of arrays and objects that parse_json_text accepts.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses JSON text into a value tree. An object that holds a key twice is refused with the
// DuplicateField error naming the key (the first repeated in the text), since a reader that kept
// the other value would see another document; a number beyond the double range is an error, never
// infinity. Any other failure is a Syntax error
// "{what} at line {line} column {column}" (the line from 1; the column is the byte of that line where
// reading stopped, from 1, or 0 before its first byte), where what is
// "unexpected end of input", "number out of range", "nesting too deep" or "invalid JSON".
// Nesting deeper than kMaxJsonDepth is refused so that no later walk of the tree can run out of stack.
ReadResult<nlohmann::json> parse_json_text(std::string_view text);

}  // namespace benthorix::engine::input
