#pragma once

#include <future>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/core/dispatch/dispatcher.hpp"

namespace benthorix::cli {

// Starts one command through the dispatcher, as the desktop bridge would; the future carries its
// answer. Nothing when the dispatcher does not handle the name.
std::optional<std::future<shell::CommandAnswer>> call_command(const shell::Dispatcher& dispatcher,
                                                              std::string name, nlohmann::json arguments);

}  // namespace benthorix::cli
