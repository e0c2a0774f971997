/*
 * Checks the four consumption commands against known figures to two decimals, and against refusal
 * texts compared word for word. The first tests cover each command on ordinary dives; the next two
 * leave the envelope through tank size, start pressure or altitude and expect the same formulas to
 * hold; the last two go through refused inputs and the order in which they are reported. A segment
 * is written as start minute, depth in metres, minutes.
 */
#include "engine/gas/consumption_commands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::gas {
namespace {

using Segments = std::vector<DiveSegment>;

// No altitude is set, so the surface pressure given here is the one used.
const BreathingConfig kSea{.sac_l_per_min = 20.0, .surface_pressure_bar = 1.01325};
// Half a unit in the second decimal, the precision of the figures below.
constexpr double kTwoDecimals = 0.005;

Tank tank(double size_l, double pressure_bar) { return Tank{.size_l = size_l, .start_pressure_bar = pressure_bar}; }

// At 30 m the rate is about 79.52 L/min: 25 min breathe 1988.06 L, or 165.67 bar of a 12 L tank,
// and 34.33 of 200 bar remain.
TEST(ConsumptionCalculate, ThirtyMetresOnTwelveLitres) {
  const auto enough = consumption_calculate(Segments{{0, 30, 25}}, tank(12, 200), kSea);
  ASSERT_TRUE(enough.has_value()) << enough.error();
  EXPECT_NEAR(enough->volume_consumed_l, 1988.06, kTwoDecimals);
  EXPECT_NEAR(enough->pressure_consumed_bar, 165.67, kTwoDecimals);
  EXPECT_NEAR(enough->remaining_bar, 34.33, kTwoDecimals);
  EXPECT_NEAR(enough->remaining_fraction, 0.1716, 5e-5);
  EXPECT_FALSE(enough->deficit_l);
  EXPECT_FALSE(enough->deficit_bar);
  // The numbers are written by the same writer, so this pins the key order and the nulls, not the
  // digits.
  EXPECT_EQ(core::write_json(consumption_result_json(*enough)),
            "{\"deficitBar\":null,\"deficitL\":null,\"pressureConsumedBar\":" +
                core::write_json(nlohmann::json(enough->pressure_consumed_bar)) +
                ",\"remainingBar\":" + core::write_json(nlohmann::json(enough->remaining_bar)) +
                ",\"remainingFraction\":" + core::write_json(nlohmann::json(enough->remaining_fraction)) +
                ",\"volumeConsumedL\":" + core::write_json(nlohmann::json(enough->volume_consumed_l)) + "}");

  // 40 min need 3180.89 L of the 2400 held, so the remainder is cut to exactly 0 and the rest
  // shows as a deficit.
  const auto short_of_gas = consumption_calculate(Segments{{0, 30, 40}}, tank(12, 200), kSea);
  ASSERT_TRUE(short_of_gas.has_value());
  EXPECT_NEAR(short_of_gas->volume_consumed_l, 3180.89, kTwoDecimals);
  EXPECT_NEAR(short_of_gas->pressure_consumed_bar, 265.07, kTwoDecimals);
  EXPECT_EQ(short_of_gas->remaining_bar, 0.0);
  EXPECT_EQ(short_of_gas->remaining_fraction, 0.0);
  EXPECT_NEAR(short_of_gas->deficit_l.value(), 780.89, kTwoDecimals);
  EXPECT_NEAR(short_of_gas->deficit_bar.value(), 65.07, kTwoDecimals);
}

TEST(ConsumptionCalculate, AShortfallWithinANanobarIsNoDeficit) {
  // At SAC 1.01325 L/min and the surface, one minute breathes 1 L: 12 L at 200 bar hold 2400 min.
  BreathingConfig surface = kSea;
  surface.sac_l_per_min = 1.01325;
  surface.surface_pressure_bar = 1.01325;
  const double rate = surface.sac_l_per_min;
  const double minutes = 2400.0 / rate * (1.0 + 1e-12);  // ~2.4e-10 bar over: within the tolerance
  const auto result = consumption_calculate(Segments{{0, 0, minutes}}, tank(12, 200), surface);
  ASSERT_TRUE(result.has_value());
  // The use must really be above 200 bar, or the missing deficit would prove nothing about the
  // tolerance.
  ASSERT_GT(result->pressure_consumed_bar, 200.0);
  ASSERT_LE(result->pressure_consumed_bar - 200.0, 1e-9);
  EXPECT_FALSE(result->deficit_l);
  EXPECT_FALSE(result->deficit_bar);
  EXPECT_EQ(result->remaining_bar, 0.0);

  // A hundred times the excess: 200 bar × 1e-10 is 2e-8 bar, well above the 1e-9 tolerance.
  const auto beyond = consumption_calculate(Segments{{0, 0, 2400.0 / rate * (1.0 + 1e-10)}}, tank(12, 200), surface);
  ASSERT_GT(beyond->pressure_consumed_bar - 200.0, 1e-9);
  EXPECT_TRUE(beyond->deficit_l && beyond->deficit_bar);
}

TEST(ConsumptionTurnPressure, TwentyFourLitresAtTwoThirtyTwo) {
  struct Case {
    Segments outbound;
    Tank supply;
    double reserve;
    double turn;
    double to_switch;  // NaN: not asserted
    double reserve_bar;
    double allowance;
    TurnLimit limit;
  };
  const double third = 1.0 / 3.0;
  const double nan = std::nan("");
  // In order: the leg ends before the allowance (232 - 58 = 174); the allowance ends first (154.67
  // rounds up to 155); all gas is reserve, so the turn is at the start; no leg at all; a
  // fractional start pressure, which rounding up must not pass; and no reserve, where half of 200
  // bar may be used.
  const Case cases[] = {
      {{{0, 25, 20}}, tank(24, 232), third, 174, 58.00, 77.33, 77.33, TurnLimit::Plan},
      {{{0, 25, 40}}, tank(24, 232), third, 155, 116.00, 77.33, 77.33, TurnLimit::Gas},
      {{{0, 25, 20}}, tank(24, 232), 1.0, 232, 58.00, 232, 0, TurnLimit::Gas},
      {{}, tank(24, 232), third, 232, 0, 77.33, 77.33, TurnLimit::Plan},
      {{}, tank(24, 200.5), third, 200.5, 0, nan, nan, TurnLimit::Plan},
      {{{0, 25, 20}}, tank(12, 200), 0.0, 100, 116.00, 0, 100, TurnLimit::Gas},
  };
  for (const Case& c : cases) {
    const auto result = consumption_turn_pressure(c.outbound, c.supply, kSea, c.reserve);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->turn_pressure_bar, c.turn) << c.supply.start_pressure_bar << " bar, r " << c.reserve;
    if (!std::isnan(c.to_switch)) {
      EXPECT_NEAR(result->gas_to_switch_bar, c.to_switch, kTwoDecimals);
    }
    if (!std::isnan(c.reserve_bar)) {
      EXPECT_NEAR(result->reserve_bar, c.reserve_bar, kTwoDecimals);
    }
    if (!std::isnan(c.allowance)) {
      EXPECT_NEAR(result->outbound_allowance_bar, c.allowance, kTwoDecimals);
    }
    EXPECT_EQ(result->limited_by, c.limit);
  }
  const auto plan = consumption_turn_pressure(Segments{{0, 25, 20}}, tank(24, 232), kSea, third);
  const nlohmann::json written = turn_pressure_result_json(*plan);
  EXPECT_EQ(written["limitedBy"], "plan");
  EXPECT_EQ(written["turnPressureBar"], 174.0);
  // Exactly five keys, so a new field fails here until the test knows it.
  EXPECT_EQ(written.size(), 5u);
}

