/*
 * Decides whether the web view paints on the CPU: a probe of the device folder and the environment
 * feed one decision, and a CPU result is written back to the environment.
 */
#include "shell/gtk/app/rendering_path.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace benthorix::shell::app {

namespace {
constexpr const char* kCpuRendering = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
}

bool has_gpu_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  // A missing or unreadable folder sets the error code and gives an empty range, so the answer is
  // false rather than an exception.
  for (const auto& entry : std::filesystem::directory_iterator(dri_folder, error)) {
    if (entry.path().filename().string().starts_with("renderD") && ::access(entry.path().c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> cpu_painting_reason(bool has_render_node,
                                               const std::function<const char*(const char*)>& getenv) {
  // Any value counts as a choice, even 0 or an empty one, because only null is tested.
  if (getenv(kCpuRendering) != nullptr) return std::nullopt;
  const char* forced = getenv("LIBGL_ALWAYS_SOFTWARE");
  // Empty and 0 both count as not forced.
  if (forced != nullptr && *forced != '\0' && std::string_view(forced) != "0") {
    return std::string("software GL is forced (LIBGL_ALWAYS_SOFTWARE)");
  }
  if (!has_render_node) return std::string("no GPU render node is open to this program, so GL is software only");
  return std::nullopt;
}

std::optional<std::string> choose_rendering_path() {
  auto reason = cpu_painting_reason(has_gpu_render_node("/dev/dri"), [](const char* name) { return std::getenv(name); });
  if (reason) ::setenv(kCpuRendering, "1", 0);
  return reason;
}

}  // namespace benthorix::shell::app
