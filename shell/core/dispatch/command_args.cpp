/*
 * Words argument errors and leaves the lookup to the engine's command_argument, whose message
 * comes back bare; read_arg and read_optional_arg in the header add the key and command to it.
 */
#include "shell/core/dispatch/command_args.hpp"

#include <fmt/format.h>

#include "engine/input/command_argument.hpp"

namespace benthorix::shell {

std::string wrap_arg_error(std::string_view key, std::string_view command, std::string_view message) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, message);
}

std::expected<const nlohmann::json*, std::string> raw_arg(const Invocation& call, std::string_view key,
                                                           bool required) {
  return engine::input::command_argument(call.command, call.body, key, required);
}

}  // namespace benthorix::shell