// 2400 L less a third leaves 1600 L, which at 79.52 L/min lasts 20.12 min. A segment of 20 min
// stays just below at 1590.44 L, so the walk ends with the segment and not at the limit.
TEST(ConsumptionMaxTime, TheBudgetRunsOutWithinOrLastsThroughTheSegments) {
  const double third = 1.0 / 3.0;
  const auto limited = consumption_max_time(Segments{{0, 30, 100}}, tank(12, 200), kSea, third);
  ASSERT_TRUE(limited.has_value());
  EXPECT_NEAR(limited->max_time_min, 20.12, kTwoDecimals);
  EXPECT_NEAR(limited->gas_consumed_l, 1600.0, 1e-9);
  EXPECT_NEAR(limited->remaining_bar, 66.67, kTwoDecimals);
  EXPECT_TRUE(limited->reached_limit);

  const auto lasting = consumption_max_time(Segments{{0, 30, 20}}, tank(12, 200), kSea, third);
  ASSERT_TRUE(lasting.has_value());
  EXPECT_EQ(lasting->max_time_min, 20.0);
  EXPECT_NEAR(lasting->gas_consumed_l, 1590.44, kTwoDecimals);
  EXPECT_NEAR(lasting->remaining_bar, 67.46, kTwoDecimals);
  EXPECT_FALSE(lasting->reached_limit);

  // Without segments nothing is breathed: time 0 and the full 200 bar.
  const auto empty = consumption_max_time({}, tank(12, 200), kSea, third);
  EXPECT_EQ(*empty, (MaxTimeResult{.max_time_min = 0, .gas_consumed_l = 0, .remaining_bar = 200, .reached_limit = false}));

  // The last segment's own start and duration end the walk, even with a duration of 0.
  const auto last_empty = consumption_max_time(Segments{{0, 10, 5}, {45, 10, 0}}, tank(12, 200), kSea, third);
  // 45 from the second segment's start, not 5 from the last minute breathed.
  EXPECT_EQ(last_empty->max_time_min, 45.0);
  EXPECT_FALSE(last_empty->reached_limit);
  EXPECT_EQ(core::write_json(max_time_result_json(*empty)),
            R"({"gasConsumedL":0.0,"maxTimeMin":0.0,"reachedLimit":false,"remainingBar":200.0})");
}

