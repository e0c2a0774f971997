/*
 * Drives the plan validator with small edits to a known good plan and compares the exact refusal
 * text, so a changed wording, number format or limit shows up as a failed row. Three tables hold a
 * name, an edit and the expected message. The table tests build a fresh plan for each row, apply
 * the edit and call validate_plan_input. Rows with two faults also pin the order of the checks,
 * because one problem is returned per call. The remaining tests cover the altitude limit, the gas
 * switch request, the frontier search limits and the descent time.
 */
#include "engine/plan/plan_validation.hpp"

#include "engine/plan/entry_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "engine/core/water.hpp"

namespace benthorix::engine::plan {
namespace {

using input::DecoAlgorithm;
using input::DiveLevel;
using input::GasUseType;
using input::LevelTimeMode;
using input::PlanInput;
using input::PlannedGas;
using input::PrecedingDive;
using testing::descent_leg;
using testing::earlier_dive;
using testing::make_gas;
using testing::valid_plan;

// NaN compares false with every number, so a check written as "value below limit" would let it
// through. The rows that use it make sure such input is refused and worded as "not a number".
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity is reported with the same "not a number" wording as NaN where a row expects that text,
// so the messages do not print an infinite value.
constexpr double kInf = std::numeric_limits<double>::infinity();

// One table row. The edit runs on a valid plan, so the expected text must come from what the edit
// changed; a row whose edit breaks two rules shows which rule is tested first.
struct Case {
  // Goes into the scoped trace, which is how a failure inside the shared loop is tied to its row.
  const char* name;
  // Changes the plan in place. It starts from a plan that passes, so an edit needs to set just the
  // fields its rule reads.
  std::function<void(PlanInput&)> change;
  std::optional<std::string> message;  // nullopt: passes
};

// Rows run by MessageTable. Level and dive numbers in the texts count from 1, while the edits
// index from 0: levels[1] is "Level 2".
const Case kCases[] = {
    {"valid plan passes", [](PlanInput&) {}, std::nullopt},
    {"NaN altitude", [](PlanInput& p) { p.config.altitude_m = kNaN; },
     "Site altitude is not a number. Enter the altitude (0 m at sea level) and plan again."},
    {"infinite altitude", [](PlanInput& p) { p.config.altitude_m = -kInf; },
     "Site altitude is not a number. Enter the altitude (0 m at sea level) and plan again."},
    {"negative altitude passes", [](PlanInput& p) { p.config.altitude_m = -200.0; }, std::nullopt},
    {"Thalmann skips gradient factors",
     [](PlanInput& p) {
       // Both factors are out of range here, 0 % and 500 %, and the plan still passes, because the
       // gradient factor rules do not apply to this algorithm.
       p.config.algorithm = DecoAlgorithm::Thalmann;
       p.config.gf_low = 0.0;
       p.config.gf_high = 5.0;
     },
     std::nullopt},
    {"GF low above range", [](PlanInput& p) { p.config.gf_low = 1.5; },
     "GF low must be between 1 and 100 %. It is 150.0 %. Set it in range and plan again."},
    {"GF low below range", [](PlanInput& p) { p.config.gf_low = 0.004; },
     "GF low must be between 1 and 100 %. It is 0.4 %. Set it in range and plan again."},
    {"GF high NaN", [](PlanInput& p) { p.config.gf_high = kNaN; },
     "GF high must be between 1 and 100 %. It is not a number. Set it in range and plan again."},
    {"GF low at its lower end passes",
     [](PlanInput& p) {
       // Both ends of the range are inclusive: 0.01 is 1 % and 1.0 is 100 %.
       p.config.gf_low = 0.01;
       p.config.gf_high = 1.0;
     },
     std::nullopt},
    {"equal gradient factors pass",
     [](PlanInput& p) {
       // The order rule is "high at least low", so equal factors are accepted. A strict comparison
       // would refuse this row.
       p.config.gf_low = 0.5;
       p.config.gf_high = 0.5;
     },
     std::nullopt},
    {"GF order",
     [](PlanInput& p) {
       // Both values lie within 1 to 100 %, so the range checks pass and the order rule is what
       // refuses the plan: 30 % is less than 50 %.
       p.config.gf_low = 0.5;
       p.config.gf_high = 0.3;
     },
     "GF high (30 %) must be at least GF low (50 %). Raise GF high or lower GF low."},
    {"GF order lifted for a manual solver",
     [](PlanInput& p) {
       // Same reversed pair as the row above. It passes because the solver algorithm and the
       // manual flag are both set; the next two rows drop one of them at a time and are refused.
       p.config.gf_low = 0.5;
       p.config.gf_high = 0.3;
       p.config.algorithm = DecoAlgorithm::ThalmannGfSolver;
       p.config.gf_solver_manual = true;
     },
     std::nullopt},
    {"GF order kept for an automatic solver",
     [](PlanInput& p) {
       p.config.gf_low = 0.5;
       p.config.gf_high = 0.3;
       // The solver is chosen but the manual flag is left as valid_plan has it, so the order rule
       // still holds.
       p.config.algorithm = DecoAlgorithm::ThalmannGfSolver;
     },
     "GF high (30 %) must be at least GF low (50 %). Raise GF high or lower GF low."},
    {"GF order kept when manual is set for Bühlmann",
     [](PlanInput& p) {
       p.config.gf_low = 0.5;
       p.config.gf_high = 0.3;
       // The manual flag has no effect without the solver algorithm, so a leftover flag cannot
       // switch off the order rule.
       p.config.gf_solver_manual = true;
     },
     "GF high (30 %) must be at least GF low (50 %). Raise GF high or lower GF low."},
    {"level 2 at the surface", [](PlanInput& p) { p.levels[1].depth_m = 0.0; },
     "Level 2 depth must be more than 0 m and at most 300 m. It is 0.0 m."},
    {"level at 300 m passes", [](PlanInput& p) { p.levels[1].depth_m = 300.0; }, std::nullopt},
    {"level just beyond 300 m", [](PlanInput& p) { p.levels[1].depth_m = 300.4; },
     "Level 2 depth must be more than 0 m and at most 300 m. It is 300.4 m."},
    {"level depth NaN", [](PlanInput& p) { p.levels[0].depth_m = kNaN; },
     "Level 1 depth must be more than 0 m and at most 300 m. It is not a number."},
    {"noDeco level depth is checked too",
     [](PlanInput& p) { p.levels[1] = testing::no_deco_level(-5.0); },
     "Level 2 depth must be more than 0 m and at most 300 m. It is -5.0 m."},
    {"negative level time", [](PlanInput& p) { p.levels[0].bottom_time_min = -1.0; },
     "Level 1 time must be zero or more minutes. Set a time and plan again."},
    {"negative zero level time passes", [](PlanInput& p) { p.levels[0].bottom_time_min = -0.0; }, std::nullopt},
    {"NaN level time", [](PlanInput& p) { p.levels[1].bottom_time_min = kNaN; },
     "Level 2 time must be zero or more minutes. Set a time and plan again."},
    {"noDeco level time is not tested",
     [](PlanInput& p) {
       // A level that runs to the no-decompression limit does not use its entered minutes, so even
       // -1 is accepted. Its depth is still checked, as an earlier row shows.
       p.levels[0].time_mode = LevelTimeMode::NoDeco;
       p.levels[0].bottom_time_min = -1.0;
     },
     std::nullopt},
    {"level depth comes before its time",
     [](PlanInput& p) {
       // Two faults on one level. The depth text is expected, which fixes depth before time within
       // a level.
       p.levels[0].depth_m = 400.0;
       p.levels[0].bottom_time_min = -1.0;
     },
     "Level 1 depth must be more than 0 m and at most 300 m. It is 400.0 m."},
    {"closed circuit without diluent",
     [](PlanInput& p) {
       p.config.ccr_mode = true;
       // The list holds a bottom gas and the loop's oxygen. Neither counts as a diluent, so
       // breathable gas alone does not satisfy the rule.
       p.gases = {make_gas(21.0, GasUseType::BottomGas),
                  make_gas(100.0, GasUseType::CcrOxygen)};
     },
     "A closed-circuit plan needs a diluent. Add one before planning."},
    {"closed circuit with a diluent bailout passes",
     [](PlanInput& p) {
       p.config.ccr_mode = true;
       // The setpoint is needed for the row to pass, since a scheduled loop with an empty setpoint
       // list is refused by another rule.
       p.config.ccr_setpoints = {{.ppo2_bar = 1.3, .switch_at = input::SetpointSwitch::at_depth(0.0)}};
       p.gases = {make_gas(21.0, GasUseType::BottomGas),
                  make_gas(100.0, GasUseType::CcrOxygen),
                  make_gas(21.0, GasUseType::DiluentBailout)};
     },
     std::nullopt},
    {"altitude is reported before a bad level",
     [](PlanInput& p) {
       // Both the altitude and the first level are bad. The altitude text is expected, so site
       // settings are checked ahead of levels.
       p.config.altitude_m = kNaN;
       p.levels[0].depth_m = 0.0;
     },
     "Site altitude is not a number. Enter the altitude (0 m at sea level) and plan again."},
    {"preceding dive depths are validated after the planned dive",
     [](PlanInput& p) {
       p.start_offset_min = 300.0;
       p.preceding_dives = {earlier_dive(0.0)};
       // Levels 1 and 2 of the earlier dive both get a bad depth, -10 m and NaN. The first in list
       // order is the one reported, with the dive number put before the level number.
       p.preceding_dives[0].levels[0].depth_m = -10.0;
       p.preceding_dives[0].levels.push_back(testing::minutes_level(kNaN, 5.0));
     },
     "Dive 1, level 1 depth must be more than 0 m and at most 300 m. It is -10.0 m."},

    // Refusals that keep planning bounded, after the checks above.
    {"zero minimum stop time", [](PlanInput& p) { p.config.min_stop_time_min = 0.0; },
     "Minimum stop time must be more than 0 min. It is 0.0 min. Set it and plan again."},
    {"negative minimum stop time", [](PlanInput& p) { p.config.min_stop_time_min = -0.5; },
     "Minimum stop time must be more than 0 min. It is -0.5 min. Set it and plan again."},
    {"NaN minimum stop time", [](PlanInput& p) { p.config.min_stop_time_min = kNaN; },
     "Minimum stop time must be more than 0 min. It is not a number. Set it and plan again."},
    {"small positive minimum stop time passes", [](PlanInput& p) { p.config.min_stop_time_min = 0.1; }, std::nullopt},
    {"level time beyond the bound", [](PlanInput& p) { p.levels[1].bottom_time_min = 100000.5; },
     "Level 2 time must be at most 100000 minutes. It is 100000.5 min. Shorten it and plan again."},
    {"infinite level time is not a number", [](PlanInput& p) { p.levels[1].bottom_time_min = kInf; },
     "Level 2 time must be zero or more minutes. Set a time and plan again."},
    {"level time at the bound passes the level check but not the total",
     [](PlanInput& p) { p.levels[1].bottom_time_min = 100000.0; },
     "The planned time of the dive (levels, descent, air break and safety stop) must be at most 100000 min. It is "
     "100021.5 min. Shorten the levels and plan again."},
    {"a lone level within the total passes",
     [](PlanInput& p) { p.levels = {testing::minutes_level(20.0, 99999.0)}; }, std::nullopt},
    {"descent too slow",
     [](PlanInput& p) { p.config.descent_segments = {descent_leg(std::nullopt, 0.0001)}; },
     "The descent to 30.0 m takes 300000.0 min, more than 100000 min. Raise the descent rate and plan again."},
    {"a slow shallow leg within the bound passes",
     [](PlanInput& p) {
       // The first leg takes 3 m / 0.001 m/min = 3000 min and the remaining 27 m at 20 m/min take
       // 1.35 min. The sum is far below 100000 min, so a slow rate is refused for the time it
       // causes and not for being slow.
       p.config.descent_segments = {descent_leg(3.0, 0.001),
                                    descent_leg(std::nullopt, 20.0)};
     },
     std::nullopt},
    {"unusable rates count as 20 m/min",
     [](PlanInput& p) {
       // A negative or NaN rate is replaced by 20 m/min, which makes the 30 m descent 1.5 min.
       // Used as entered, either rate would give a meaningless time.
       p.config.descent_segments = {descent_leg(std::nullopt, -1.0),
                                    descent_leg(std::nullopt, kNaN)};
     },
     std::nullopt},
    {"NaN start offset", [](PlanInput& p) { p.start_offset_min = kNaN; },
     "The dive's start time is not a number. Enter the start time in minutes and plan again."},
    {"NaN start offset of a preceding dive",
     [](PlanInput& p) {
       // The first dive starts at 0 and is fine; the second has an infinite start. The text must
       // therefore name dive 2, which shows that the loop goes past the first dive and counts from
       // 1.
       p.preceding_dives = {earlier_dive(0.0), earlier_dive(kInf)};
     },
     "Dive 2 start time is not a number. Enter its start time in minutes and plan again."},
    {"preceding dive minimum stop time",
     [](PlanInput& p) {
       p.preceding_dives = {earlier_dive(0.0)};
       // An earlier dive has an optional configuration of its own. It is filled from the planned
       // dive's valid one first, so the next line's zero stop time is the single fault and the
       // planned dive itself still passes.
       p.preceding_dives[0].config = p.config;
       p.preceding_dives[0].config->min_stop_time_min = 0.0;
     },
     "Dive 1: minimum stop time must be more than 0 min. It is 0.0 min. Set it and plan again."},
    {"preceding level time not finite",
     [](PlanInput& p) {
       p.preceding_dives = {earlier_dive(0.0)};
       // earlier_dive supplies one level, so the pushed one is level 2. Its depth of 10 m is
       // valid, which leaves the NaN time as the fault.
       p.preceding_dives[0].levels.push_back(testing::minutes_level(10.0, kNaN));
     },
     "Dive 1, level 2 time must be a number of minutes up to 100000. It is not a number. Set a time and plan again."},
    {"preceding level time beyond the bound",
     [](PlanInput& p) {
       p.preceding_dives = {earlier_dive(0.0)};
       // 200000 min is twice the limit for a level. Earlier dives get their own wording here,
       // which prints the entered time.
       p.preceding_dives[0].levels[0].bottom_time_min = 2e5;
     },
     "Dive 1, level 1 time must be a number of minutes up to 100000. It is 200000.0 min. Set a time and plan "
     "again."},
    {"preceding descent too long",
     [](PlanInput& p) {
       p.preceding_dives = {earlier_dive(0.0)};
       // At 20 m/min this depth takes 1e300 / 20 = 5e298 min, so the descent limit refuses it
       // before the 300 m limit is reached. A depth of 1e6 m takes 50000 min, passes the descent
       // limit and gets the depth text instead, as a row in kBoundCases shows.
       p.preceding_dives[0].levels[0].depth_m = 1e300;
     },
     "Dive 1: the descent to 1e300 m takes 5e298 min, more than 100000 min. Raise the descent rate and plan again."},
    {"preceding descent with the dive's own slow rate",
     [](PlanInput& p) {
       p.preceding_dives = {earlier_dive(0.0)};
       p.preceding_dives[0].config = p.config;
       // The dive's own rate is used, not the planned dive's: 25 m / 0.0001 m/min = 250000 min.
       // The planned dive keeps its normal rate and passes.
       p.preceding_dives[0].config->descent_segments = {descent_leg(std::nullopt, 1e-4)};
     },
     "Dive 1: the descent to 25.0 m takes 250000.0 min, more than 100000 min. Raise the descent rate and plan "
     "again."},
    {"40 preceding dives without noDeco levels",
     [](PlanInput& p) {
       for (int i = 0; i < 40; ++i) p.preceding_dives.push_back(earlier_dive(i * 300.0));
       // The open-ended level belongs to the planned dive, not to an earlier one, so the general
       // limit on earlier dives is reported and not the text about no-decompression levels.
       p.levels[0].time_mode = LevelTimeMode::NoDeco;
     },
     "The plan has 40 earlier dives; a plan takes at most 32. Remove the oldest and plan again."},
    {"32 preceding dives with noDeco levels pass",
     [](PlanInput& p) {
       // 32 is the inclusive limit, with or without a no-decompression level among the earlier
       // dives.
       for (int i = 0; i < 32; ++i) p.preceding_dives.push_back(earlier_dive(i * 300.0));
       p.preceding_dives[0].levels[0].time_mode = LevelTimeMode::NoDeco;
     },
     std::nullopt},
    {"33 preceding dives with a noDeco level",
     [](PlanInput& p) {
       for (int i = 0; i < 33; ++i) p.preceding_dives.push_back(earlier_dive(i * 300.0));
       // The marked level sits at index 20, so the search for one has to look beyond the first
       // dive. The specific text wins over the general "33 earlier dives" text, which the same
       // count gives when no level is marked.
       p.preceding_dives[20].levels[0].time_mode = LevelTimeMode::NoDeco;
     },
     "A level set to \"until the no-decompression limit\" in an earlier dive can be planned with at most 32 earlier "
     "dives; this plan has 33. Remove the oldest dives, or give their levels a time in minutes, and plan again."},
};

// Builds a break configuration from the three fields the rows vary. The other fields keep their
// defaults, so a row can fail on the interval or the duration alone.
input::AirBreakConfig air_breaks(bool enabled, double interval_min, double duration_min) {
  input::AirBreakConfig breaks;
  breaks.enabled = enabled;
  breaks.deco_interval_min = interval_min;
  breaks.break_duration_min = duration_min;
  return breaks;
}

// Bounds that keep a plan physical and its work finite, checked after everything above.
const Case kBoundCases[] = {
    {"altitude at the lowest end passes", [](PlanInput& p) { p.config.altitude_m = -500.0; }, std::nullopt},
    {"altitude at the highest end passes", [](PlanInput& p) { p.config.altitude_m = 9724.0; }, std::nullopt},
    {"altitude far below sea level", [](PlanInput& p) { p.config.altitude_m = -1e6; },
     "Site altitude must be between -500 m and 9724 m. It is -1000000.0 m. Set it in range and plan again."},
    {"altitude where the surface pressure is below the model floor",
     [](PlanInput& p) { p.config.altitude_m = 9725.0; },
     "Site altitude must be between -500 m and 9724 m. It is 9725.0 m. Set it in range and plan again."},
    {"1000 levels pass",
     [](PlanInput& p) { p.levels.assign(1000, testing::minutes_level(10.0, 1.0)); }, std::nullopt},
    {"1001 levels",
     [](PlanInput& p) { p.levels.assign(1001, testing::minutes_level(10.0, 1.0)); },
     "The dive has 1001 levels; a dive takes at most 1000. Remove some and plan again."},
    {"101 gases",
     [](PlanInput& p) { p.gases.assign(101, make_gas(21.0, GasUseType::BottomGas)); },
     "The dive has 101 gases; a dive takes at most 100. Remove some and plan again."},
    {"33 preceding dives",
     [](PlanInput& p) {
       // One more than the 32 allowed, with no open-ended level set in any of them, so the general
       // count message applies.
       for (int i = 0; i < 33; ++i) p.preceding_dives.push_back(earlier_dive(i * 300.0));
     },
     "The plan has 33 earlier dives; a plan takes at most 32. Remove the oldest and plan again."},
    {"oxygen above 100 %", [](PlanInput& p) { p.gases.push_back(make_gas(150.0, GasUseType::DecoGas)); },
     "Gas 2 oxygen must be between 0 and 100 %. It is 150.0 %. Set it and plan again."},
    {"negative oxygen", [](PlanInput& p) { p.gases[0].o2_percent = -1.0; },
     "Gas 1 oxygen must be between 0 and 100 %. It is -1.0 %. Set it and plan again."},
    {"negative helium", [](PlanInput& p) { p.gases[0].he_percent = -300.0; },
     "Gas 1 helium must be between 0 and 100 %. It is -300.0 %. Set it and plan again."},
    {"NaN helium", [](PlanInput& p) { p.gases[0].he_percent = kNaN; },
     "Gas 1 helium must be between 0 and 100 %. It is not a number. Set it and plan again."},
    {"oxygen and helium over 100 %", [](PlanInput& p) { p.gases[0].he_percent = 80.0; },
     "Gas 1 oxygen and helium must add up to at most 100 %. They add up to 101.0 %. Lower one and plan again."},
    {"pure helium with no oxygen passes the gas rules",
     [](PlanInput& p) { p.gases.push_back(make_gas(0.0, GasUseType::TravelGas, 100.0)); }, std::nullopt},
    {"negative cylinder size", [](PlanInput& p) { p.gases[0].tank_size_l = -12.0; },
     "Gas 1 cylinder size must be more than 0 L. It is -12.0 L. Set it and plan again."},
    {"negative start pressure", [](PlanInput& p) { p.gases[0].working_pressure_bar = -232.0; },
     "Gas 1 start pressure must be more than 0 bar. It is -232.0 bar. Set it and plan again."},
    {"zero cylinder count", [](PlanInput& p) { p.gases[0].volume_multiplier = 0.0; },
     "Gas 1 cylinder count must be more than 0. It is 0.0. Set it and plan again."},
    {"negative working SAC", [](PlanInput& p) { p.config.working_sac_l_per_min = -20.0; },
     "Working SAC rate must be 0 L/min or more. It is -20.0 L/min. Set it and plan again."},
    {"zero decompression SAC passes", [](PlanInput& p) { p.config.deco_sac_l_per_min = 0.0; }, std::nullopt},
    {"infinite decompression SAC", [](PlanInput& p) { p.config.deco_sac_l_per_min = kInf; },
     "Decompression SAC rate must be 0 L/min or more. It is not a number. Set it and plan again."},
    {"negative metabolic oxygen rate", [](PlanInput& p) { p.config.ccr_metabolic_o2_l_per_min = -1.5; },
     "Metabolic oxygen rate must be 0 L/min or more. It is -1.5 L/min. Set it and plan again."},
    {"negative oxygen cylinder", [](PlanInput& p) { p.config.ccr_o2_cylinder_l = -3.0; },
     "The oxygen cylinder size must be more than 0 L. It is -3.0 L. Set it and plan again."},
    {"minimum stop time beyond the level-time cap", [](PlanInput& p) { p.config.min_stop_time_min = 1e308; },
     "Minimum stop time must be at most 100000 min. It is 1e308 min. Lower it and plan again."},
    {"air break interval below a minute",
     [](PlanInput& p) { p.config.air_breaks = air_breaks(true, 1e-9, 5.0); },
     "Air break interval must be at least 1 min. It is 1e-9 min. Set it and plan again."},
    {"air break duration beyond the cap",
     [](PlanInput& p) { p.config.air_breaks = air_breaks(true, 20.0, 1e308); },
     "Air break duration must be between 1 and 100000 min. It is 1e308 min. Set it and plan again."},
    {"tiny breaks that are off pass",
     [](PlanInput& p) { p.config.air_breaks = air_breaks(false, 1e-9, 1e-9); },
     std::nullopt},
    {"non-positive breaks keep their warning",
     [](PlanInput& p) { p.config.air_breaks = air_breaks(true, 0.0, -5.0); },
     std::nullopt},
    {"tiny ascent rate", [](PlanInput& p) { p.config.ascent_rates.between_stops = 1e-300; },
     "Ascent rate between stops must be at least 0.1 m/min. It is 1e-300 m/min. Raise it and plan again."},
    {"ascent rate to the surface below 0.1",
     [](PlanInput& p) { p.config.ascent_rates.last_stop_to_surface = 0.05; },
     "Ascent rate to the surface must be at least 0.1 m/min. It is 0.05 m/min. Raise it and plan again."},
    {"ascent rate at 0.1 passes", [](PlanInput& p) { p.config.ascent_rates.max_depth_to_first_stop = 0.1; },
     std::nullopt},
    {"zero ascent rate stays replaced", [](PlanInput& p) { p.config.ascent_rates.max_depth_to_first_stop = 0.0; },
     std::nullopt},
    {"safety stop beyond the cap",
     [](PlanInput& p) { p.config.safety_stop = input::SafetyStopConfig{.depth_m = 5.0, .duration_min = 1e308}; },
     "Safety stop duration must be at most 100000 min. It is 1e308 min. Shorten it and plan again."},
    {"levels together beyond the cap",
     [](PlanInput& p) { p.levels.assign(12, testing::minutes_level(10.0, 100000.0)); },
     "The planned time of the dive (levels, descent, air break and safety stop) must be at most 100000 min. It is "
     "1200000.5 min. Shorten the levels and plan again."},
    {"level, descent and safety stop just beyond the cap",
     [](PlanInput& p) {
       // The sum is 99996.5 min on the level, 20 m / 20 m/min = 1 min of descent and a 3 min
       // safety stop: 100000.5 min. The level alone is within its own limit, so this row proves
       // that descent and stop are counted too.
       p.levels = {testing::minutes_level(20.0, 99996.5)};
       p.config.safety_stop = input::SafetyStopConfig{.depth_m = 5.0, .duration_min = 3.0};
     },
     "The planned time of the dive (levels, descent, air break and safety stop) must be at most 100000 min. It is "
     "100000.5 min. Shorten the levels and plan again."},
    {"preceding dive level too deep",
     [](PlanInput& p) { p.preceding_dives = {earlier_dive(0.0)}; p.preceding_dives[0].levels[0].depth_m = 1e6; },
     "Dive 1, level 1 depth must be more than 0 m and at most 300 m. It is 1000000.0 m."},
    {"preceding dive level just too deep",
     [](PlanInput& p) { p.preceding_dives = {earlier_dive(0.0)}; p.preceding_dives[0].levels[0].depth_m = 301.0; },
     "Dive 1, level 1 depth must be more than 0 m and at most 300 m. It is 301.0 m."},
    {"preceding dive of negative time",
     [](PlanInput& p) {
       p.preceding_dives = {earlier_dive(0.0), earlier_dive(200.0)};
       // A finite negative time gets the same wording as on the planned dive, with the dive number
       // in front, whereas NaN on an earlier dive gets the longer text with the upper limit.
       p.preceding_dives[1].levels[0].bottom_time_min = -5000.0;
     },
     "Dive 2, level 1 time must be zero or more minutes. Set a time and plan again."},
    {"preceding dive gas", [](PlanInput& p) { p.preceding_dives = {earlier_dive(0.0)};
                                            // The helium is in range by itself, but the gas from
                                            // earlier_dive holds 32 % oxygen, and 32 + 70 = 102 %.
                                            p.preceding_dives[0].gases[0].he_percent = 70.0; },
     "Dive 1, gas 1 oxygen and helium must add up to at most 100 %. They add up to 102.0 %. Lower one and plan "
     "again."},
    {"preceding dive's own configuration",
     [](PlanInput& p) {
       p.preceding_dives = {earlier_dive(0.0)};
       // Copying the valid configuration first leaves the ascent rate as the one fault. For an
       // earlier dive the text gets a "Dive 1: " prefix and its first letter becomes lower case.
       p.preceding_dives[0].config = p.config;
       p.preceding_dives[0].config->ascent_rates.max_depth_to_first_stop = 1e-3;
     },
     "Dive 1: ascent rate to the first stop must be at least 0.1 m/min. It is 0.001 m/min. Raise it and plan again."},
    {"preceding dive levels together beyond the cap",
     [](PlanInput& p) {
       p.preceding_dives = {earlier_dive(0.0)};
       // Each level is within the limit for a level, but together they take 2 × 60000 min plus 10
       // m / 20 m/min = 0.5 min of descent, so the total for the dive refuses them.
       p.preceding_dives[0].levels.assign(2, testing::minutes_level(10.0, 60000.0));
     },
     "Dive 1: the planned time of the dive (levels, descent, air break and safety stop) must be at most 100000 min. "
     "It is 120000.5 min. Shorten the levels and plan again."},
    {"a planned-dive problem comes before an earlier dive's",
     [](PlanInput& p) {
       p.preceding_dives = {earlier_dive(0.0)};
       // Both dives are broken. The planned dive's gas is reported, although gases come after
       // levels within a dive: the planned dive is gone through before any earlier dive's depths.
       p.preceding_dives[0].levels[0].depth_m = -1.0;
       p.gases[0].o2_percent = 101.0;
     },
     "Gas 1 oxygen must be between 0 and 100 %. It is 101.0 %. Set it and plan again."},
};

// Runs a table row by row, each on its own plan, so edits cannot carry over. For a refusal it
// compares the kind and the full text and requires that no depth is attached. The span lets tables
// of different lengths share this code.
void expect_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlanInput plan = valid_plan();
    c.change(plan);
    const auto problem = validate_plan_input(plan);
    if (!c.message) {
      // The text after the arrows is evaluated only when the expectation fails, that is, when a
      // problem exists, so the dereference does not touch an empty optional.
      EXPECT_FALSE(problem.has_value()) << problem->detail;
      continue;
    }
    // Must be an ASSERT: the lines below dereference the result. When it fails it returns from
    // this function, so the later rows of the same table do not run.
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->reason, UnresolvableKind::InvalidRequest);
    EXPECT_EQ(problem->detail, *c.message);
    EXPECT_FALSE(problem->depth_m.has_value());
  }
}

