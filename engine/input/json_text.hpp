#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// Parses JSON text into a value tree: objects keep the last of repeated keys, and a number beyond
// the double range is an error, never infinity. A failure is a Syntax error
// "{what} at line {line} column {column}" (both from 1, the column counted in bytes), where what is
// "unexpected end of input", "number out of range", "nesting too deep" or "invalid JSON".
// Nesting deeper than kMaxJsonDepth is refused so that no later walk of the tree can run out of stack.
ReadResult<nlohmann::json> parse_json_text(std::string_view text);

inline constexpr std::size_t kMaxJsonDepth = 128;

}  // namespace benthorix::engine::input
