#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace benthorix::shell::app {

// Whether `dri_folder` ("/dev/dri") holds a GPU render node ("renderD128") that this process may
// open for reading and writing.
bool has_gpu_render_node(const std::filesystem::path& dri_folder);

// Why the web view is to paint on the CPU, or nothing when it may paint on the GPU: when only
// software GL is present (no GPU render node, or LIBGL_ALWAYS_SOFTWARE set), WebKit's GPU painting
// would run in Mesa's software rasteriser, whose painting threads crash the web process. A choice
// already made in WEBKIT_SKIA_ENABLE_CPU_RENDERING is left alone.
std::optional<std::string> cpu_painting_reason(bool has_render_node,
                                               const std::function<const char*(const char*)>& getenv);

// Makes the choice above for this process and the web processes it starts (they inherit its
// environment): sets WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 when the web view is to paint on the CPU,
// and answers why. Call before any thread starts.
std::optional<std::string> choose_rendering_path();

}  // namespace benthorix::shell::app
