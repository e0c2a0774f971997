#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace benthorix::shell {

// The system's text for an error number with " (os error N)", as every file command reports it.
std::string os_error_text(int code);

// The local path a save dialog's location names: an absolute path unchanged, a "file:" URL of
// this machine percent-decoded. Any other URL fails with "URL is not a valid path".
std::expected<std::filesystem::path, std::string> location_to_path(std::string_view location);

// Replaces the file at `path` whole with `bytes`: written to a temporary file in the same folder,
// flushed, then renamed over the target, so a failed write leaves the old file as it was. An
// existing file keeps its mode and is refused when the user may not write it; a new file is
// readable and writable by the user only (0600). A symbolic link is followed. Fails with the
// system's text and " (os error N)".
std::expected<void, std::string> write_file_replacing(const std::filesystem::path& path,
                                                      std::span<const std::uint8_t> bytes);

}  // namespace benthorix::shell
