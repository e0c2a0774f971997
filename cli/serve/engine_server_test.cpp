// The engine server end to end: the real `benthorix-cli serve --port 0`, spoken to over HTTP.
#include "cli/serve/engine_server.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/input/json_text.hpp"
#include "shell/core/dispatch/command_table.hpp"

namespace benthorix::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::filesystem::path kPlanFile =
    std::filesystem::path(BENTHORIX_SOURCE_DIR) / "bench/plans/trimix_60m_20min.json";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string read_all(int fd) {
  std::string text;
  char buffer[65536];
  for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (count < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return text;
}

// One run of the CLI with its standard output and error on pipes; the log goes to a scratch folder.
class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& arguments) {
    const std::string state_home = scratch();
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      ::setenv("XDG_STATE_HOME", state_home.c_str(), 1);
      std::vector<char*> argv;
      std::string binary = BENTHORIX_CLI_BIN;
      argv.push_back(binary.data());
      std::vector<std::string> copies = arguments;
      for (auto& argument : copies) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(binary.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~CliProcess() {
    if (pid_ > 0 && !exit_code_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // The first line of standard output, without its newline.
  std::string first_line() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  std::string rest_of_stdout() { return read_all(out_); }
  std::string all_stderr() { return read_all(err_); }
  void signal(int number) { ::kill(pid_, number); }
  // Exit code, or 128 + signal number.
  int wait() {
    if (exit_code_) return *exit_code_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return *exit_code_;
  }

  static const std::string& scratch() {
    static const std::string folder = [] {
      char name[] = "/tmp/benthorix-serve-test-XXXXXX";
      return std::string(::mkdtemp(name));
    }();
    return folder;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::optional<int> exit_code_;
};

class EngineServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new CliProcess({"serve", "--port", "0"});
    listening_line_ = server_->first_line();
    std::smatch found;
    if (std::regex_match(listening_line_, found, std::regex(R"(listening on http://127\.0\.0\.1:(\d+))"))) {
      port_ = std::stoi(found[1]);
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    std::filesystem::remove_all(CliProcess::scratch());
  }
  void SetUp() override { ASSERT_GT(port_, 0) << "first line: " << listening_line_; }

  static std::string own_host() { return "127.0.0.1:" + std::to_string(port_); }

  static httplib::Client client() {
    httplib::Client http("127.0.0.1", port_);
    http.set_read_timeout(120, 0);
    return http;
  }

  static inline CliProcess* server_ = nullptr;
  static inline std::string listening_line_;
  static inline int port_ = 0;
};

struct ErrorBody {
  std::string code;
  std::string message;
};

ErrorBody error_of(const httplib::Result& result) {
  const auto body = nlohmann::json::parse(result->body, nullptr, false);
  if (!body.is_object() || !body.contains("error")) return {"<no envelope>", result->body};
  return {body["error"].value("code", ""), body["error"].value("message", "")};
}

// What the CLI prints for the plan file: the server's `data` must be that text itself.
std::string cli_answer_for_plan() {
  CliProcess cli({"plan_dive", kPlanFile.string()});
  std::string out = cli.rest_of_stdout();
  EXPECT_EQ(cli.wait(), 0) << cli.all_stderr();
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(EngineServerTest, PlansTheReferenceDiveWithTheAnswerTheCliPrints) {
  EXPECT_EQ(listening_line_, "listening on http://" + own_host());
  auto http = client();
  const auto result = http.Post("/api/engine/plan_dive", read_file(kPlanFile), "application/json");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 200) << result->body;
  EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
  EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin"));
  const std::string expected = cli_answer_for_plan();
  ASSERT_THAT(expected, StartsWith("{\"steps\":["));
  EXPECT_EQ(result->body, "{\"data\":" + expected + "}");

  // A charset parameter and the server's own Origin are accepted like no Origin at all.
  httplib::Headers own_origin{{"Origin", "http://" + own_host()}};
  const auto again =
      http.Post("/api/engine/plan_dive", own_origin, read_file(kPlanFile), "application/json; charset=utf-8");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
  EXPECT_EQ(again->body, result->body);
}

// One of the 18 engine commands that this build does not register yet, if any.
std::optional<std::string> unbuilt_engine_command() {
  shell::Dispatcher dispatcher;
  shell::register_headless_commands(dispatcher);
  for (const auto name : kServedEngineCommands) {
    if (!dispatcher.has(name)) return std::string(name);
  }
  return std::nullopt;
}

TEST_F(EngineServerTest, RefusesBadRequestsWithTheEnvelope) {
  const std::string plan = read_file(kPlanFile);
  auto without_levels = nlohmann::json::parse(plan);
  without_levels["input"].erase("levels");
  const std::string big(kMaxEngineBodyBytes + 1, ' ');
  const std::string truncated_message = engine::input::parse_json_text("{\"input\": ").error().message;

  struct Case {
    std::string name;
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string content_type;
    std::string body;
    int status;
    std::string code;
    std::string message;  // a prefix of the message
  };
  const httplib::Headers none;
  std::vector<Case> cases{
      {"a shell command", "POST", "/api/engine/save_text_file", none, "application/json", "{}", 404, "not_found",
       "Command save_text_file not found"},
      {"a command outside the engine's", "POST", "/api/engine/icd_find_safe_switch_gas", none, "application/json",
       "{}", 404, "not_found", "Command icd_find_safe_switch_gas not found"},
      {"a window command", "POST", "/api/engine/set_status_bar_hidden", none, "application/json",
       "{\"hidden\": true}", 404, "not_found", "Command set_status_bar_hidden not found"},
      {"a device command", "POST", "/api/engine/scan_all_computers", none, "application/json", "{}", 404,
       "not_found", "Command scan_all_computers not found"},
      {"an unknown name", "POST", "/api/engine/Plan_dive", none, "application/json", "{}", 404, "not_found",
       "Command Plan_dive not found"},
      {"another path", "GET", "/api/health", none, "", "", 404, "not_found", "Not found"},
      {"GET", "GET", "/api/engine/plan_dive", none, "", "", 405, "method_not_allowed", "Method GET"},
      {"PUT", "PUT", "/api/engine/plan_dive", none, "application/json", plan, 405, "method_not_allowed",
       "Method PUT"},
      {"text", "POST", "/api/engine/plan_dive", none, "text/plain", plan, 415, "unsupported_media_type",
       "Only application/json"},
      {"a form", "POST", "/api/engine/plan_dive", none, "application/x-www-form-urlencoded", "a=1", 415,
       "unsupported_media_type", "Only application/json"},
      {"over 1 MiB", "POST", "/api/engine/plan_dive", none, "application/json", big, 413, "payload_too_large",
       "The request body is larger than 1 MiB"},
      {"a list", "POST", "/api/engine/plan_dive", none, "application/json", "[1]", 400, "bad_request",
       "The request body is not a JSON object"},
      {"cut-off JSON", "POST", "/api/engine/plan_dive", none, "application/json", "{\"input\": ", 400,
       "bad_request", truncated_message},
      {"no levels", "POST", "/api/engine/plan_dive", none, "application/json", without_levels.dump(), 422,
       "engine_error", "missing field `levels`"},
      {"a foreign Origin", "POST", "/api/engine/plan_dive", {{"Origin", "http://evil.example"}},
       "application/json", plan, 403, "forbidden", "Requests from another origin are refused"},
      {"a null Origin", "POST", "/api/engine/plan_dive", {{"Origin", "null"}}, "application/json", plan, 403,
       "forbidden", "Requests from another origin"},
      {"a foreign preflight", "OPTIONS", "/api/engine/plan_dive",
       {{"Origin", "http://evil.example"}, {"Access-Control-Request-Method", "POST"}}, "", "", 403, "forbidden",
       "Requests from another origin"},
      {"another host name", "POST", "/api/engine/plan_dive", {{"Host", "localhost:" + std::to_string(port_)}},
       "application/json", plan, 403, "forbidden", "Requests must be addressed to " + own_host()},
      {"a rebound name", "POST", "/api/engine/plan_dive", {{"Host", "evil.example"}}, "application/json", plan,
       403, "forbidden", "Requests must be addressed to"},
      {"another port", "POST", "/api/engine/plan_dive", {{"Host", "127.0.0.1:1"}}, "application/json", plan, 403,
       "forbidden", "Requests must be addressed to"},
  };
  if (const auto unbuilt = unbuilt_engine_command()) {
    cases.push_back({"an engine command not built yet", "POST", "/api/engine/" + *unbuilt, none,
                     "application/json", "{}", 404, "not_found", "Command " + *unbuilt + " not found"});
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto http = client();
    httplib::Result result{nullptr, httplib::Error::Unknown};
    if (c.method == "GET") {
      result = http.Get(c.path, c.headers);
    } else if (c.method == "OPTIONS") {
      httplib::Request request;
      request.method = "OPTIONS";
      request.path = c.path;
      request.headers = c.headers;
      result = http.send(request);
    } else if (c.method == "PUT") {
      result = http.Put(c.path, c.headers, c.body, c.content_type);
    } else {
      result = http.Post(c.path, c.headers, c.body, c.content_type);
    }
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status) << result->body;
    const auto error = error_of(result);
    EXPECT_EQ(error.code, c.code);
    EXPECT_THAT(error.message, StartsWith(c.message));
    EXPECT_FALSE(result->has_header("Access-Control-Allow-Origin"));
  }
}

TEST_F(EngineServerTest, RefusesAChunkedBodyOnceItPassesTheLimit) {
  auto http = client();
  std::size_t sent = 0;
  const std::string chunk(64 * 1024, ' ');
  const auto result = http.Post(
      "/api/engine/plan_dive",
      [&](std::size_t, httplib::DataSink& sink) {
        if (sent > 2 * kMaxEngineBodyBytes) {
          sink.done();
          return true;
        }
        sent += chunk.size();
        return sink.write(chunk.data(), chunk.size());
      },
      "application/json");
  ASSERT_TRUE(result) << httplib::to_string(result.error());
  EXPECT_EQ(result->status, 413);
  EXPECT_EQ(error_of(result).code, "payload_too_large");
}

TEST_F(EngineServerTest, KeepsAConnectionInStepAfterRefusingItsBodies) {
  auto http = client();
  http.set_keep_alive(true);
  const std::string plan = read_file(kPlanFile);
  const std::string big(kMaxEngineBodyBytes + 10, ' ');
  const httplib::Headers foreign{{"Origin", "http://evil.example"}};
  const struct {
    httplib::Headers headers;
    std::string content_type;
    const std::string* body;
    int status;
  } steps[] = {
      {{}, "text/plain", &plan, 415}, {{}, "application/json", &big, 413}, {foreign, "application/json", &plan, 403},
      {{}, "application/json", &plan, 200},
  };
  for (const auto& step : steps) {
    const auto result = http.Post("/api/engine/plan_dive", step.headers, *step.body, step.content_type);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, step.status) << result->body.substr(0, 200);
  }
}

TEST_F(EngineServerTest, AnswersSeveralCallsAtOnce) {
  const std::string plan = read_file(kPlanFile);
  std::vector<std::thread> callers;
  std::vector<int> statuses(4, 0);
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    callers.emplace_back([&, i] {
      auto http = client();
      const auto result = http.Post("/api/engine/plan_dive", plan, "application/json");
      statuses[i] = result ? result->status : -1;
    });
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(statuses, std::vector<int>(4, 200));
}

TEST_F(EngineServerTest, ExitsWithOneLineWhenThePortIsTaken) {
  CliProcess second({"serve", "--port", std::to_string(port_)});
  EXPECT_EQ(second.wait(), 1);
  const std::string err = second.all_stderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_THAT(err, StartsWith("cannot listen on 127.0.0.1:" + std::to_string(port_) + ": Address already in use"));
  EXPECT_EQ(second.rest_of_stdout(), "");
}

TEST(EngineServerUsage, RefusesAPortOutsideTheRangeWithTheUsage) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"serve", "--port", "65536"}, {"serve", "--port", "-1"}, {"serve", "--port", "x"},
        {"serve", "--port"}, {"serve", "--port", "80", "extra"}, {"serve", "8080"}}) {
    CliProcess cli(arguments);
    EXPECT_EQ(cli.wait(), 2) << arguments.back();
    EXPECT_THAT(cli.all_stderr(), HasSubstr("benthorix-cli serve [--port N]"));
  }
}

TEST(EngineServerUsage, StopsCleanlyOnSigintAndSigterm) {
  for (const int number : {SIGINT, SIGTERM}) {
    CliProcess cli({"serve"});
    EXPECT_THAT(cli.first_line(), StartsWith("listening on http://127.0.0.1:"));
    cli.signal(number);
    EXPECT_EQ(cli.wait(), 0) << number;
    EXPECT_EQ(cli.all_stderr(), "");
  }
}

TEST(EngineServerFailures, SendsTheRuntimesStopReportAsInternalAndEveryOtherFailureAsEngineError) {
  struct Case {
    std::string_view message;
    FailureStatus expected;
  };
  const Case cases[] = {
      {"the computation stopped unexpectedly: boom", {500, "internal"}},
      {"the computation stopped unexpectedly", {500, "internal"}},
      {"missing field `levels`", {422, "engine_error"}},
      {"invalid args `input` for command `plan_dive`: invalid type: string \"x\", expected a map", {422, "engine_error"}},
      {"The computation stopped unexpectedly", {422, "engine_error"}},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_status(c.message), c.expected) << c.message;
}

}  // namespace
}  // namespace benthorix::cli
