#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/core/dispatch/dispatcher.hpp"

namespace httplib {
class ContentReader;
struct Request;
struct Response;
class Server;
}  // namespace httplib

namespace benthorix::cli {

// The engine commands that the browser build calls; no other command is ever served, whatever the
// dispatcher holds (shell and device commands included).
inline constexpr std::array<std::string_view, 18> kServedEngineCommands{
    "analyze_gas",           "compute_optimal_mix",   "calculate_gas_blend",       "analyze_adherence",
    "plan_dive",             "plan_ccr_bailout",      "plan_scenario_tissues",     "check_gas_set",
    "tools_rmv_from_dive",   "tools_minimum_gas",     "tools_oxygen_exposure",     "tools_no_deco_limit",
    "tools_repetitive_dive", "tools_mix_limits",      "tools_diluent_check",       "consumption_calculate",
    "consumption_turn_pressure", "icd_check_switch",
};

// Largest request body read, in bytes.
inline constexpr std::size_t kMaxEngineBodyBytes = 1024 * 1024;

// How a failure answer of a command is sent: 500 "internal" for the runtime's report of a computation
// that ended abnormally, else 422 "engine_error" (argument, reader and engine failures).
struct FailureStatus {
  int status;
  std::string_view code;
  bool operator==(const FailureStatus&) const = default;
};
FailureStatus failure_status(std::string_view message);

// Answers POST /api/engine/{command} on 127.0.0.1 through the dispatcher, as {"data": result} or
// {"error": {"code", "message"}}. Any local page can reach a loopback port, so it refuses a foreign
// Host or Origin, sends no CORS headers and serves nothing but the engine commands.
class EngineServer {
 public:
  explicit EngineServer(const shell::Dispatcher& dispatcher);
  ~EngineServer();
  EngineServer(const EngineServer&) = delete;
  EngineServer& operator=(const EngineServer&) = delete;

  // Binds 127.0.0.1:`port` (0 picks a free port) and returns the bound port, or the reason it
  // could not be bound.
  std::expected<std::uint16_t, std::string> bind(std::uint16_t port);

  // Serves on the bound port until stop(); false when listening failed.
  bool run();

  // Ends run(); safe from another thread.
  void stop();

  // True while run() is serving.
  bool is_running() const;

 private:
  void install_routes();
  // Answers one request; `reader` reads its body, null for methods that carry none.
  void handle(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader* reader) const;

  const shell::Dispatcher& dispatcher_;
  std::unique_ptr<httplib::Server> server_;
  std::string own_host_;
  std::string own_origin_;
};

}  // namespace benthorix::cli
