/*
 * Two page commands check their arguments first, then hand over to one shared step that asks for a
 * place, turns the answer into a path and writes the bytes. Argument and decoding errors therefore
 * end a call before the user sees a dialog. The dialog runs as a blocking job, and the write
 * follows once the task resumes. Each outcome becomes a CommandAnswer: a failure with its message,
 * "false" for a cancelled dialog or "true" after the write.
 */
#include "shell/core/save/save_file.hpp"

#include <cstdint>
#include <span>
#include <vector>

#include "engine/input/value_readers.hpp"
#include "shell/core/dispatch/command_args.hpp"
#include "shell/core/runtime/runtime.hpp"
#include "shell/core/save/save_file_base64.hpp"
#include "shell/core/save/save_file_write.hpp"

namespace benthorix::shell {
namespace {

// Asks for the place on the blocking pool, then writes `bytes` there on the task's own thread.
asio::awaitable<CommandAnswer> save_at_chosen_place(const std::string& default_name,
                                                    std::span<const std::uint8_t> bytes, SaveDialog& dialog) {
  // The job holds only references: the name lives in this frame until the job has answered.
  auto location = co_await AsyncRuntime::shared().run_blocking(
      [&dialog, &default_name] { return dialog.ask_save_path(default_name); });
  // The outer layer is the job's own end: an exception thrown by the dialog arrives here as text.
  if (!location) co_return CommandAnswer::failure(location.error());
  // The inner optional is the user's choice, and empty means cancelled, which is an answer and not
  // a failure.
  if (!*location) co_return CommandAnswer::ok("false");
  const auto path = location_to_path(**location);
  if (!path) co_return CommandAnswer::failure(path.error());
  if (auto written = write_file_replacing(*path, bytes); !written) co_return CommandAnswer::failure(written.error());
  co_return CommandAnswer::ok("true");
}

}  // namespace

asio::awaitable<CommandAnswer> save_text_file(const Invocation& call, SaveDialog& dialog) {
  auto default_name = read_arg(call, "defaultName", engine::input::read_string);
  if (!default_name) co_return CommandAnswer::failure(default_name.error());
  auto contents = read_arg(call, "contents", engine::input::read_string);
  if (!contents) co_return CommandAnswer::failure(contents.error());
  // The span only views the string's buffer. `contents` stays in this coroutine's frame across the
  // await below, so the view holds until the write is done.
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(contents->data()), contents->size());
  CommandAnswer answer = co_await save_at_chosen_place(*default_name, bytes, dialog);
  co_return answer;
}

asio::awaitable<CommandAnswer> save_binary_file(const Invocation& call, SaveDialog& dialog) {
  auto default_name = read_arg(call, "defaultName", engine::input::read_string);
  if (!default_name) co_return CommandAnswer::failure(default_name.error());
  auto encoded = read_arg(call, "contentsBase64", engine::input::read_string);
  if (!encoded) co_return CommandAnswer::failure(encoded.error());
  const auto bytes = decode_base64(*encoded);
  if (!bytes) co_return CommandAnswer::failure(bytes.error());
  CommandAnswer answer = co_await save_at_chosen_place(*default_name, *bytes, dialog);
  co_return answer;
}

// Each closure copies the pointer and so keeps the dialog alive, while the coroutine it returns
// holds plain references to the dialog and the call.
void register_save_file_commands(Dispatcher& dispatcher, std::shared_ptr<SaveDialog> dialog) {
  dispatcher.add_async("save_text_file", [dialog](const Invocation& call) { return save_text_file(call, *dialog); });
  dispatcher.add_async("save_binary_file",
                       [dialog](const Invocation& call) { return save_binary_file(call, *dialog); });
}

}  // namespace benthorix::shell
