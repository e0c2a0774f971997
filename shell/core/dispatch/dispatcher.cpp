/*
 * Maps command names to registered operations and runs them, making sure that an operation that
 * throws still yields an answer. Registration fills the row at the command's index in the fixed
 * name table, and dispatch looks up the same index. Sync operations run on the calling thread and
 * are answered before dispatch returns; async ones are spawned on the shared runtime and answered
 * from their own task.
 */
#include "shell/core/dispatch/dispatcher.hpp"

#include <fmt/format.h>

#include "engine/core/invariant.hpp"
#include "shell/core/log/trace.hpp"
#include "shell/core/runtime/runtime.hpp"

namespace benthorix::shell {
namespace {

constexpr std::string_view kTarget = "benthorix_lib";

Span handler_span(std::string_view name, CommandKind kind, const std::source_location& where) {
  return Span("ipc::request::handler", LogLevel::Debug, std::string(kTarget),
              {{"cmd", std::string(name)},
               {"kind", std::string(command_kind_name(kind))},
               {"loc.line", std::to_string(where.line())},
               {"loc.col", std::to_string(where.column())},
               {"is_internal", "false"}});
}

Span run_span() { return Span("ipc::request::run", LogLevel::Debug, std::string(kTarget)); }

// Takes everything by value so that the coroutine frame owns it: the operation receives the call
// by reference and may suspend, long after the dispatching function has returned.
asio::awaitable<void> command_task(Invocation call, AsyncOperation operation, Span span) {
  span.enter();
  // Empty only until the try block ends; both the normal path and the catch fill it, so the
  // dereference below is valid.
  std::optional<CommandAnswer> answer;
  try {
    answer = co_await operation(call);
  } catch (...) {
    answer = CommandAnswer::failure(describe_abnormal_end(std::current_exception()));
  }
  span.exit();
  call.resolver->answer(std::move(*answer));
}

// Registration requires a known name, unlike dispatch, where an unknown one is an ordinary
// outcome.
std::size_t index_of(std::string_view name) {
  const auto index = match_command(name);
  BENTHORIX_INVARIANT(index.has_value(), "only commands of the command table are registered");
  return *index;
}

}  // namespace

std::string_view command_kind_name(CommandKind kind) { return kind == CommandKind::Sync ? "sync" : "async"; }

std::optional<std::size_t> match_command(std::string_view name) {
  // Lengths outside 9 to 25 skip the scan: a 5-character name returns at once. A table entry
  // outside these bounds could never match, so they must cover every name in the table.
  if (name.size() < 9 || name.size() > 25) return std::nullopt;
  for (std::size_t i = 0; i < kCommandNames.size(); ++i) {
    if (kCommandNames[i].name.size() == name.size() && kCommandNames[i].name == name) return i;
  }
  return std::nullopt;
}

void Dispatcher::add_sync(std::string_view name, SyncOperation operation, std::source_location where) {
  const std::size_t index = index_of(name);
  BENTHORIX_INVARIANT(kCommandNames[index].kind == CommandKind::Sync, "a synchronous operation serves a sync command");
  // The unused slot is left null, as dispatch and has() test the slots to see whether a row is
  // filled. Registering a name again replaces its row.
  rows_[index] = Row{std::move(operation), nullptr, where};
}

void Dispatcher::add_async(std::string_view name, AsyncOperation operation, std::source_location where) {
  const std::size_t index = index_of(name);
  BENTHORIX_INVARIANT(kCommandNames[index].kind == CommandKind::Async, "an asynchronous operation serves an async command");
  rows_[index] = Row{nullptr, std::move(operation), where};
}

bool Dispatcher::has(std::string_view name) const {
  const auto index = match_command(name);
  return index && (rows_[*index].sync || rows_[*index].async);
}

// Follows the order of the name table, not the order of registration.
std::vector<CommandName> Dispatcher::registered() const {
  std::vector<CommandName> commands;
  for (std::size_t i = 0; i < kCommandNames.size(); ++i) {
    if (rows_[i].sync || rows_[i].async) commands.push_back(kCommandNames[i]);
  }
  return commands;
}

// False means the name is unknown or has no operation, and the resolver has not been answered, so
// that is left to the caller. True means the call was answered or handed to a task.
bool Dispatcher::dispatch_command(Invocation call) const {
  const auto index = match_command(call.command);
  if (!index) return false;
  const Row& row = rows_[*index];
  const CommandKind kind = kCommandNames[*index].kind;
  if (!row.sync && !row.async) return false;
  {
    // Entered and left at once: it records which handler was chosen and where it was registered,
    // while the work itself is covered by the run span.
    Span handler = handler_span(call.command, kind, row.where);
    handler.enter();
    handler.exit();
  }
  if (kind == CommandKind::Async) {
    // The operation is copied out of the row, so the table keeps its own for later calls.
    spawn_command_task(std::move(call), row.async);
    return true;
  }
  Span run = run_span();
  run.enter();
  // The lambda turns an exception into a failure answer, so the span is closed and the resolver
  // answered on both paths.
  CommandAnswer answer = [&] {
    try {
      return row.sync(call);
    } catch (...) {
      return CommandAnswer::failure(describe_abnormal_end(std::current_exception()));
    }
  }();
  run.exit();
  call.resolver->answer(std::move(answer));
  return true;
}

// The run span is built here, before the task starts, and moves into it; the task enters it when
// it first runs.
void spawn_command_task(Invocation call, AsyncOperation operation) {
  AsyncRuntime::shared().spawn(command_task(std::move(call), std::move(operation), run_span()));
}

std::string command_not_found(std::string_view name) { return fmt::format("Command {} not found", name); }

}  // namespace benthorix::shell