TEST(ValidatePlanInput, BoundsTable) { expect_cases(kBoundCases); }

// A closed-circuit plan on the setpoint schedule: 1.3 bar from the surface, the diluent and oxygen.
void make_loop(PlanInput& p) {
  p.config.ccr_mode = true;
  // One setpoint that applies from 0 m. Rows that need another schedule must change it after
  // calling this function, because the assignment replaces whatever was there.
  p.config.ccr_setpoints = {input::CcrSetpoint{.ppo2_bar = 1.3, .switch_at = input::SetpointSwitch::at_depth(0.0)}};
  // Replaces the whole gas list. The order matters to callers: gases[1] is the loop's oxygen, and
  // the row that lowers its oxygen content relies on that index.
  p.gases = {make_gas(21.0, GasUseType::CcrDiluent), make_gas(100.0, GasUseType::CcrOxygen)};
}

// Rows for input that is a number but makes no sense for a dive, mostly built on make_loop.
// Several texts repeat the entered value with its digits kept, such as 300.0001 m or 100.1 %, so
// that a value just past a limit is not rounded to the limit.
const Case kNonsenseCases[] = {
    {"a loop on its schedule passes", make_loop, std::nullopt},
    {"no levels", [](PlanInput& p) { p.levels.clear(); }, "The dive has no levels. Add a level and plan again."},
    {"a loop without setpoints",
     [](PlanInput& p) {
       make_loop(p);
       // Clearing has to follow make_loop, which would otherwise fill the schedule again.
       p.config.ccr_setpoints.clear();
     },
     "A closed-circuit plan needs its setpoints. Add at least one and plan again."},
    {"a manual loop needs no schedule",
     [](PlanInput& p) {
       make_loop(p);
       p.config.ccr_setpoints.clear();
       // In manual mode the target is held in the mode itself, so an empty schedule is accepted.
       // The row before it has the same empty schedule without this mode and is refused.
       p.config.loop_mode.value = input::LoopMode::Manual{.target_ppo2_bar = 1.2, .inert_fallback = std::nullopt};
     },
     std::nullopt},
    {"a setpoint above the envelope",
     [](PlanInput& p) {
       make_loop(p);
       // Pushed behind the valid 1.3 bar setpoint, so it is number 2 in the text. The row shows
       // that the whole schedule is checked and not just its first entry.
       p.config.ccr_setpoints.push_back({.ppo2_bar = 2.5, .switch_at = input::SetpointSwitch::at_depth(20.0)});
     },
     "Setpoint 2 must be more than 0 bar and at most 1.6 bar. It is 2.5 bar. Set it and plan again."},
    {"a setpoint of 10 bar",
     [](PlanInput& p) {
       make_loop(p);
       p.config.ccr_setpoints[0].ppo2_bar = 10.0;
     },
     "Setpoint 1 must be more than 0 bar and at most 1.6 bar. It is 10.0 bar. Set it and plan again."},
    {"a setpoint of 0",
     [](PlanInput& p) {
       make_loop(p);
       p.config.ccr_setpoints[0].ppo2_bar = 0.0;
     },
     "Setpoint 1 must be more than 0 bar and at most 1.6 bar. It is 0.0 bar. Set it and plan again."},
    {"a decompression setpoint above the envelope",
     [](PlanInput& p) {
       make_loop(p);
       // The decompression setpoint is a separate field from the schedule but obeys the same
       // range, above 0 and at most 1.6 bar.
       p.config.ccr_deco_setpoint_bar = 2.5;
     },
     "The decompression setpoint must be more than 0 bar and at most 1.6 bar. It is 2.5 bar. Set it and plan "
     "again."},
    {"an air break setpoint of 0",
     [](PlanInput& p) {
       make_loop(p);
       // Starts from default break settings, so the interval and duration are not what the row is
       // about; the zero setpoint set below is.
       p.config.air_breaks = input::AirBreakConfig{};
       p.config.air_breaks->enabled = true;
       p.config.air_breaks->break_setpoint_bar = 0.0;
     },
     "The air break setpoint must be more than 0 bar and at most 1.6 bar. It is 0.0 bar. Set it and plan again."},
    {"a setpoint at the envelope passes",
     [](PlanInput& p) {
       make_loop(p);
       // The upper end is inclusive: 1.6 bar passes, and 2.5 bar in the rows above does not.
       p.config.ccr_setpoints[0].ppo2_bar = 1.6;
     },
     std::nullopt},
    {"air as the loop's oxygen",
     [](PlanInput& p) {
       make_loop(p);
       // The loop's schedule asks for 1.3 bar from the surface. With 21 % oxygen and about 1 bar
       // of ambient pressure the gas gives 0.21 bar there, so the setpoint cannot be reached.
       p.gases[1].o2_percent = 21.0;
     },
     "Gas 2 is the loop's oxygen but holds 21.0 % oxygen: at 0.0 m it gives 0.21 bar, less than the highest "
     "setpoint of 1.3 bar. Fill it with oxygen and plan again."},
    {"80 % oxygen reaches 1.3 bar from 6 m",
     [](PlanInput& p) {
       make_loop(p);
       // Depth decides what the oxygen can deliver. At 6 m, near 1.6 bar ambient, 80 % gives about
       // 1.28 bar, above the 0.7 bar asked for; at 20 m, near 3 bar, it gives about 2.4 bar, above
       // 1.3 bar.
       p.config.ccr_setpoints = {{.ppo2_bar = 0.7, .switch_at = input::SetpointSwitch::at_depth(6.0)},
                                 {.ppo2_bar = 1.3, .switch_at = input::SetpointSwitch::at_depth(20.0)}};
       p.gases[1].o2_percent = 80.0;
     },
     std::nullopt},
    {"a preceding dive's own loop is checked",
     [](PlanInput& p) {
       p.preceding_dives = {earlier_dive(0.0)};
       // A scratch plan used to build the loop settings. Its configuration and gases are copied
       // into the earlier dive, while the planned dive stays as valid_plan made it, so the refusal
       // has to come from dive 1.
       PlanInput loop;
       make_loop(loop);
       loop.config.ccr_setpoints.clear();
       p.preceding_dives[0].config = loop.config;
       p.preceding_dives[0].gases = loop.gases;
       p.start_offset_min = 300.0;
     },
     "Dive 1: a closed-circuit plan needs its setpoints. Add at least one and plan again."},
    {"a cylinder of 1e6 bar",
     [](PlanInput& p) { p.gases[0].working_pressure_bar = 1e6; },
     "Gas 1 start pressure must be at most 400 bar: no diving cylinder is rated for a higher fill. It is "
     "1000000.0 bar. Set it and plan again."},
    {"a cylinder of 1e308 L",
     [](PlanInput& p) { p.gases[0].tank_size_l = 1e308; },
     "Gas 1 cylinder size must be at most 1000 L: no diving cylinder holds more water. It is 1e308 L. Set it and "
     "plan again."},
    {"a billion cylinders",
     [](PlanInput& p) { p.gases[0].volume_multiplier = 1e9; },
     "Gas 1 cylinder count must be at most 100: more cylinders of one gas than a dive team carries. It is "
     "1000000000.0. Set it and plan again."},
    {"an oxygen cylinder of 1e6 bar",
     [](PlanInput& p) { p.config.ccr_o2_start_pressure_bar = 1e6; },
     "The oxygen cylinder start pressure must be at most 400 bar: no diving cylinder is rated for a higher fill. "
     "It is 1000000.0 bar. Set it and plan again."},
    {"a series whose levels pass the cap together",
     [](PlanInput& p) {
       // Each dive stays under the limit alone. Together they take 60000 + 0.5 min of descent to
       // 10 m and 40000 + 1.25 min of descent to 25 m, which is 100001.75 min. The start offset of
       // 200000 min is not part of that sum.
       p.levels = {testing::minutes_level(10.0, 60000.0)};
       p.preceding_dives = {earlier_dive(0.0)};
       p.preceding_dives[0].levels[0].bottom_time_min = 40000.0;
       p.start_offset_min = 200000.0;
     },
     "The planned time of the series (the levels and descents of every dive) must be at most 100000 min. It is "
     "100001.75 min. Shorten the levels or plan fewer dives, and plan again."},
    {"a gradient factor just past 100 % names its exact percent",
     [](PlanInput& p) { p.config.gf_high = 1.001; },
     "GF high must be between 1 and 100 %. It is 100.1 %. Set it in range and plan again."},
    {"a negative gradient factor", [](PlanInput& p) { p.config.gf_low = -0.25; },
     "GF low must be between 1 and 100 %. It is -25.0 %. Set it in range and plan again."},
    {"a gradient factor in exponent form", [](PlanInput& p) { p.config.gf_low = 1e-7; },
     "GF low must be between 1 and 100 %. It is 1e-5 %. Set it in range and plan again."},
    {"a level just past the deepest names its exact depth",
     [](PlanInput& p) { p.levels[0].depth_m = 300.0001; },
     "Level 1 depth must be more than 0 m and at most 300 m. It is 300.0001 m."},
};

