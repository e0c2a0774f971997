/*
 * Pins down the consumption inputs from JSON to litres: which forms the readers accept and the
 * exact text of their refusals, the order in which validation reports errors, the edges of the
 * envelope, and the gas sums. Most tests walk a table of cases, and many cases hold two faults at
 * once to show which one wins. The expected numbers come from salt water at 1.01325 bar and 20
 * L/min unless a case says otherwise.
 */
#include "engine/gas/consumption_inputs.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/invariant.hpp"

namespace benthorix::engine::gas {
namespace {

using nlohmann::json;

// Water type and altitude keep their defaults, salt and none. Tests that need something else
// change a copy.
const BreathingConfig kSea{.sac_l_per_min = 20.0, .surface_pressure_bar = 1.01325};
// Well inside the envelope, so a refusal in a case using this tank comes from another value.
const Tank kTank{.size_l = 12.0, .start_pressure_bar = 200.0};

// error() may only be asked of a read that failed, hence the branch. A text that is wrongly
// accepted then shows up as a mismatch in the comparison.
template <class T>
std::string read_error(const input::ReadResult<T>& result) {
  return result ? "" : result.error().message;
}

TEST(ConsumptionReaders, ObjectAndArrayFormsReadAlike) {
  const auto object = read_dive_segment(json::parse(R"({"startTimeMin": 0, "depthM": 30, "durationMin": 25})"));
  const auto array = read_dive_segment(json::parse("[0, 30, 25]"));
  ASSERT_TRUE(object && array);
  EXPECT_EQ(*object, (DiveSegment{.start_time_min = 0.0, .depth_m = 30.0, .duration_min = 25.0}));
  EXPECT_EQ(*array, *object);

  EXPECT_EQ(read_tank(json::parse("[12, 200.5]")).value(), (Tank{.size_l = 12.0, .start_pressure_bar = 200.5}));
  // Three elements are enough because only the altitude may be left off; the fourth in the next
  // read fills it.
  const auto three = read_breathing_config(json::parse(R"([20, 1.0, "fresh"])"));
  const auto four = read_breathing_config(json::parse(R"([20, 1.0, "en13319", 500])"));
  const auto null_altitude = read_breathing_config(
      json::parse(R"({"sacLPerMin": 20, "surfacePressureBar": 1.0, "waterType": "salt", "altitudeM": null})"));
  ASSERT_TRUE(three && four && null_altitude);
  EXPECT_EQ(three->water_type, core::WaterType::Fresh);
  EXPECT_FALSE(three->altitude_m);
  EXPECT_EQ(four->water_type, core::WaterType::En13319);
  EXPECT_EQ(four->altitude_m, 500.0);
  // A null altitude reads the same as a missing one, so it does not count as altitude 0.
  EXPECT_FALSE(null_altitude->altitude_m);
}

TEST(ConsumptionReaders, RefusalsNameTheKeyOrTheExpectation) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Too few and too many elements give different messages. The object with only depthM lacks two
  // fields, and the one named is the first in the field table, startTimeMin. A number written as a
  // string is not converted.
  const Case segments[] = {
      {"[0, 30]", "invalid length 2, expected struct DiveSegment with 3 elements"},
      {"[0, 30, 25, 1]", "invalid length 4, expected fewer elements in array"},
      {R"({"depthM": 30})", "missing field `startTimeMin`"},
      {R"({"startTimeMin": 0, "durationMin": 5})", "missing field `depthM`"},
      {R"({"startTimeMin": 0, "depthM": "30", "durationMin": 5})", "invalid type: string \"30\", expected f64"},
      {"5", "invalid type: integer `5`, expected struct DiveSegment"},
  };
  for (const Case& c : segments) EXPECT_EQ(read_error(read_dive_segment(json::parse(c.text))), c.message) << c.text;

  // A lone segment object is not taken as a list of one. An error inside the list comes back as
  // the element's own message, without its position.
  const Case lists[] = {
      {"null", "invalid type: null, expected a sequence"},
      {R"({"startTimeMin": 0, "depthM": 30, "durationMin": 25})", "invalid type: map, expected a sequence"},
      {"[[0, 30, 25], [1, 2]]", "invalid length 2, expected struct DiveSegment with 3 elements"},
  };
  for (const Case& c : lists) EXPECT_EQ(read_error(read_dive_segments(json::parse(c.text))), c.message) << c.text;

