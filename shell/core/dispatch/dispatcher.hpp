#pragma once

#include <array>
#include <functional>
#include <optional>
#include <source_location>
#include <string_view>
#include <vector>

#include "shell/core/dispatch/invocation.hpp"
#include "shell/core/runtime/asio.hpp"

namespace benthorix::shell {

enum class CommandKind { Sync, Async };

struct CommandName {
  std::string_view name;
  CommandKind kind;
};

// Every command of the system, in the order of the command interface.
inline constexpr std::array<CommandName, 46> kCommandNames{{
    {"plan_dive", CommandKind::Async},
    {"plan_ccr_bailout", CommandKind::Async},
    {"plan_scenario_tissues", CommandKind::Async},
    {"check_gas_set", CommandKind::Sync},
    {"analyze_gas", CommandKind::Sync},
    {"compute_optimal_mix", CommandKind::Sync},
    {"calculate_gas_blend", CommandKind::Sync},
    {"analyze_adherence", CommandKind::Sync},
    {"icd_check_switch", CommandKind::Sync},
    {"icd_find_safe_switch_gas", CommandKind::Sync},
    {"tools_mix_limits", CommandKind::Sync},
    {"tools_diluent_check", CommandKind::Sync},
    {"tools_minimum_gas", CommandKind::Sync},
    {"tools_rmv_from_dive", CommandKind::Sync},
    {"tools_oxygen_exposure", CommandKind::Sync},
    {"tools_no_deco_limit", CommandKind::Async},
    {"tools_repetitive_dive", CommandKind::Async},
    {"consumption_calculate", CommandKind::Async},
    {"consumption_max_time", CommandKind::Async},
    {"consumption_turn_pressure", CommandKind::Async},
    {"consumption_waypoint_gas", CommandKind::Async},
    {"scan_all_computers", CommandKind::Async},
    {"scan_for_computers", CommandKind::Async},
    {"connect_device", CommandKind::Async},
    {"disconnect_computer", CommandKind::Async},
    {"connection_status", CommandKind::Async},
    {"get_manifest", CommandKind::Async},
    {"download_dive", CommandKind::Async},
    {"scan_for_garmin", CommandKind::Async},
    {"connect_garmin", CommandKind::Async},
    {"disconnect_garmin", CommandKind::Async},
    {"list_garmin_dives", CommandKind::Async},
    {"download_garmin_dive", CommandKind::Async},
    {"garmin_start_sync", CommandKind::Async},
    {"garmin_download_next", CommandKind::Async},
    {"garmin_finish_sync", CommandKind::Async},
    {"import_garmin_fit", CommandKind::Async},
    {"import_garmin_fit_data", CommandKind::Async},
    {"save_text_file", CommandKind::Async},
    {"save_binary_file", CommandKind::Async},
    {"set_help_context", CommandKind::Sync},
    {"set_status_bar_hidden", CommandKind::Sync},
    {"close_splashscreen", CommandKind::Async},
    {"session_token_get", CommandKind::Async},
    {"session_token_set", CommandKind::Async},
    {"session_token_clear", CommandKind::Async},
}};

// "sync" or "async".
std::string_view command_kind_name(CommandKind kind);

// Index of `name` in kCommandNames: exact bytes, no folding or trimming; names outside 9..25 bytes
// are refused without any comparison.
std::optional<std::size_t> match_command(std::string_view name);

using SyncOperation = std::function<CommandAnswer(const Invocation&)>;
using AsyncOperation = std::function<asio::awaitable<CommandAnswer>(const Invocation&)>;

// Routes each call to the operation registered for its command. Commands whose operation is not
// registered (not built into this program) are not handled, like unknown names.
class Dispatcher {
 public:
  void add_sync(std::string_view name, SyncOperation operation,
                std::source_location where = std::source_location::current());
  void add_async(std::string_view name, AsyncOperation operation,
                 std::source_location where = std::source_location::current());

  // true when the command is handled: answered now (sync) or by its task (async). false leaves the
  // call unanswered for the caller to refuse with "Command {} not found".
  bool dispatch_command(Invocation call) const;

  bool has(std::string_view name) const;

  // The registered commands with their kinds, in the command table's order.
  std::vector<CommandName> registered() const;

 private:
  struct Row {
    SyncOperation sync;
    AsyncOperation async;
    std::source_location where;
  };
  std::array<Row, kCommandNames.size()> rows_{};
};

// Starts the task of an asynchronous command on the shared runtime; the task answers the call
// exactly once, with a failure message if the operation ends abnormally.
void spawn_command_task(Invocation call, AsyncOperation operation);

// "Command {} not found"
std::string command_not_found(std::string_view name);

}  // namespace benthorix::shell
