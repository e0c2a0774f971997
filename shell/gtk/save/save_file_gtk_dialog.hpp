#pragma once

#include "shell/core/save/save_file.hpp"

namespace benthorix::shell {

// The system's save dialog through GTK: started on the main thread, answered to the waiting
// thread. It asks before an existing file is replaced. Never call it on the main thread.
class GtkSaveDialog final : public SaveDialog {
 public:
  std::optional<std::string> ask_save_path(std::string_view suggested_name) override;
};

}  // namespace benthorix::shell