TEST(ValidatePlanInput, NonsenseIsRefusedWithWhatWasEntered) { expect_cases(kNonsenseCases); }

// Ties the altitude limit to the pressure model, so a change in either one without the other fails
// here. The limit is a whole metre: at 9724 m the surface pressure is still at least 0.3, and one
// metre higher it is below.
TEST(ValidatePlanInput, HighestAltitudeIsWhereTheSurfaceMeetsTheModelFloor) {
  EXPECT_EQ(max_altitude_m(), 9724.0);
  EXPECT_GE(core::surface_pressure_at_altitude(max_altitude_m()), 0.3);
  EXPECT_LT(core::surface_pressure_at_altitude(max_altitude_m() + 1.0), 0.3);
}

TEST(ValidatePlanInput, SwitchGasRequest) {
  // Arguments of a gas switch request and the expected text, where an empty message means that the
  // request is accepted.
  struct SwitchCase {
    double o2;
    double he;
    double depth;
    std::optional<std::string> message;
  };
  // The depth range includes 300 m and excludes negative depths. The row with 250 % oxygen and
  // -300 % helium expects the oxygen text, so oxygen is tested first; the last row repeats the
  // helium with valid oxygen to reach the second check.
  const SwitchCase cases[] = {
      {21.0, 35.0, 60.0, std::nullopt},
      {21.0, 35.0, 300.0, std::nullopt},
      {21.0, 35.0, -60.0, "The switch depth must be more than 0 m and at most 300 m. It is -60.0 m. Set it and try "
                          "again."},
      {21.0, 35.0, kNaN, "The switch depth must be more than 0 m and at most 300 m. It is not a number. Set it and "
                         "try again."},
      {250.0, -300.0, 30.0, "Switch-from gas oxygen must be between 0 and 100 %. It is 250.0 %. Set it and "
                            "plan again."},
      {21.0, -300.0, 30.0, "Switch-from gas helium must be between 0 and 100 %. It is -300.0 %. Set it and "
                           "plan again."},
  };
  // Compares two optionals, so a missing message and a wrong one both fail, and a pass needs no
  // separate branch.
  for (const auto& c : cases) EXPECT_EQ(switch_gas_request_problem(c.o2, c.he, c.depth), c.message) << c.o2 << " " << c.depth;
}

