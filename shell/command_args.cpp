/*
 * Finds a command's named argument in the invocation body and words the argument errors. The
 * messages of raw_arg are bare; wrap_arg_error adds the key and command.
 */
#include "shell/command_args.hpp"

#include <fmt/format.h>

namespace benthorix::shell {

std::string wrap_arg_error(std::string_view key, std::string_view command, std::string_view message) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, message);
}

std::expected<const nlohmann::json*, std::string> raw_arg(const Invocation& call, std::string_view key,
                                                           bool required) {
  const auto* json = std::get_if<nlohmann::json>(&call.body);
  if (json == nullptr) {
    return std::unexpected(fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload",
                                       call.command, key));
  }
  // Stays null for a JSON body that is not an object, which then counts as a missing key.
  const nlohmann::json* value = nullptr;
  if (json->is_object()) {
    const auto found = json->find(std::string(key));
    if (found != json->end()) value = &*found;
  }
  if (value == nullptr) {
    if (required) return std::unexpected(fmt::format("command {} missing required key {}", call.command, key));
    return nullptr;
  }
  // A required null is passed on, so that the reader can refuse it by type.
  if (!required && value->is_null()) return nullptr;
  return value;
}

}  // namespace benthorix::shell
