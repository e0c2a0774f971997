/*
 * Makes the program the desktop's handler for its URL schemes by writing two text files.
 * register_url_schemes resolves both base folders and builds the desktop entry before it touches
 * the disk, writes the entry, then merges the default-handler lines into mimeapps.list. The
 * functions that build text only turn strings into strings, and write_text does the writing.
 * Errors travel up as std::expected texts until register_deep_link_schemes turns the first one
 * into a warning.
 */
#include "shell/core/instance/deep_link_registration.hpp"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <sstream>
#include <system_error>

#include "shell/core/instance/deep_link_url.hpp"
#include "shell/core/log/logger.hpp"
#include "shell/core/save/save_file_write.hpp"

namespace benthorix::shell {
namespace {

constexpr std::string_view kDefaultGroup = "[Default Applications]";

// Escapes of a string value: backslash, line breaks and tabs.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// A variable that is unset, empty or relative falls through to HOME, which has to be absolute too.
// With XDG_DATA_HOME=data and HOME=/home/u the result is /home/u/.local/share.
std::expected<std::filesystem::path, std::string> base_folder(const std::function<const char*(const char*)>& getenv,
                                                              const char* variable, std::string_view fallback) {
  if (const char* value = getenv(variable); value != nullptr && value[0] == '/') return std::filesystem::path(value);
  if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/') return std::filesystem::path(home) / fallback;
  return std::unexpected(fmt::format("neither {} nor HOME names an absolute folder", variable));
}

// Parent folders are created first, because a fresh home may lack them; create_directories reports
// no error for a folder that already exists. Both failure texts start with the path concerned.
std::expected<void, std::string> write_text(const std::filesystem::path& path, std::string_view text) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return std::unexpected(fmt::format("{}: {} (os error {})", path.parent_path().native(), error.message(), error.value()));
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  if (auto written = write_file_replacing(path, bytes); !written) {
    return std::unexpected(fmt::format("{}: {}", path.native(), written.error()));
  }
  return {};
}

}  // namespace

std::expected<std::string, std::string> desktop_exec_argument(std::string_view argument) {
  if (!is_valid_utf8(argument)) return std::unexpected(fmt::format("the program path {} is not UTF-8 text", argument));
  std::string quoted = "\"";
  // Going byte by byte works for UTF-8, since each byte of a multi-byte character is 0x80 or above
  // and so matches none of these ASCII characters.
  for (const char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
    // A single % would start a field code, like the %u that url_handler_entry adds outside the
    // quotes.
    if (c == '%') quoted.push_back('%');
  }
  quoted.push_back('"');
  // The order of the two layers matters: a$b first becomes a\$b for the Exec quoting and then
  // a\\$b as a string value, because a reader undoes the string escapes first.
  return escape_string_value(quoted);
}

std::string url_handler_desktop_id(std::string_view identifier) { return fmt::format("{}.url-handler.desktop", identifier); }

std::expected<std::string, std::string> url_handler_entry(const SchemeRegistration& registration,
                                                          std::span<const std::string> schemes) {
  auto program = desktop_exec_argument(registration.program.native());
  if (!program) return std::unexpected(program.error());
  std::string mime_types;
  for (const auto& scheme : schemes) mime_types += fmt::format("x-scheme-handler/{};", scheme);
  // The program has already been through escape_string_value, so only the product name is escaped
  // here; a second pass would double the path's backslashes again.
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name={}\n"
      "Exec={} %u\n"
      "Terminal=false\n"
      "NoDisplay=true\n"
      "MimeType={}\n",
      escape_string_value(registration.product_name), *program, mime_types);
}

std::string with_default_scheme_handlers(std::string_view mimeapps, std::string_view desktop_id,
                                         std::span<const std::string> schemes) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(mimeapps)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The "=" is part of the prefix, so the scheme benthorix does not claim a line for benthorixx.
  const auto is_ours = [&](std::string_view line) {
    for (const auto& scheme : schemes) {
      if (line.starts_with(fmt::format("x-scheme-handler/{}=", scheme))) return true;
    }
    return false;
  };
  std::vector<std::string> defaults;
  for (const auto& scheme : schemes) defaults.push_back(fmt::format("x-scheme-handler/{}={}", scheme, desktop_id));

  std::vector<std::string> out;
  bool in_defaults = false;
  bool placed = false;
  // New lines go directly under the first [Default Applications] header, and older lines for the
  // same schemes are dropped in that group only. Running it on its own output therefore gives the
  // same text.
  for (const auto& line : lines) {
    if (line.starts_with('[')) {
      in_defaults = line == kDefaultGroup;
      out.push_back(line);
      if (in_defaults && !placed) {
        out.insert(out.end(), defaults.begin(), defaults.end());
        placed = true;
      }
      continue;
    }
    if (in_defaults && is_ours(line)) continue;
    out.push_back(line);
  }
  // Without such a group one is appended, set off by a blank line unless the text is empty or
  // already ends with one.
  if (!placed) {
    if (!out.empty() && !out.back().empty()) out.emplace_back();
    out.emplace_back(kDefaultGroup);
    out.insert(out.end(), defaults.begin(), defaults.end());
  }
  std::string text;
  for (const auto& line : out) text += line + "\n";
  return text;
}

std::expected<void, std::string> register_url_schemes(const SchemeRegistration& registration,
                                                      std::span<const std::string> schemes,
                                                      const std::function<const char*(const char*)>& getenv) {
  const auto data_home = base_folder(getenv, "XDG_DATA_HOME", ".local/share");
  if (!data_home) return std::unexpected(data_home.error());
  const auto config_home = base_folder(getenv, "XDG_CONFIG_HOME", ".config");
  if (!config_home) return std::unexpected(config_home.error());
  // Everything that can fail without the disk is settled before the first write, so such a failure
  // leaves both files untouched.
  const auto entry = url_handler_entry(registration, schemes);
  if (!entry) return std::unexpected(entry.error());
  const std::string desktop_id = url_handler_desktop_id(registration.identifier);
  // The entry is written before mimeapps.list so that the default handler names a file that is
  // already there.
  if (auto written = write_text(*data_home / "applications" / desktop_id, *entry); !written) return written;

  const std::filesystem::path mimeapps = *config_home / "mimeapps.list";
  std::string existing;
  // A missing list counts as empty, but one that exists and cannot be opened is an error: going on
  // with empty text would replace the user's other associations.
  if (std::ifstream in(mimeapps, std::ios::binary); in) {
    std::ostringstream text;
    text << in.rdbuf();
    existing = text.str();
  } else if (std::error_code error; std::filesystem::exists(mimeapps, error)) {
    return std::unexpected(fmt::format("{}: cannot be read", mimeapps.native()));
  }
  return write_text(mimeapps, with_default_scheme_handlers(existing, desktop_id, schemes));
}

void register_deep_link_schemes(const SchemeRegistration& registration, std::span<const std::string> schemes,
                                const std::function<const char*(const char*)>& getenv) {
  if (schemes.empty()) return;
  // The failure stops here, so a start-up goes on without the registration.
  if (auto registered = register_url_schemes(registration, schemes, getenv); !registered) {
    log::log_warn("benthorix_lib", "[deep-link] could not register the URL scheme: " + registered.error());
  }
}

}  // namespace benthorix::shell
