#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/core/runtime/asio.hpp"

namespace benthorix::computers::garmin {

// Files above this size are refused before they are read.
inline constexpr std::uint64_t kMaxFitImportBytes = 64ull * 1024 * 1024;

// The whole content of the regular file at `path` (used as given). Fails with "Could not read {}: "
// and the system's text with " (os error N)", "not a regular file" (a directory, a device, a FIFO:
// opened without blocking and checked before any read) or "larger than 64 MiB".
std::expected<std::vector<std::uint8_t>, std::string> read_fit_import_file(const std::string& path);

// The JSON text of the file's dive pairs (file index 0), or the FIT decoder's error text.
std::expected<std::string, std::string> fit_import_answer(const std::vector<std::uint8_t>& bytes);

// `import_garmin_fit` {`path`} and `import_garmin_fit_data` {`dataBase64`}: the work runs on the
// blocking pool; neither takes a device lock.
asio::awaitable<shell::CommandAnswer> import_garmin_fit(const shell::Invocation& call);
asio::awaitable<shell::CommandAnswer> import_garmin_fit_data(const shell::Invocation& call);

void register_fit_import_commands(shell::Dispatcher& dispatcher);

}  // namespace benthorix::computers::garmin