  const Case tanks[] = {
      {"[12]", "invalid length 1, expected struct Tank with 2 elements"},
      {R"({"startPressureBar": 200})", "missing field `sizeL`"},
      {"true", "invalid type: boolean `true`, expected struct Tank"},
  };
  for (const Case& c : tanks) EXPECT_EQ(read_error(read_tank(json::parse(c.text))), c.message) << c.text;

  // Variant names are case-sensitive. An altitude does not excuse a missing surfacePressureBar,
  // although the altitude would override it later. The short array is told to have 4 elements even
  // though 3 are accepted, since the message counts the whole table.
  const Case configs[] = {
      {R"({"sacLPerMin": 20, "surfacePressureBar": 1.01325, "waterType": "Salt"})",
       "unknown variant `Salt`, expected one of `salt`, `fresh`, `en13319`"},
      {R"({"sacLPerMin": 20, "surfacePressureBar": 1.01325})", "missing field `waterType`"},
      {R"({"sacLPerMin": 20, "waterType": "salt", "altitudeM": 300})", "missing field `surfacePressureBar`"},
      {R"([20, 1.0])", "invalid length 2, expected struct BreathingConfig with 4 elements"},
      {R"([20, 1.0, "salt", 0, 1])", "invalid length 5, expected fewer elements in array"},
      {R"("salt")", "invalid type: string \"salt\", expected struct BreathingConfig"},
  };
  for (const Case& c : configs) EXPECT_EQ(read_error(read_breathing_config(json::parse(c.text))), c.message) << c.text;
}

TEST(ValidateDiveSegments, ChecksInOrderAndStopsAtTheFirstFailure) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = core::kInf;
  struct Case {
    DiveSegment segment;
    core::QuantityError error;
  };
  // Read in order, the rows move the first failure along: start time, depth, duration, then the
  // depth bound and the duration bound. The rows with a depth of 2000 show that a bad duration is
  // reported before the depth bound is looked at, and the row with 1000.5 and 200000 shows depth
  // bounded before duration.
  const Case cases[] = {
      {{kNaN, -1.0, 1.0}, core::NonFiniteValue{"RuntimeMinutes", kNaN}},
      {{-1.0, -5.0, 1.0}, core::OutOfRange{"RuntimeMinutes", -1.0, 0.0, kInf}},  // start time before depth
      {{0.0, kInf, 1.0}, core::NonFiniteValue{"DepthMeters", kInf}},
      {{0.0, -5.0, -1.0}, core::OutOfRange{"DepthMeters", -5.0, 0.0, kInf}},
      {{0.0, 2000.0, kInf}, core::NonFiniteValue{"SegmentDurationMinutes", kInf}},
      {{0.0, 2000.0, -1.0}, core::OutOfRange{"SegmentDurationMinutes", -1.0, 0.0, kInf}},
      {{0.0, 1000.5, 200000.0}, core::OutOfRange{"DiveSegment.depth_m (validated-path envelope)", 1000.5, 0.0, 1000.0}},
      {{0.0, 1000.0, 100000.5},
       core::OutOfRange{"DiveSegment.duration_min (validated-path envelope)", 100000.5, 0.0, 100000.0}},
  };
  for (const Case& c : cases) {
    const auto result = validate_dive_segments(std::vector{c.segment});
    ASSERT_FALSE(result.has_value());
    // NaN never equals itself: compare the texts.
    EXPECT_EQ(core::to_string(result.error()), core::to_string(c.error));
  }

  // Of a first and a third bad segment, the first is reported.
  const std::vector<DiveSegment> list{{0.0, -1.0, 5.0}, {5.0, 10.0, 5.0}, {-3.0, 10.0, 5.0}};
  // The third segment has a bad start time, a check that comes earlier within a segment, yet the
  // order of the list decides first.
  EXPECT_EQ(validate_dive_segments(list).error(), core::QuantityError(core::OutOfRange{"DepthMeters", -1.0, 0.0, kInf}));

  // The bounds themselves, -0 and a duration of 0 pass; the list keeps every segment in order.
  const std::vector<DiveSegment> good{{-0.0, 1000.0, 100000.0}, {3.0, -0.0, 0.0}};
  const auto validated = validate_dive_segments(good);
  ASSERT_TRUE(validated.has_value());
  // The segment with duration 0 is kept here; leaving it out of the volume is the job of the sum.
  ASSERT_EQ(validated->size(), 2u);
  EXPECT_EQ((*validated)[0].depth.value(), 1000.0);
  EXPECT_EQ((*validated)[1].start_time.value(), 3.0);
  // No segments is a valid profile, giving an empty list instead of an error.
  EXPECT_TRUE(validate_dive_segments({})->empty());
}

