#pragma once

// Test-only helpers for the golden JSON fixtures under engine/plan/testdata/.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace benthorix::engine::plan::testing {

// The fixture's text without trailing line breaks; "<missing fixture>" when it cannot be read.
inline std::string golden(std::string_view name) {
  std::ifstream in(std::string(BENTHORIX_SOURCE_DIR) + "/engine/plan/testdata/" + std::string(name));
  if (!in) return "<missing fixture " + std::string(name) + ">";
  std::ostringstream text;
  text << in.rdbuf();
  std::string out = text.str();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace benthorix::engine::plan::testing
