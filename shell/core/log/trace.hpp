#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace benthorix::shell {

enum class LogLevel { Trace, Debug, Info, Warn, Error };

// Receives every log record; the logging set-up installs it. Without one, records are dropped.
using LogSink = std::function<void(LogLevel level, std::string_view target, std::string_view message)>;
void set_log_sink(LogSink sink);
void log_record(LogLevel level, std::string_view target, std::string_view message);

// A trace span; with no collector, its creation, entry, exit and close become log records.
class Span {
 public:
  Span(std::string name, LogLevel level, std::string target,
       std::vector<std::pair<std::string, std::string>> fields = {});
  Span(Span&& other) noexcept;
  Span& operator=(Span&&) = delete;
  Span(const Span&) = delete;
  ~Span();

  void enter() const;
  void exit() const;

 private:
  std::string describe() const;
  std::string name_;
  LogLevel level_;
  std::string target_;
  std::vector<std::pair<std::string, std::string>> fields_;
  bool live_ = true;
};

}  // namespace benthorix::shell