TEST(ResolveSurfacePressure, AltitudeWinsOverTheConfiguredPressure) {
  struct Case {
    std::optional<double> altitude_m;
    double expected_bar;
  };
  // The configured 0.9 differs from every altitude result, so it can only appear when no altitude
  // is given. The row for -2000 m expects an exponent of 1000 / 7990, because the altitude is held
  // at -1000 m.
  const Case cases[] = {
      {std::nullopt, 0.9}, {0.0, 1.01325}, {-2000.0, 1.01325 * std::exp(1000.0 / 7990.0)},
      {9800.0, 1.01325 * std::exp(9800.0 / -7990.0)},
  };
  for (const Case& c : cases) {
    BreathingConfig config = kSea;
    config.surface_pressure_bar = 0.9;
    config.altitude_m = c.altitude_m;
    EXPECT_DOUBLE_EQ(resolve_surface_pressure(config), c.expected_bar);
  }
  BreathingConfig low = kSea;
  low.altitude_m = -2000.0;
  // 1.01325 × exp(1000 / 7990) is about 1.01325 × 1.1333 = 1.1483 bar.
  EXPECT_NEAR(resolve_surface_pressure(low), 1.1483, 5e-5);
  // With no segments, no reserve and an ordinary tank and SAC, the pressure is the only value left
  // to refuse: 1.1483 lies above the 1.1 bar that still passes.
  EXPECT_FALSE(check_consumption_envelope({}, kTank, low, resolve_surface_pressure(low), std::nullopt));
}

TEST(CheckConsumptionEnvelope, BoundsOfEachValue) {
  // The pair brackets the depth bound: exactly 1000 m passes and half a metre more does not.
  const std::vector<DiveSegment> at_depth{{0.0, 1000.0, 10.0}};
  const std::vector<DiveSegment> too_deep{{0.0, 1000.5, 10.0}};
  struct Case {
    std::vector<DiveSegment> segments;
    Tank tank;
    double sac;
    double surface_bar;
    std::optional<double> reserve;
    bool passes;
  };
  // Each refused row has a single value outside its range, so its failure points to one check. A
  // tank size of zero is refused, with either sign, while a start pressure or SAC of -0.0 passes.
  // The surface pressure is accepted at 0.3 and 1.1 and refused just beyond both.
  const Case cases[] = {
      {at_depth, kTank, 20.0, 1.01325, std::nullopt, true},
      {too_deep, kTank, 20.0, 1.01325, std::nullopt, false},
      {{}, {10000.0, 10000.0}, 20.0, 1.01325, 0.5, true},
      {{}, {10000.1, 200.0}, 20.0, 1.01325, 0.5, false},
      {{}, {12.0, 10000.1}, 20.0, 1.01325, 0.5, false},
      {{}, {0.0, 200.0}, 20.0, 1.01325, 0.5, false},
      {{}, {-0.0, 200.0}, 20.0, 1.01325, 0.5, false},
      {{}, {12.0, -0.0}, 20.0, 1.01325, 0.5, true},
      {{}, kTank, 1000.0, 1.01325, 0.5, true},
      {{}, kTank, 1000.1, 1.01325, 0.5, false},
      {{}, kTank, -0.0, 1.01325, 0.5, true},
      {{}, kTank, 20.0, 0.3, 0.5, true},
      {{}, kTank, 20.0, 0.297, 0.5, false},
      {{}, kTank, 20.0, 1.1, 0.5, true},
      {{}, kTank, 20.0, 1.1001, 0.5, false},
      {{}, kTank, 20.0, 1.01325, -0.0, true},
      {{}, kTank, 20.0, 1.01325, 1.0, true},
      {{}, kTank, 20.0, 1.01325, 1.0000001, false},
      {{}, kTank, 20.0, 1.01325, -0.2, false},
  };
  for (const Case& c : cases) {
    BreathingConfig config = kSea;
    config.sac_l_per_min = c.sac;
    // The surface pressure of the case goes in as an argument; the one inside the configuration
    // plays no part in the check.
    const auto envelope = check_consumption_envelope(c.segments, c.tank, config, c.surface_bar, c.reserve);
    // In the failure text, a reserve of -1 means that the case had none.
    EXPECT_EQ(envelope.has_value(), c.passes)
        << c.tank.size_l << " L " << c.tank.start_pressure_bar << " bar, SAC " << c.sac << ", " << c.surface_bar
        << " bar, r " << c.reserve.value_or(-1);
    // Passing values must come through unchanged, neither clamped nor rounded.
    if (envelope) {
      EXPECT_EQ(envelope->size.value(), c.tank.size_l);
      EXPECT_EQ(envelope->surface_pressure.value(), c.surface_bar);
      EXPECT_EQ(envelope->segments.size(), c.segments.size());
    }
  }
}

