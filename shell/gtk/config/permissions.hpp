#pragma once

#include <span>
#include <string_view>

namespace benthorix::shell::config {

// One framework or plugin operation that the page may call, named "kind.operation".
struct PermittedOperation {
  std::string_view kind;
  std::string_view operation;
};

// The capability of the main window: every operation the page may call, in table order.
std::span<const PermittedOperation> main_window_permissions();

// The label of the one window the capability is bound to.
inline constexpr std::string_view kPermittedWindow = "main";

// Whether the page in window `window_label` may call `name` ("kind.operation").
bool is_permitted(std::string_view window_label, std::string_view name);

}  // namespace benthorix::shell::config
