#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/input/plan_input.hpp"

namespace benthorix::engine::input {

// The value of argument `key` of a command call: nullptr when an optional argument is absent or
// null; otherwise the unwrapped texts for a bytes payload or a missing required key.
std::expected<const nlohmann::json*, std::string> command_argument(std::string_view command,
                                                                   const CommandArguments& arguments,
                                                                   std::string_view key, bool required);

}  // namespace benthorix::engine::input
