#include "engine/plan/capitalize_first.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::plan {
namespace {

TEST(CapitalizeFirst, UpperCasesALeadingLetterOnly) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"air", "Air"},
      {"18/45", "18/45"},
      {"100%", "100%"},
      {"ßauerstoff", "SSauerstoff"},  // one letter becomes two
      {"éan32", "Éan32"},
      {"ean50 air", "Ean50 air"},      // only the first character changes
      {"Air", "Air"},
      {"", ""},
      {" air", " air"},
      {"ǆ", "Ǆ"},                     // upper case, not title case
      {"\xff" "air", "\xff" "air"},    // not UTF-8: unchanged
  };
  for (const auto& c : cases) {
    EXPECT_EQ(capitalize_first(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace benthorix::engine::plan
