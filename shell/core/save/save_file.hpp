#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/core/runtime/asio.hpp"

namespace benthorix::shell {

// The system's save dialog as the save commands see it.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Shows the dialog suggesting `suggested_name` (exactly as given; no title, filters, folder or
  // owner window) and blocks until it closes. Returns the chosen location, a path or a URL, or
  // nothing when the user cancelled.
  virtual std::optional<std::string> ask_save_path(std::string_view suggested_name) = 0;
};

// `save_text_file` {defaultName, contents}: writes the text's UTF-8 bytes as they are to the file
// the user picks. Answers true when written, false when the dialog was cancelled, or the message
// of the first failure. The dialog waits on the blocking pool.
asio::awaitable<CommandAnswer> save_text_file(const Invocation& call, SaveDialog& dialog);

// `save_binary_file` {defaultName, contentsBase64}: as save_text_file with the decoded bytes;
// text that is not canonical base64 answers the decoder's message and shows no dialog.
asio::awaitable<CommandAnswer> save_binary_file(const Invocation& call, SaveDialog& dialog);

// Registers both commands with `dialog`.
void register_save_file_commands(Dispatcher& dispatcher, std::shared_ptr<SaveDialog> dialog);

}  // namespace benthorix::shell
