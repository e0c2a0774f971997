/*
 * Finds one argument of a command call by key and separates three outcomes: an error text, nullptr
 * for an optional argument not given, or a pointer to the value. The pointer leads into the
 * caller's arguments, so it must not outlive them.
 */
#include "engine/input/command_argument.hpp"

#include <fmt/format.h>

namespace benthorix::engine::input {

std::expected<const nlohmann::json*, std::string> command_argument(std::string_view command,
                                                                   const CommandArguments& arguments,
                                                                   std::string_view key, bool required) {
  const auto* json = std::get_if<nlohmann::json>(&arguments);
  if (json == nullptr) {
    return std::unexpected(fmt::format(
        "command {} expected a value for key {} but the IPC call used a bytes payload", command, key));
  }
  // A JSON payload that is not an object leaves this null and is treated like an object without
  // the key.
  const nlohmann::json* value = nullptr;
  if (json->is_object()) {
    const auto found = json->find(std::string(key));
    if (found != json->end()) value = &*found;
  }
  if (value == nullptr) {
    if (required) return std::unexpected(fmt::format("command {} missing required key {}", command, key));
    return nullptr;
  }
  // A null under a required key is returned as found, leaving its reader to judge it.
  if (!required && value->is_null()) return nullptr;
  return value;
}

}  // namespace benthorix::engine::input
