/*
 * Implements the host's plugins for logging, links, dialogs and system information. Setup prepares
 * the host or the process, for example by installing the logger or adding a page script, while
 * `call` answers single operations by name. An operation the plugin does not know gives nullopt,
 * which is distinct from a failure answer for a known operation with bad arguments. Successful
 * answers carry JSON text, so strings are dumped with their quotes.
 */
#include "shell/gtk/plugins/host_plugins.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <sys/utsname.h>

#include "shell/core/log/logger.hpp"
#include "shell/core/log/trace.hpp"
#include "shell/gtk/bridge/bootstrap_script.hpp"

namespace benthorix::shell::plugins {

LogPlugin::LogPlugin(std::string product_name, std::function<const char*(const char*)> getenv)
    : product_name_(std::move(product_name)), getenv_(std::move(getenv)) {}

std::expected<void, std::string> LogPlugin::setup(PluginHost&) {
  std::optional<std::filesystem::path> file;
  const auto dir = log::log_directory(getenv_);
  // Without a log directory `file` stays empty and the logger is given standard output alone.
  if (dir) file = *dir / log::log_file_name(product_name_);
  log::install_logger(std::make_shared<log::Logger>(log::LogLevel::Info, stdout, file));
  // The dispatcher's records (trace spans included) go through the same logger.
  set_log_sink([](LogLevel level, std::string_view target, std::string_view message) {
    // Indexed by the numeric value of the dispatcher's level, so the order here has to follow that
    // enumeration; a level added there needs an entry here.
    constexpr log::LogLevel kLevels[] = {log::LogLevel::Trace, log::LogLevel::Debug, log::LogLevel::Info,
                                         log::LogLevel::Warn, log::LogLevel::Error};
    log::write_log(kLevels[static_cast<int>(level)], target, message);
  });
  // Reported after the logger is installed, so the warning itself goes through it. A missing
  // directory does not fail the setup.
  if (!dir) log::log_warn("benthorix_lib::log", "[log] logging to standard output only: " + dir.error());
  return {};
}

std::optional<CommandAnswer> LogPlugin::call(std::string_view operation, const nlohmann::json& args) {
  if (operation != "write") return std::nullopt;
  struct LevelName {
    std::string_view name;
    log::LogLevel level;
  };
  constexpr std::array kLevels{LevelName{"error", log::LogLevel::Error}, LevelName{"warn", log::LogLevel::Warn},
                               LevelName{"info", log::LogLevel::Info}, LevelName{"debug", log::LogLevel::Debug},
                               LevelName{"trace", log::LogLevel::Trace}};
  const auto level = args.find("level");
  const auto message = args.find("message");
  // `find` on a JSON value that is not an object returns end(), so the lookups above can run
  // before this check.
  if (!args.is_object() || level == args.end() || !level->is_string() || message == args.end() ||
      !message->is_string()) {
    return CommandAnswer::failure("log.write needs a text `level` and a text `message`");
  }
  const auto found = std::ranges::find(kLevels, level->get<std::string>(), &LevelName::name);
  if (found == kLevels.end()) {
    return CommandAnswer::failure("log.write level must be error, warn, info, debug or trace");
  }
  // The target is fixed, which keeps messages from the page apart from the host's own records.
  log::write_log(found->level, "benthorix_lib::webview", message->get<std::string>());
  return CommandAnswer::ok("null");
}

std::expected<void, std::string> OpenerPlugin::setup(PluginHost& host) {
  host.open_links_externally();
  return {};
}

std::expected<void, std::string> DialogPlugin::setup(PluginHost& host) {
  host.use_system_dialogs();
  return {};
}

nlohmann::json os_info() {
  utsname names{};
  // If uname fails, the version and architecture become empty strings and the other values are
  // still given.
  const bool known = uname(&names) == 0;
  return {
      {"eol", "\n"},
      {"osType", "linux"},
      {"platform", "linux"},
      {"family", "unix"},
      {"version", known ? names.release : ""},
      {"arch", known ? names.machine : ""},
      {"exeExtension", ""},
  };
}

std::expected<void, std::string> OsInfoPlugin::setup(PluginHost& host) {
  // The page receives the values through a script, built from the same os_info that answers the
  // calls below.
  host.add_page_script(bridge::os_info_script(os_info()));
  return {};
}

std::optional<CommandAnswer> OsInfoPlugin::call(std::string_view operation, const nlohmann::json&) {
  struct Field {
    std::string_view operation;
    std::string_view key;
  };
  // Maps operation names to os_info keys, which are spelled differently: "os_type" reads "osType".
  constexpr std::array kFields{Field{"arch", "arch"},         Field{"exe_extension", "exeExtension"},
                               Field{"family", "family"},     Field{"os_type", "osType"},
                               Field{"platform", "platform"}, Field{"version", "version"}};
  if (operation == "locale") {
    const char* lang = std::getenv("LANG");
    std::string locale = lang != nullptr ? lang : "";
    // Drops the encoding and switches to a hyphen: "en_US.UTF-8" becomes "en_US" and then "en-US".
    // Without a dot the whole text is kept.
    locale = locale.substr(0, locale.find('.'));
    std::ranges::replace(locale, '_', '-');
    // An unset LANG and the "C" and "POSIX" locales name no language, so they answer null;
    // "C.UTF-8" does too, having lost its encoding above.
    return CommandAnswer::ok(locale.empty() || locale == "C" || locale == "POSIX"
                                               ? "null"
                                               : nlohmann::json(locale).dump());
  }
  const auto field = std::ranges::find(kFields, operation, &Field::operation);
  if (field == kFields.end()) return std::nullopt;
  return CommandAnswer::ok(os_info()[std::string(field->key)].dump());
}

bool opens_externally(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(uri.substr(0, colon));
  // Taken as unsigned char because std::tolower is undefined for negative values, which a plain
  // char may hold.
  std::ranges::transform(scheme, scheme.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace benthorix::shell::plugins
