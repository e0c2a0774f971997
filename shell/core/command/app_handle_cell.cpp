/*
 * Gives the process its one cell, built on first call.
 */
#include "shell/core/command/app_handle_cell.hpp"

namespace benthorix::shell::command {

AppHandleCell& app_handle_cell() {
  static AppHandleCell cell;
  return cell;
}

}  // namespace benthorix::shell::command