// The three segments breathe about 298.4, 95.7 and 77.9 L. Their 471.98 L divided by 2/3 are
// 707.97 L, or 59.00 bar in 12 L.
TEST(ConsumptionWaypointGas, ThreeRemainingSegments) {
  const Segments remaining{{20, 20, 5}, {25, 6, 3}, {28, 3, 3}};
  const auto result = consumption_waypoint_gas(remaining, tank(12, 200), kSea, 1.0 / 3.0);
  ASSERT_TRUE(result.has_value());
  EXPECT_NEAR(result->minimum_volume_l, 471.98, kTwoDecimals);
  EXPECT_NEAR(result->minimum_volume_with_reserve_l, 707.97, kTwoDecimals);
  EXPECT_NEAR(result->minimum_bar_required, 59.00, kTwoDecimals);
  EXPECT_NEAR(result->reserve_fraction, 0.3333, 5e-5);

  // With everything held in reserve the need is infinite and both derived figures are written
  // null; the plain volume does not depend on the reserve, so the first result supplies it.
  const auto all_reserve = consumption_waypoint_gas(remaining, tank(12, 200), kSea, 1.0);
  EXPECT_EQ(core::write_json(waypoint_gas_result_json(*all_reserve)),
            "{\"minimumBarRequired\":null,\"minimumVolumeL\":" +
                core::write_json(nlohmann::json(result->minimum_volume_l)) +
                ",\"minimumVolumeWithReserveL\":null,\"reserveFraction\":1.0}");
}

TEST(ConsumptionUncheckedPath, RawNumbersWithTheirGuards) {
  const double third = 1.0 / 3.0;
  // A negative depth counts as the surface where it is not refused.
  const auto below_zero = consumption_waypoint_gas(Segments{{0, -5, 10}}, tank(12, 200), kSea, 0.0);
  const auto surface = consumption_waypoint_gas(Segments{{0, 0, 10}}, tank(12, 200), kSea, 0.0);
  EXPECT_EQ(below_zero->minimum_volume_l, surface->minimum_volume_l);
  EXPECT_EQ(below_zero->minimum_volume_l, 200.0);

  // The reserve fraction is clamped.
  const Segments remaining{{20, 20, 5}};
  const auto over = consumption_waypoint_gas(remaining, tank(12, 200), kSea, 1.5);
  EXPECT_EQ(over->reserve_fraction, 1.0);
  EXPECT_TRUE(std::isinf(over->minimum_volume_with_reserve_l));
  const auto under = consumption_waypoint_gas(remaining, tank(12, 200), kSea, -0.2);
  EXPECT_EQ(under->reserve_fraction, 0.0);
  EXPECT_EQ(under->minimum_volume_with_reserve_l, under->minimum_volume_l);

  // 9800 m gives ~0.297 bar, outside the envelope, and the figures use it unchanged.
  BreathingConfig high = kSea;
  // The altitude takes the place of the 1.01325 bar in the same config.
  high.altitude_m = 9800.0;
  const auto thin = consumption_calculate(Segments{{0, 10, 10}}, tank(12, 200), high);
  const double ps = 1.01325 * std::exp(9800.0 / -7990.0);
  EXPECT_NEAR(ps, 0.297, 5e-4);
  // The ratio of the pressure at 10 m to the surface pressure is about 4.38, so 10 min at 20 L/min
  // breathe some 876 L, against about 398 L with 1.01325 bar at the surface.
  EXPECT_DOUBLE_EQ(thin->volume_consumed_l, 10.0 * (core::bar_per_metre(core::WaterType::Salt) * 10.0 + ps) / ps * 20.0);

  // A supply of 0 L: refused where gas is breathed from it, a waypoint's need is still figured.
  const std::string empty = "Cylinder size must be more than 0 L.";
  EXPECT_EQ(consumption_turn_pressure(Segments{{0, 25, 20}}, tank(0, 200), kSea, third).error(), empty);
  EXPECT_EQ(consumption_calculate(Segments{{0, 25, 20}}, tank(0, 200), kSea).error(), empty);
  EXPECT_EQ(consumption_max_time(Segments{{5, 25, 20}}, tank(0, 200), kSea, third).error(), empty);
  // The need depends on the segments, so a tank of 0 L still gets an answer, with 0 bar in place
  // of a division by zero.
  const auto waypoint = consumption_waypoint_gas(remaining, tank(0, 200), kSea, third);
  EXPECT_EQ(waypoint->minimum_bar_required, 0.0);
}

