/*
 * Checks that a fresh hybrid state starts both models from the same surface pressure, and that the
 * search form keeps the tensions of the full state. Expected values come from the saturation
 * formula or from the Thalmann initial state called directly.
 */
#include "engine/hybrid/hybrid_state.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/invariant.hpp"
#include "engine/hybrid/hybrid_test_support.hpp"
#include "engine/thalmann/tissue_state.hpp"

namespace benthorix::engine::hybrid {
namespace {

using input::ThalmannVariant;

// The sets differ in compartment count, so running them all exercises full and partly filled
// blocks.
constexpr ThalmannVariant kVariants[] = {
    ThalmannVariant::VVal79,     ThalmannVariant::XValHe8023, ThalmannVariant::XValHe9023, ThalmannVariant::XValHe8040,
    ThalmannVariant::XValHe9040, ThalmannVariant::XValHe8050, ThalmannVariant::XValHe9050,
};

TEST(FreshHybridState, IsAirSaturatedInBothModelsWithNoOxygenLoad) {
  // About 0.7511 bar, the same for all 16 compartments because saturation does not depend on the
  // half-time.
  const double n2 = (1.01325 - 0.0627) * 0.7902;
  for (const ThalmannVariant variant : kVariants) {
    const HybridState state = fresh_hybrid_state(variant, 1.01325);
    for (std::size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(state.buhlmann.n2_bar[i], n2);
      EXPECT_EQ(state.buhlmann.he_bar[i], 0.0);
    }
    EXPECT_EQ(state.thalmann, thalmann::initial_state_for_variant(variant, 1.01325));
    EXPECT_EQ(state.thalmann.variant, variant);
    EXPECT_EQ(state.surface_pressure_bar, 1.01325);
    EXPECT_EQ(state.oxygen, core::OxygenLoad{});
  }
}

TEST(FreshHybridState, SurfacePressureIsTheModelOne) {
  struct Case {
    double given;
    double model;
  };
  // 0.8 passes unchanged, 0.1 is raised to 0.3, 1.5 is lowered to 1.1, and NaN gives the standard
  // pressure.
  const Case cases[] = {{0.8, 0.8}, {0.1, 0.3}, {1.5, 1.1}, {std::numeric_limits<double>::quiet_NaN(), 1.01325}};
  for (const Case& c : cases) {
    const HybridState state = fresh_hybrid_state(ThalmannVariant::XValHe9023, c.given);
    EXPECT_EQ(state.surface_pressure_bar, c.model) << c.given;
    EXPECT_DOUBLE_EQ(state.buhlmann.n2_bar[15], (c.model - 0.0627) * 0.7902) << c.given;
    EXPECT_EQ(state.thalmann, thalmann::initial_state_for_variant(ThalmannVariant::XValHe9023, c.model));
  }
}

TEST(SearchState, HoldsTheSameTensionsInItsFixedBlock) {
  for (const ThalmannVariant variant : kVariants) {
    const HybridState state = testing::state_after_bottom(60.0, 20.0, variant);
    const SearchState search = search_state_of(state);
    EXPECT_EQ(search.buhlmann, state.buhlmann);
    EXPECT_EQ(search.surface_pressure_bar, state.surface_pressure_bar);
    EXPECT_EQ(search.variant, variant);
    // Fatal on failure, because the spans read below take their length from this count.
    ASSERT_EQ(search.thalmann.count, state.thalmann.tissues.n2.size());
    EXPECT_THAT(search.thalmann.n2_span(), ::testing::ElementsAreArray(state.thalmann.tissues.n2));
    EXPECT_THAT(search.thalmann.he_span(), ::testing::ElementsAreArray(state.thalmann.tissues.he));

    // Both forms read alike through the view.
    const TensionsView from_state = state;
    // The view refers to tensions owned by the state it was made from, so both states must outlive
    // their views.
    const TensionsView from_search = search;
    EXPECT_THAT(from_search.thalmann_n2, ::testing::ElementsAreArray(from_state.thalmann_n2));
    // Comparing addresses proves that both views reach the same parameter table, not just equal
    // rows.
    EXPECT_EQ(from_search.thalmann_rows().data(), from_state.thalmann_rows().data());
  }
}

TEST(SearchState, RefusesTensionsOfAnotherSet) {
  HybridState state = fresh_hybrid_state(ThalmannVariant::XValHe8023, 1.01325);
  // Only the variant changes, so the lists keep their old length and the count check has to
  // notice.
  state.thalmann.variant = ThalmannVariant::VVal79;  // 3 tensions where 9 belong
  EXPECT_THAT([&] { search_state_of(state); },
              ::testing::ThrowsMessage<core::InvariantViolation>(::testing::HasSubstr(thalmann::kTensionCountReason)));
}

}  // namespace
}  // namespace benthorix::engine::hybrid