// Does for kCases what expect_cases does for the other two tables. Here the ASSERT ends the test
// itself at the first row that should have been refused but was not.
TEST(ValidatePlanInput, MessageTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PlanInput plan = valid_plan();
    c.change(plan);
    const auto problem = validate_plan_input(plan);
    if (!c.message) {
      EXPECT_FALSE(problem.has_value()) << problem->detail;
      continue;
    }
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->reason, UnresolvableKind::InvalidRequest);
    EXPECT_EQ(problem->detail, *c.message);
    EXPECT_FALSE(problem->depth_m.has_value());
  }
}

TEST(ValidatePlanInput, FrontierSearchSettingsAreBounded) {
  // Hides the outer Case within this test. The edit takes the frontier settings alone, because the
  // same row is applied both to the planned dive and to an earlier one.
  struct Case {
    const char* name;
    std::function<void(input::FrontierConfig&)> change;
    std::optional<std::string> message;  // of the planned dive; nullopt: passes
  };
  // Each limit is tried at its highest accepted value and one step above it, for example 16 and 17
  // lambda values, so an off-by-one in either direction is caught. The last test section picks a
  // row from this table by index.
  const Case cases[] = {
      {"defaults pass", [](input::FrontierConfig&) {}, std::nullopt},
      {"16 lambda values pass", [](input::FrontierConfig& f) { f.lambda_values.assign(16, 1.0); }, std::nullopt},
      {"17 lambda values", [](input::FrontierConfig& f) { f.lambda_values.assign(17, 1.0); },
       "The frontier search takes at most 16 lambda values. It has 17. Remove some and plan again."},
      {"1000 labels per depth pass", [](input::FrontierConfig& f) { f.max_labels_per_depth = 1000; }, std::nullopt},
      {"1001 labels per depth", [](input::FrontierConfig& f) { f.max_labels_per_depth = 1001; },
       "The frontier search keeps at most 1000 labels per depth. It is set to 1001. Lower it and plan again."},
      {"10000 ms pass", [](input::FrontierConfig& f) { f.max_runtime_ms = 10000; }, std::nullopt},
      {"10001 ms", [](input::FrontierConfig& f) { f.max_runtime_ms = 10001; },
       "The frontier search time budget must be at most 10000 ms. It is 10001 ms. Lower it and plan again."},
      {"86400 s pass", [](input::FrontierConfig& f) { f.max_dwell_per_stop_s = 86400; }, std::nullopt},
      {"86401 s", [](input::FrontierConfig& f) { f.max_dwell_per_stop_s = 86401; },
       "The frontier search dwell per stop must be at most 86400 s. It is 86401 s. Lower it and plan again."},
      {"the first limit broken is reported",
       [](input::FrontierConfig& f) {
         // The runtime is set first, yet the label limit is what gets reported. The order comes
         // from the validator and not from the order in which the fields are assigned.
         f.max_runtime_ms = 20000;
         f.max_labels_per_depth = 5000;
       },
       "The frontier search keeps at most 1000 labels per depth. It is set to 5000. Lower it and plan again."},
  };
  // Puts default frontier settings with the row's edit into the configuration. It replaces any
  // existing hybrid settings, so nothing from before remains next to the edit.
  const auto with_frontier = [](input::PlanConfig& config, const Case& c) {
    input::FrontierConfig frontier;
    c.change(frontier);
    config.hybrid_config = input::HybridPlanConfig{};
    config.hybrid_config->frontier_config = frontier;
  };
  // Turns the result into an optional text so that pass and refusal can be compared in one
  // expectation. The kind of problem is checked on the way.
  const auto message_of = [](const PlanInput& plan) -> std::optional<std::string> {
    const auto reason = validate_plan_input(plan);
    if (!reason) return std::nullopt;
    EXPECT_EQ(reason->reason, UnresolvableKind::InvalidRequest);
    return reason->detail;
  };
  // Both of these algorithms are held to the frontier limits, so the whole table is run for each.
  for (const DecoAlgorithm algorithm : {DecoAlgorithm::HybridFrontier, DecoAlgorithm::HybridMaxCeiling}) {
    for (const Case& c : cases) {
      PlanInput planned = valid_plan();
      planned.config.algorithm = algorithm;
      with_frontier(planned.config, c);
      EXPECT_EQ(message_of(planned), c.message) << c.name;

      // A preceding dive's own configuration carries its own frontier settings.
      PlanInput series = valid_plan();
      // Must be set before the configuration is copied to dive 1 below. The copy takes the
      // algorithm with it, and without a hybrid algorithm the dive's frontier settings would not
      // be checked.
      series.config.algorithm = algorithm;
      series.start_offset_min = 300.0;
      series.preceding_dives = {earlier_dive(0.0), earlier_dive(120.0)};
      // The copy is made first and edited on the next line, so the planned dive keeps its own
      // settings and a refusal can be traced to dive 1. The second earlier dive gets no
      // configuration here.
      series.preceding_dives[0].config = series.config;
      with_frontier(*series.preceding_dives[0].config, c);
      // The expected text is made from the planned dive's by dropping its first letter and adding
      // the prefix: "The frontier search…" becomes "Dive 1: the frontier search…". This works
      // because the messages in the table start with a capital T; a new row must do so as well.
      const std::optional<std::string> dive_message =
          c.message ? std::optional<std::string>("Dive 1: t" + c.message->substr(1)) : std::nullopt;
      EXPECT_EQ(message_of(series), dive_message) << c.name << " (dive 1)";
    }
  }
  // Other algorithms do not run the search and keep whatever settings they carry.
  for (const DecoAlgorithm algorithm : {DecoAlgorithm::Buhlmann, DecoAlgorithm::Thalmann}) {
    PlanInput plan = valid_plan();
    plan.config.algorithm = algorithm;
    // Index 2 is the row with 17 lambda values, which the hybrid algorithms refuse. A row inserted
    // above it would shift the index, possibly to one that passes anyway, and the test would then
    // prove nothing.
    with_frontier(plan.config, cases[2]);
    EXPECT_EQ(message_of(plan), std::nullopt);
  }
}

