#include "engine/plan/plan_dive.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/plan/output_mark.hpp"

namespace benthorix::engine::plan {
namespace {

// ppN2 and ppHe of one row; no value means a row without a gas detail.
struct Pressures {
  double n2;
  double he;
};

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// mark_outcome remembers the last mark per field; every row must still get exactly the mark of its
// own value, whatever came before it.
TEST(MarkOutcome, EachRowGetsTheMarkOfItsOwnValues) {
  const std::vector<std::vector<std::optional<Pressures>>> cases = {
      // a stop's rows repeat their pressures
      {Pressures{2.345678, 1.234567}, Pressures{2.345678, 1.234567}, Pressures{2.345678, 1.234567}},
      // a value comes back after another one
      {Pressures{2.345678, 1.234567}, Pressures{3.456789, 1.234567}, Pressures{2.345678, 0.987654}},
      // rows without a detail in between change nothing
      {Pressures{2.345678, 1.234567}, std::nullopt, Pressures{2.345678, 1.234567}, std::nullopt,
       Pressures{4.567891, 0.5}},
      // ppHe takes the value ppN2 had, and the other way round
      {Pressures{2.345678, 1.234567}, Pressures{1.234567, 2.345678}, Pressures{1.234567, 1.234567}},
      // values the mark passes unchanged, and one value whose bits differ from its neighbour's
      // although they compare equal
      {Pressures{0.0, 0.0}, Pressures{-0.0, 0.0}, Pressures{0.0005, -0.0}, Pressures{1.5, 0.0}},
      // the first row's values are zeros
      {Pressures{0.0, 0.0}},
      {Pressures{0.3140001, 0.0}, Pressures{0.3140001, 0.3140001}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    PlanOutcome outcome;
    for (const auto& pressures : cases[c]) {
      core::RuntimeRow row;
      if (pressures) {
        row.gas_detail = core::GasDetail{.pp_n2_bar = pressures->n2,
                                         .pp_he_bar = pressures->he,
                                         .fo2_percent = 21.0,
                                         .fn2_percent = 79.0,
                                         .fhe_percent = 0.0,
                                         .density_gl = *core::GasDensityGramsPerLitre::make(1.2),
                                         .end_m = *core::EquivalentNarcoticDepthMeters::make(10.0)};
      }
      outcome.steps.push_back(row);
    }
    mark_outcome(outcome);
    for (std::size_t i = 0; i < cases[c].size(); ++i) {
      const auto& pressures = cases[c][i];
      const auto& detail = outcome.steps[i].gas_detail;
      ASSERT_EQ(detail.has_value(), pressures.has_value()) << "case " << c << " row " << i;
      if (!pressures) continue;
      EXPECT_EQ(bits(detail->pp_n2_bar), bits(apply_output_mark(pressures->n2))) << "case " << c << " row " << i;
      EXPECT_EQ(bits(detail->pp_he_bar), bits(apply_output_mark(pressures->he))) << "case " << c << " row " << i;
      EXPECT_EQ(detail->fo2_percent, 21.0);
    }
  }
}

}  // namespace
}  // namespace benthorix::engine::plan
