#pragma once

// Test-only helpers for the golden JSON fixtures under engine/plan/testdata/.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace benthorix::engine::plan::testing {

// The fixture's text without trailing line breaks; "<missing fixture>" when it cannot be read.
inline std::string golden(std::string_view name) {
  // Appended, not concatenated: g++ 12 at -O3 warns falsely on the temporaries of "a" + b + c.
  std::string path(BENTHORIX_SOURCE_DIR);
  path.append("/engine/plan/testdata/").append(name);
  std::ifstream in(path);
  if (!in) return std::string("<missing fixture ").append(name).append(">");
  std::ostringstream text;
  text << in.rdbuf();
  std::string out = text.str();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace benthorix::engine::plan::testing