// Checks the descent time by itself, since the limits on descent and total time are built on it.
TEST(ValidatePlanInput, DescentTimeFollowsTheLegs) {
  struct DescentCase {
    // Legs in order from the surface. The first argument of descent_leg is the depth where the leg
    // ends, with nullopt for a leg that runs to the target; the second is the rate in m/min.
    std::vector<input::DescentSegment> segments;
    double depth_m;
    double time_min;
  };
  // Without legs, or with a rate of 0, 20 m/min applies: 40 m in 2 min. When the legs end early,
  // the last rate continues: 10 m at 10 m/min is 1 min and the other 30 m take 3 min. With a
  // second leg to 30 m at 5 m/min the sum is 1 + 4 + 2 = 7 min. A leg to 60 m is cut off at the 40
  // m target, giving 4 min, and a NaN depth gives 0.
  const DescentCase cases[] = {
      {{descent_leg(std::nullopt, 20.0)}, 40.0, 2.0},
      {{descent_leg(std::nullopt, 18.0)}, 40.0, 40.0 / 18.0},
      {{}, 40.0, 2.0},
      {{descent_leg(10.0, 10.0)}, 40.0, 1.0 + 3.0},
      {{descent_leg(10.0, 10.0),
        descent_leg(30.0, 5.0)},
       40.0,
       1.0 + 4.0 + 2.0},
      {{descent_leg(60.0, 10.0)}, 40.0, 4.0},
      {{descent_leg(std::nullopt, 10.0)}, kNaN, 0.0},
      {{descent_leg(std::nullopt, 0.0)}, 40.0, 2.0},
  };
  for (const auto& c : cases) {
    // A default configuration with just the legs replaced, so the result depends on the legs and
    // the depth of the row.
    input::PlanConfig config;
    config.descent_segments = c.segments;
    // Allows for the last few bits of rounding, which matters for a quotient such as 40 / 18 that
    // has no exact binary value.
    EXPECT_DOUBLE_EQ(descent_time_min(config, c.depth_m), c.time_min) << c.depth_m;
  }
}

}  // namespace
}  // namespace benthorix::engine::plan
