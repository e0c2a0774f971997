#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace benthorix::shell {

struct SchemeRegistration {
  std::string identifier;       // the application identifier; names the desktop entry
  std::string product_name;     // the entry's Name
  std::filesystem::path program;  // full path of the running program
};

// `argument` as one argument of a desktop entry's Exec line: quoted, with `"`, `` ` ``, `$` and
// `\` escaped, "%" doubled, and then the escapes of a string value applied. Fails when the text
// is not UTF-8.
std::expected<std::string, std::string> desktop_exec_argument(std::string_view argument);

// The desktop entry that opens URLs of `schemes` with the program.
std::expected<std::string, std::string> url_handler_entry(const SchemeRegistration& registration,
                                                          std::span<const std::string> schemes);

// `mimeapps` (the text of a mimeapps.list, maybe empty) with `desktop_id` as the default handler
// of "x-scheme-handler/<scheme>" for each scheme; every other line is kept as it was.
std::string with_default_scheme_handlers(std::string_view mimeapps, std::string_view desktop_id,
                                         std::span<const std::string> schemes);

// The desktop entry's file name: "<identifier>.url-handler.desktop".
std::string url_handler_desktop_id(std::string_view identifier);

// Registers the program for `schemes` with the desktop: writes the desktop entry to
// <data home>/applications ($XDG_DATA_HOME, or ~/.local/share) and makes it the default handler
// in <config home>/mimeapps.list ($XDG_CONFIG_HOME, or ~/.config). Rewritten at every start.
// Fails with the text of the first failure.
std::expected<void, std::string> register_url_schemes(const SchemeRegistration& registration,
                                                      std::span<const std::string> schemes,
                                                      const std::function<const char*(const char*)>& getenv);

// The start-up's step: registers the schemes and logs a failure as one warning
// "[deep-link] could not register the URL scheme: ..." under benthorix_lib. No schemes, nothing done.
void register_deep_link_schemes(const SchemeRegistration& registration, std::span<const std::string> schemes,
                                const std::function<const char*(const char*)>& getenv);

}  // namespace benthorix::shell
