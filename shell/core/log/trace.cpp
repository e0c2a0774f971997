/*
 * Passes log records to one replaceable sink for the process and reports the life of a Span as
 * such records: new, enter, exit and close.
 */
#include "shell/core/log/trace.hpp"

#include <memory>
#include <mutex>

namespace benthorix::shell {
namespace {

std::mutex& sink_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<LogSink>& sink_slot() {
  static std::shared_ptr<LogSink> sink;
  return sink;
}

}  // namespace

void set_log_sink(LogSink sink) {
  std::lock_guard lock(sink_mutex());
  // An empty function is stored as a null pointer, so log_record has a single check for having no
  // sink.
  sink_slot() = sink ? std::make_shared<LogSink>(std::move(sink)) : nullptr;
}

void log_record(LogLevel level, std::string_view target, std::string_view message) {
  std::shared_ptr<LogSink> sink;
  {
    std::lock_guard lock(sink_mutex());
    sink = sink_slot();
  }
  // Called after the lock is released, so a sink may itself log or install another sink without
  // blocking on sink_mutex.
  if (sink) (*sink)(level, target, message);
}

Span::Span(std::string name, LogLevel level, std::string target, std::vector<std::pair<std::string, std::string>> fields)
    : name_(std::move(name)), level_(level), target_(std::move(target)), fields_(std::move(fields)) {
  log_record(level_, target_, "new " + describe());
}

Span::Span(Span&& other) noexcept
    : name_(std::move(other.name_)),
      level_(other.level_),
      target_(std::move(other.target_)),
      fields_(std::move(other.fields_)),
      live_(other.live_) {
  // The moved-from span stays silent when destroyed, so a span closes once however often it is
  // moved.
  other.live_ = false;
}

Span::~Span() {
  if (live_) log_record(level_, target_, "close " + name_);
}

void Span::enter() const { log_record(level_, target_, "enter " + name_); }
void Span::exit() const { log_record(level_, target_, "exit " + name_); }

std::string Span::describe() const {
  std::string text = name_;
  for (const auto& [key, value] : fields_) text += " " + key + "=" + value;
  return text;
}

}  // namespace benthorix::shell
