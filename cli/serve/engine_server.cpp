#include "cli/serve/engine_server.hpp"

#include <fmt/format.h>
#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "cli/call/command_call.hpp"
#include "engine/input/json_text.hpp"

namespace benthorix::cli {
namespace {

constexpr std::string_view kLoopback = "127.0.0.1";
constexpr std::string_view kStoppedPrefix = "the computation stopped unexpectedly";
constexpr const char* kJson = "application/json";
constexpr std::string_view kTooLarge = "The request body is larger than 1 MiB";

bool is_served(std::string_view name) {
  return std::ranges::find(kServedEngineCommands, name) != kServedEngineCommands.end();
}

void send_error(httplib::Response& response, int status, std::string_view code, std::string_view message) {
  const nlohmann::json body{{"error", {{"code", code}, {"message", message}}}};
  response.status = status;
  response.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJson);
}

// The media type of a Content-Type value, without parameters, in lower case.
std::string media_type(std::string_view value) {
  value = value.substr(0, value.find(';'));
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.front()))) value.remove_prefix(1);
  while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.remove_suffix(1);
  std::string lowered(value);
  std::ranges::transform(lowered, lowered.begin(), [](unsigned char c) { return std::tolower(c); });
  return lowered;
}

struct Body {
  std::string text;
  bool is_too_large = false;
  bool is_unreadable = false;
};

// Reads the whole body off the connection, so that the next request on it starts where it should:
// up to the limit is kept, the rest is read and dropped. A declared length over the limit is
// skipped by the library itself, which then reports 413.
Body read_whole_body(const httplib::ContentReader* reader, httplib::Response& response) {
  Body body;
  if (reader == nullptr) return body;
  const bool is_read = (*reader)([&body](const char* data, std::size_t length) {
    if (body.text.size() + length > kMaxEngineBodyBytes) {
      body.is_too_large = true;
      body.text.clear();
      body.text.shrink_to_fit();
    }
    if (!body.is_too_large) body.text.append(data, length);
    return true;
  });
  if (!is_read) {
    if (response.status == 413) body.is_too_large = true;
    else body.is_unreadable = true;
  }
  response.status = -1;
  return body;
}

}  // namespace

FailureStatus failure_status(std::string_view message) {
  if (message.starts_with(kStoppedPrefix)) return {500, "internal"};
  return {422, "engine_error"};
}

EngineServer::EngineServer(const shell::Dispatcher& dispatcher)
    : dispatcher_(dispatcher), server_(std::make_unique<httplib::Server>()) {
  // Time limits on both directions, so that a client that stalls cannot hold a worker.
  server_->set_read_timeout(10, 0);
  server_->set_write_timeout(10, 0);
  server_->set_keep_alive_timeout(5);
  server_->set_payload_max_length(kMaxEngineBodyBytes);
  // The library's default shares the port with any later process that asks for it too
  // (SO_REUSEPORT), so a second server would split the requests; SO_REUSEADDR alone refuses it.
  server_->set_socket_options([](socket_t socket) {
    int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  install_routes();
}

EngineServer::~EngineServer() = default;

std::expected<std::uint16_t, std::string> EngineServer::bind(std::uint16_t port) {
  errno = 0;
  const int bound = port == 0 ? server_->bind_to_any_port(std::string(kLoopback))
                              : (server_->bind_to_port(std::string(kLoopback), port) ? port : -1);
  if (bound <= 0) {
    const int reason = errno;
    return std::unexpected(fmt::format("cannot listen on {}:{}: {}", kLoopback, port,
                                       reason != 0 ? std::strerror(reason) : "the address cannot be bound"));
  }
  own_host_ = fmt::format("{}:{}", kLoopback, bound);
  own_origin_ = fmt::format("http://{}", own_host_);
  return static_cast<std::uint16_t>(bound);
}

bool EngineServer::run() { return server_->listen_after_bind(); }

void EngineServer::stop() { server_->stop(); }

bool EngineServer::is_running() const { return server_->is_running(); }

void EngineServer::handle(const httplib::Request& request, httplib::Response& response,
                          const httplib::ContentReader* reader) const {
  const Body body = read_whole_body(reader, response);
  // Any page the user opens can send requests to a loopback port; a page of another site names its
  // own Origin, and a rebinding name names its own Host. Only this address itself is answered.
  if (request.get_header_value("Host") != own_host_) {
    return send_error(response, 403, "forbidden", fmt::format("Requests must be addressed to {}", own_host_));
  }
  if (request.has_header("Origin") && request.get_header_value("Origin") != own_origin_) {
    return send_error(response, 403, "forbidden", "Requests from another origin are refused");
  }
  constexpr std::string_view kPrefix = "/api/engine/";
  if (!std::string_view(request.path).starts_with(kPrefix)) return send_error(response, 404, "not_found", "Not found");
  const std::string name = request.path.substr(kPrefix.size());
  if (!is_served(name) || !dispatcher_.has(name)) {
    return send_error(response, 404, "not_found", shell::command_not_found(name));
  }
  if (request.method != "POST") {
    response.set_header("Allow", "POST");
    return send_error(response, 405, "method_not_allowed",
                      fmt::format("Method {} is not allowed: engine commands take POST", request.method));
  }
  if (media_type(request.get_header_value("Content-Type")) != kJson) {
    return send_error(response, 415, "unsupported_media_type", "Only application/json bodies are read");
  }
  if (body.is_too_large) return send_error(response, 413, "payload_too_large", kTooLarge);
  if (body.is_unreadable) return send_error(response, 400, "bad_request", "The request body could not be read");

  auto arguments = engine::input::parse_json_text(body.text);
  if (!arguments) return send_error(response, 400, "bad_request", arguments.error().message);
  if (!arguments->is_object()) return send_error(response, 400, "bad_request", "The request body is not a JSON object");

  auto pending = call_command(dispatcher_, name, std::move(*arguments));
  if (!pending) return send_error(response, 404, "not_found", shell::command_not_found(name));
  const auto answer = pending->get();
  if (!answer.is_ok) {
    const auto failure = failure_status(answer.payload);
    return send_error(response, failure.status, failure.code, answer.payload);
  }
  response.status = 200;
  // The command's own JSON text, so its numbers keep the engine's formatting.
  response.set_content("{\"data\":" + answer.payload + "}", kJson);
}

void EngineServer::install_routes() {
  // Every method and path goes through handle(); the methods that may carry a body read it there.
  const auto with_body = [this](const httplib::Request& request, httplib::Response& response,
                                const httplib::ContentReader& reader) { handle(request, response, &reader); };
  const auto without_body = [this](const httplib::Request& request, httplib::Response& response) {
    handle(request, response, nullptr);
  };
  server_->Post(".*", with_body);
  server_->Put(".*", with_body);
  server_->Patch(".*", with_body);
  server_->Delete(".*", with_body);
  server_->Get(".*", without_body);
  server_->Options(".*", without_body);

  // Failures the library answers itself (a malformed request), with the envelope.
  server_->set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    send_error(response, response.status, "bad_request", "The request could not be read");
  });
}

}  // namespace benthorix::cli
