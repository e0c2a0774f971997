/*
 * Checks the four readers of a ScenarioSpec against the three kinds of point and both kinds of
 * mode, so that no point or mode is claimed by both readers of its pair.
 */
#include "engine/gas/scenario_spec.hpp"

#include <gtest/gtest.h>

namespace benthorix::engine::gas {
namespace {

TEST(ScenarioSpec, PointTellsWhereTheLevelLoopEndsAndWhereTheFailureApplies) {
  struct Case {
    ScenarioPoint point;
    std::optional<std::size_t> ends_after;
    std::optional<std::size_t> applies_from;
  };
  // EndOfBottom answers neither question: no level cuts the loop short and no level starts the
  // failure, so both columns are empty.
  const Case cases[] = {
      {EndOfBottom{}, std::nullopt, std::nullopt},
      {EndOfLevel{2}, 2, std::nullopt},
      {StartOfLevel{1}, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    // The mode only completes the spec; the two readers tested here look at the point alone.
    const ScenarioSpec spec{c.point, OpenCircuitBailout{{0}}};
    EXPECT_EQ(level_loop_ends_after(spec), c.ends_after);
    EXPECT_EQ(failure_applies_from(spec), c.applies_from);
  }
}

TEST(ScenarioSpec, ModeIsEitherABailoutOrALoopFailure) {
  const ScenarioSpec bailout{EndOfBottom{}, OpenCircuitBailout{{1, 2}}};
  ASSERT_NE(bailout_of(bailout), nullptr);
  EXPECT_EQ(bailout_of(bailout)->gas_indices, (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(loop_failure_of(bailout), nullptr);

  const ScenarioSpec failure{StartOfLevel{0}, LoopFailure{.continuation = LoopContinuation::CompleteProfile}};
  EXPECT_EQ(bailout_of(failure), nullptr);
  ASSERT_NE(loop_failure_of(failure), nullptr);
  EXPECT_EQ(loop_failure_of(failure)->continuation, LoopContinuation::CompleteProfile);
}

}  // namespace
}  // namespace benthorix::engine::gas
