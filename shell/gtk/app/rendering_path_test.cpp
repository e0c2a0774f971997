/*
 * Checks the render node probe against a scratch folder of plain files and the painting decision
 * against a table of made-up environments, so neither test depends on the machine's GPU or
 * variables.
 */
#include "shell/gtk/app/rendering_path.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace benthorix::shell::app {
namespace {

namespace fs = std::filesystem;

TEST(RenderingPath, FindsAGpuRenderNodeThatCanBeOpened) {
  const fs::path folder = fs::temp_directory_path() / ("benthorix-dri-" + std::to_string(::getpid()));
  // The process id keeps parallel runs apart; clearing first removes what an aborted run with the
  // same id left, so that the missing-folder check holds.
  fs::remove_all(folder);
  EXPECT_FALSE(has_gpu_render_node(folder)) << "no such folder";
  fs::create_directories(folder);
  std::ofstream(folder / "card0").put('x');
  EXPECT_FALSE(has_gpu_render_node(folder)) << "a display node only";
  std::ofstream(folder / "renderD128").put('x');
  fs::permissions(folder / "renderD128", fs::perms::owner_read);
  // Root passes the access check whatever these mode bits say, so the expectation holds only for
  // other users.
  if (::geteuid() != 0) {
    EXPECT_FALSE(has_gpu_render_node(folder)) << "a render node not open for writing";
  }
  fs::permissions(folder / "renderD128", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(has_gpu_render_node(folder));
  fs::remove_all(folder);
}

TEST(RenderingPath, PaintsOnTheCpuWhenOnlySoftwareGlIsPresent) {
  struct Case {
    std::string name;
    bool has_render_node;
    std::map<std::string, std::string> environment;
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"a GPU", true, {}, std::nullopt},
      {"no GPU render node", false, {}, "no GPU render node is open to this program, so GL is software only"},
      {"software GL forced", true, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, "software GL is forced (LIBGL_ALWAYS_SOFTWARE)"},
      {"software GL switched off again", true, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, std::nullopt},
      {"the person's own choice of GPU painting", false, {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}}, std::nullopt},
      {"the person's own choice of CPU painting", true, {{"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Answers null for an absent name, as the real getenv does; otherwise the pointer refers to
    // the string in the case's own map, which outlives the call.
    const auto getenv = [&c](const char* name) -> const char* {
      const auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(cpu_painting_reason(c.has_render_node, getenv), c.reason) << c.name;
  }
}

}  // namespace
}  // namespace benthorix::shell::app