TEST(SegmentGasVolume, ThirtyMetresForTwentyFiveMinutes) {
  const auto sac = *core::SurfaceGasConsumptionLitresPerMinute::make(20.0);
  const auto surface = *core::SurfacePressureBar::make(1.01325);
  const auto segments = *validate_dive_segments(std::vector<DiveSegment>{{0.0, 30.0, 25.0}});
  // 25 min × 79.522 L/min = 1988.06 L. The next two expectations take the same figure apart into
  // ambient pressure and rate.
  EXPECT_NEAR(segment_gas_volume(segments, sac, surface, core::WaterType::Salt).value(), 1988.06, 0.005);
  EXPECT_NEAR(core::bar_per_metre(core::WaterType::Salt) * 30.0 + 1.01325, 4.0287, 1e-4);
  EXPECT_NEAR(breathing_rate_l_per_min(30.0, 20.0, 1.01325, core::WaterType::Salt, true), 79.52, 0.005);

  // A segment without duration adds nothing; no segment is 0 L. The unchecked sum agrees.
  const std::vector<DiveSegment> raw{{0.0, 30.0, 25.0}, {25.0, 60.0, 0.0}};
  const auto with_empty = *validate_dive_segments(raw);
  // Exact equality is intended: the 60 m segment is skipped, not added as a tiny term.
  EXPECT_EQ(segment_gas_volume(with_empty, sac, surface, core::WaterType::Salt),
            segment_gas_volume(segments, sac, surface, core::WaterType::Salt));
  // The checked and unchecked sums do the same operations in the same order, so they must agree to
  // the last bit and no tolerance is used.
  EXPECT_EQ(unchecked_gas_volume_l(raw, 20.0, 1.01325, core::WaterType::Salt),
            segment_gas_volume(segments, sac, surface, core::WaterType::Salt).value());
  EXPECT_EQ(segment_gas_volume({}, sac, surface, core::WaterType::Salt).value(), 0.0);

  // Fresh water weighs less per metre.
  EXPECT_LT(segment_gas_volume(segments, sac, surface, core::WaterType::Fresh),
            segment_gas_volume(segments, sac, surface, core::WaterType::Salt));
}

TEST(BreathingRate, ValidatedPathInvariantsAndTheUncheckedDepthFloor) {
  // The depth becomes 0 and the ratio exactly 1, which is why the result can be compared exactly
  // with the SAC of 20.
  EXPECT_EQ(breathing_rate_l_per_min(-5.0, 20.0, 1.01325, core::WaterType::Salt, false), 20.0);
  // An ambient pressure that is not positive cannot reach the validated path; if it did, it stops.
  try {
    // About 1.005 bar of water plus -2 gives -0.995 bar, so the first invariant stops the call
    // before any division.
    breathing_rate_l_per_min(10.0, 20.0, -2.0, core::WaterType::Salt, true);
    // Reached only when nothing was thrown; it records the failure and leaves the test.
    FAIL() << "no invariant failure";
  } catch (const core::InvariantViolation& violation) {
    EXPECT_STREQ(violation.what(), "finite depth ≥ 0 m over a positive surface pressure is a finite pressure > 0");
  }
  try {
    // The ambient pressure is about 2.005 bar and passes the first invariant. The SAC of -1 then
    // makes the rate negative, so the second one is reached.
    breathing_rate_l_per_min(10.0, -1.0, 1.0, core::WaterType::Salt, true);
    FAIL() << "no invariant failure";
  } catch (const core::InvariantViolation& violation) {
    // Comparing the text proves which of the two invariants fired, as both throw the same type.
    EXPECT_STREQ(violation.what(), "a non-negative SAC scaled by a finite positive pressure ratio is a finite RMV ≥ 0");
  }
}

}  // namespace
}  // namespace benthorix::engine::gas