TEST(ConsumptionUncheckedPath, InsideTheEnvelopeBothPathsAgree) {
  // A cylinder over the envelope's size leaves it; the same segments on a real cylinder stay
  // inside. The volume, which depends on the segments alone, is the same number either way.
  const Segments segments{{0, 30, 25}, {25, 21, 3}, {28, 6, 4}};
  const auto inside = consumption_calculate(segments, tank(12, 200), kSea);
  // The comparison below is exact: the two paths must give the same number, not just close
  // figures.
  const auto outside = consumption_calculate(segments, tank(10000.5, 200), kSea);
  EXPECT_EQ(inside->volume_consumed_l, outside->volume_consumed_l);
  // A start pressure over the envelope bound computes with the same formulas.
  const auto high = consumption_calculate(segments, tank(1, 10000.5), kSea);
  EXPECT_EQ(high->pressure_consumed_bar, inside->volume_consumed_l / 1.0);
  EXPECT_EQ(high->remaining_bar, 10000.5 - inside->volume_consumed_l);
}

// What the commands that breathe from the cylinder refuse: segments no dive has, a cylinder
// that holds no gas, a reserve that is no fraction of it.
TEST(ConsumptionChecks, NonsenseIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    Segments segments;
    Tank supply;
    double reserve;
    std::string message;
  };
  // The reserve of 0.2 is valid in each row, so the same message is due from all three strict
  // commands. The tank of 0 L at 0 bar shows that the size is checked before the pressure.
  const Case cases[] = {
      {"negative duration", {{0, 30, -40}}, tank(12, 200), 0.2,
       "Segment 1 duration must be between 0 and 100000 min. It is -40.0 min."},
      {"depth above the surface", {{0, 30, 10}, {10, -30, 20}}, tank(12, 200), 0.2,
       "Segment 2 depth must be between 0 and 1000 m. It is -30.0 m."},
      {"depth not a number", {{0, std::nan(""), 10}}, tank(12, 200), 0.2,
       "Segment 1 depth must be between 0 and 1000 m. It is not a number."},
      {"a cylinder of 0 L", {{0, 30, 10}}, tank(0, 200), 0.2, "Cylinder size must be more than 0 L."},
      {"an empty cylinder", {{0, 30, 10}}, tank(0, 0), 0.2, "Cylinder size must be more than 0 L."},
      {"a cylinder at 0 bar", {{0, 30, 10}}, tank(12, 0), 0.2, "Start pressure must be more than 0 bar."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(consumption_calculate(c.segments, c.supply, kSea).error(), c.message);
    EXPECT_EQ(consumption_max_time(c.segments, c.supply, kSea, c.reserve).error(), c.message);
    EXPECT_EQ(consumption_turn_pressure(c.segments, c.supply, kSea, c.reserve).error(), c.message);
  }
  const Segments dive{{0, 30, 10}};
  // consumption_calculate takes no reserve and is left out. NaN is refused because the range check
  // asks for a value inside, not for one outside.
  for (const double reserve : {-1.0, 1.5, std::nan("")}) {
    SCOPED_TRACE(reserve);
    const std::string message = "Reserve must be between 0 and 1 of the cylinder.";
    EXPECT_EQ(consumption_max_time(dive, tank(12, 200), kSea, reserve).error(), message);
    EXPECT_EQ(consumption_turn_pressure(dive, tank(12, 200), kSea, reserve).error(), message);
  }
}

TEST(ConsumptionChecks, ImpossibleInputsAnswerADiverMessageInOrder) {
  BreathingConfig negative_sac = kSea;
  negative_sac.sac_l_per_min = -20.0;
  BreathingConfig no_pressure = kSea;
  no_pressure.surface_pressure_bar = 0.0;
  // Above 0, so the pressure check lets it pass, but dividing by it overflows the rate to
  // infinity.
  BreathingConfig tiny_pressure = kSea;
  tiny_pressure.surface_pressure_bar = 1e-308;
  BreathingConfig huge_sac = kSea;
  // Finite itself; the pressure ratio of about 3.98 at 30 m takes the rate past the largest
  // double.
  huge_sac.sac_l_per_min = 1e308;
  BreathingConfig altitude = no_pressure;
  altitude.altitude_m = 0.0;  // the altitude gives the pressure, so 0 bar is not used

  const std::string sac = "SAC must be 0 L/min or more.";
  const std::string size = "Cylinder size must be more than 0 L.";
  const std::string start = "Start pressure must be more than 0 bar.";
  const std::string surface = "Surface pressure must be more than 0 bar.";
  const std::string volume =
      "These segments use more gas than can be computed. Check the depths, times, SAC and surface pressure.";
  const std::string computes;
  // A waypoint's need is figured for any cylinder that is not below empty.
  const std::string below_empty = "Cylinder size must be 0 L or more.";
  const std::string below_zero_bar = "Start pressure must be 0 bar or more.";
  struct Case {
    Tank supply;
    BreathingConfig config;
    std::string message;
    std::optional<std::string> waypoint_message{};  // none: the same
  };
  // Rows with several faults fix the order: SAC before size, size before start pressure, start
  // pressure before surface pressure. The waypoint command accepts an empty tank, also one written
  // as -0.0, and has its own texts for negative values.
  const Case cases[] = {
      {tank(12, 200), negative_sac, sac},
      {tank(-12, -200), negative_sac, sac},
      {tank(-12, -200), no_pressure, size, below_empty},
      {tank(12, -200), no_pressure, start, below_zero_bar},
      {tank(12, 200), no_pressure, surface},
      {tank(12, 200), tiny_pressure, volume},
      {tank(12, 200), huge_sac, volume},
      {tank(-0.0, -0.0), altitude, size, computes},
      {tank(0, 200), kSea, size, computes},
      {tank(12, 0), kSea, start, computes},
  };
  const Segments segments{{0, 30, 25}};
  for (const Case& c : cases) {
    // A success maps to the same default-constructed text as `computes`, so one comparison covers
    // both outcomes.
    const auto message = [](const auto& result) { return result ? std::string() : result.error(); };
    const std::string label = c.message.empty() ? "computes" : c.message;
    EXPECT_EQ(message(consumption_calculate(segments, c.supply, c.config)), c.message) << label;
    EXPECT_EQ(message(consumption_max_time(segments, c.supply, c.config, 0.2)), c.message) << label;
    EXPECT_EQ(message(consumption_turn_pressure(segments, c.supply, c.config, 0.2)), c.message) << label;
    EXPECT_EQ(message(consumption_waypoint_gas(segments, c.supply, c.config, 0.2)),
              c.waypoint_message.value_or(c.message))
        << label;
  }
  // 1e-300 bar overflows only over a long, deep segment; the rate of each minute stays finite.
  BreathingConfig near_vacuum = kSea;
  near_vacuum.surface_pressure_bar = 1e-300;
  const Segments long_deep{{0, 1000, 100000}};
  // About 2.01e303 L/min for 100000 min is about 2.01e308 L, past the largest double, about
  // 1.80e308.
  EXPECT_EQ(consumption_calculate(long_deep, tank(12, 200), near_vacuum).error(), volume);
  EXPECT_EQ(consumption_waypoint_gas(long_deep, tank(12, 200), near_vacuum, 0.2).error(), volume);
  // Succeeds because only the rate has to be finite: the budget of 0.8 × 2400 = 1920 L is gone
  // almost at once, and the total is not needed.
  EXPECT_TRUE(consumption_max_time(long_deep, tank(12, 200), near_vacuum, 0.2).has_value());

  // -0 is written as 0.
  const auto zero = consumption_turn_pressure({}, tank(12, 200), kSea, -0.0);
  EXPECT_EQ(core::write_json(turn_pressure_result_json(*zero)),
            R"({"gasToSwitchBar":0.0,"limitedBy":"plan","outboundAllowanceBar":100.0,"reserveBar":0.0,)"
            R"("turnPressureBar":200.0})");
}

}  // namespace
}  // namespace benthorix::engine::gas
