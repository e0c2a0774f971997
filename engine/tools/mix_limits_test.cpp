/*
 * Checks the depth limits of a mix and the diluent check by feeding worked inputs through the
 * public functions and comparing depths, statuses, warning codes and error sentences. Two builders
 * make salt-water inputs with no altitude or gas temperature, and the tests vary one or two values
 * from there. Numeric results are mostly compared for exact equality, so a change in rounding
 * direction or in a boundary comparison shows up at once. Rows that break several rules at a time
 * pin the order of the checks, because only the first broken rule is reported. The last tests
 * cover the JSON side: accepted input forms, reader messages and the exact output text.
 */
#include "engine/tools/mix_limits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/json_writer.hpp"
#include "engine/tools/mix_evaluation.hpp"

namespace benthorix::engine::tools {
namespace {

// The water type is salt, and altitude and gas temperature are left unset. The worked depths in
// the tests therefore rest on 1.01325 bar at the surface and 0.1005181625 bar per metre.
MixLimitsInput limits(double o2, double he, double max_ppo2, double max_end_m, double max_density_gl) {
  return MixLimitsInput{GasMix{o2, he}, max_ppo2, max_end_m, max_density_gl, WaterType::Salt, std::nullopt,
                        std::nullopt};
}

// The setpoint defaults to 1.3 bar because no figure depends on it; tests pass one only to reach
// the setpoint's own range check or to show that the output stays the same.
DiluentCheckInput diluent(double o2, double he, double depth_m, double setpoint_bar = 1.3) {
  return DiluentCheckInput{GasMix{o2, he}, depth_m, setpoint_bar, WaterType::Salt, std::nullopt, std::nullopt};
}

// Keeps the order and any repeats, so comparing the list also pins the sequence of the warnings
// and would catch the same warning given twice.
std::vector<std::string> codes(const std::vector<ToolWarning>& warnings) {
  std::vector<std::string> names;
  for (const auto& w : warnings) names.emplace_back(plan::warning_code_name(w.code));
  return names;
}

// The deepest usable depth is the smallest of the MOD, END and density depths. For 21 % oxygen at
// 1.4 bar, 1.4 / 0.21 = 6.667 bar; less 1.01325 and divided by 0.1005181625 this is 56.2 m, given
// as 56. With 35 % helium the END limit lies at 51.5 m and density at 46.5 m, so density sets the
// depth. For pure oxygen at 1.0 bar the surface pressure of 1.01325 bar is already too much, so
// there is no MOD and the usable depth is 0.
TEST(MixLimits, WorkedMixes) {
  struct Case {
    MixLimitsInput in;
    std::optional<double> mod_m;
    bool mod_above_surface;
    std::optional<double> end_limit_m;
    double density_limit_m;
    double max_depth_m;
    LimitingFactor limited_by;
  };
  const Case cases[] = {
      {limits(21.0, 35.0, 1.4, 30.0, 5.2), 56.0, false, 51.5, 46.5, 46.5, LimitingFactor::Density},
      {limits(32.0, 0.0, 1.4, 30.0, 5.2), 33.0, false, 30.0, 29.4, 29.4, LimitingFactor::Density},
      {limits(21.0, 0.0, 1.4, 30.0, 6.2), 56.0, false, 30.0, 37.8, 30.0, LimitingFactor::Narcosis},
      // E(0) is 0, so the search runs: 5.4 m is the deepest depth whose END still rounds to 0.
      {limits(21.0, 35.0, 1.4, 0.0, 5.2), 56.0, false, 5.4, 46.5, 5.4, LimitingFactor::Narcosis},
      {limits(100.0, 0.0, 1.0, 30.0, 5.2), std::nullopt, true, 30.0, 0.0, 0.0, LimitingFactor::Ppo2},
  };
  for (const auto& c : cases) {
    const auto r = mix_limits(c.in);
    // The assertion ends the test before the dereferences below. The streamed error() is evaluated
    // only when the assertion fails, which is the one case where an error exists.
    ASSERT_TRUE(r.has_value()) << c.in.gas.o2_percent << ": " << r.error();
    EXPECT_EQ(r->mod_m, c.mod_m) << c.in.gas.o2_percent;
    EXPECT_EQ(r->mod_above_surface, c.mod_above_surface) << c.in.gas.o2_percent;
    EXPECT_EQ(r->end_limit_m, c.end_limit_m) << c.in.gas.o2_percent;
    EXPECT_EQ(r->max_depth_m, c.max_depth_m) << c.in.gas.o2_percent;
    EXPECT_EQ(r->limited_by, c.limited_by) << c.in.gas.o2_percent;
    // The oxygen row has a maximum depth of 0, so its density column is not compared. The density
    // depth of that mix is 26.0 m, which ResultText pins.
    if (c.max_depth_m > 0.0) {
      EXPECT_EQ(r->density_limit_m, c.density_limit_m) << c.in.gas.o2_percent;
    }
  }
}

TEST(MixLimits, HighHeliumAndLeanMixes) {
  // 10/85: the END at 2000 m stays within 300 m, so there is no END limit.
  const auto helium = mix_limits(limits(10.0, 85.0, 1.4, 300.0, 20.0));
  ASSERT_TRUE(helium.has_value());
  EXPECT_FALSE(helium->end_limit_m.has_value());
  EXPECT_NE(helium->limited_by, LimitingFactor::Narcosis);
  // At 5.9 m the pressure is about 1.606 bar, so 10 % oxygen gives about 0.161 bar; at 5.8 m it
  // gives just under 0.160.
  EXPECT_EQ(helium->min_depth_m, 5.9);

  // 1 % oxygen at 3 bar: a MOD past 2000 m is no MOD.
  const auto lean = mix_limits(limits(1.0, 99.0, 3.0, 300.0, 20.0));
  ASSERT_TRUE(lean.has_value());
  EXPECT_FALSE(lean->mod_m.has_value());
  EXPECT_FALSE(lean->mod_above_surface);
  // 3.0 bar of a 1 % mix needs 300 bar, close to 3000 m. With no MOD to compare, ppO2 cannot be
  // the limiting factor, and the next two lines show that the density depth alone sets the result.
  EXPECT_EQ(lean->limited_by, LimitingFactor::Density);
  EXPECT_EQ(lean->max_depth_m, lean->density_limit_m);
}

TEST(MixLimits, TiesGoToPpo2ThenToNarcosis) {
  // Air at 1.4 bar has a MOD of 56 m; an END limit of 56 m reaches exactly as deep.
  const auto mod_tie = mix_limits(limits(21.0, 0.0, 1.4, 56.0, 20.0));
  ASSERT_TRUE(mod_tie.has_value());
  EXPECT_EQ(mod_tie->end_limit_m, 56.0);
  EXPECT_EQ(mod_tie->max_depth_m, 56.0);
  EXPECT_EQ(mod_tie->limited_by, LimitingFactor::Ppo2);
  // A tenth of a metre less END breaks the tie, so narcosis is now the shallower limit. The
  // density limit of 20 g/L keeps density out of the comparison.
  EXPECT_EQ(mix_limits(limits(21.0, 0.0, 1.4, 55.9, 20.0))->limited_by, LimitingFactor::Narcosis);

  // A density limit of air's own density at 30 m puts both depths at 30 m.
  const double density_at_30 =
      evaluate_mix_at_depth(AnalysisInput{GasMix{21.0, 0.0}, 30.0, 1.4, std::nullopt, std::nullopt, std::nullopt})
          .density_gl;
  // A maximum of 3.0 bar moves the MOD of air to about 132 m, so only the END and density depths
  // can tie.
  const auto end_tie = mix_limits(limits(21.0, 0.0, 3.0, 30.0, density_at_30));
  ASSERT_TRUE(end_tie.has_value());
  EXPECT_EQ(end_tie->end_limit_m, 30.0);
  EXPECT_EQ(end_tie->density_limit_m, 30.0);
  EXPECT_EQ(end_tie->limited_by, LimitingFactor::Narcosis);
  // Taking 0.01 g/L off the limit puts the density depth just above 30 m, so density wins without
  // a tie.
  EXPECT_EQ(mix_limits(limits(21.0, 0.0, 3.0, 30.0, density_at_30 - 0.01))->limited_by, LimitingFactor::Density);
}

// Rows with several bad values show which check comes first. The first row has bad oxygen, ppO2,
// END and density, and only oxygen is reported; the fourth repairs the gas and gets the ppO2
// sentence. Rows with a null message sit on a bound that is still allowed, such as 3.0 bar, 300 m
// or 20 g/L, next to a row just past it.
TEST(MixLimits, ChecksInOrder) {
  struct Case {
    MixLimitsInput in;
    const char* message;  // nullptr: passes
  };
  // Starts from a mix that passes, so a message can come only from the altitude or the
  // temperature. 7000 m with 90 °C breaks both and must report the altitude.
  auto at = [](double altitude_m, std::optional<double> temperature_c) {
    auto in = limits(21.0, 35.0, 1.4, 30.0, 5.2);
    in.altitude_m = altitude_m;
    in.gas_temperature_c = temperature_c;
    return in;
  };
  // 21/100 breaks both the helium range and the sum, and gets the helium sentence because 100 %
  // itself is outside that range. The last row passes each range check and fails on what it can
  // deliver: even at 2000 m, 0.05 % oxygen gives only about 0.10 bar.
  const Case cases[] = {
      {limits(0.0, 35.0, 0.0, -1.0, 0.0), "Oxygen must be more than 0 % and at most 100 %."},
      {limits(21.0, 100.0, 1.4, 30.0, 5.2), "Helium must be between 0 % and 100 %."},
      {limits(21.0, 80.0, 1.4, 30.0, 5.2), "Oxygen and helium together cannot exceed 100 %."},
      {limits(21.0, 35.0, 0.0, -1.0, 0.0), "Maximum ppO2 must be more than 0 and at most 3.0 bar."},
      {limits(21.0, 35.0, 3.0, 30.0, 5.2), nullptr},
      {limits(21.0, 35.0, 3.01, 30.0, 5.2), "Maximum ppO2 must be more than 0 and at most 3.0 bar."},
      {limits(21.0, 35.0, 1.4, 300.0, 5.2), nullptr},
      {limits(21.0, 35.0, 1.4, 300.5, 0.0), "Maximum END must be between 0 and 300 m."},
      {limits(21.0, 35.0, 1.4, -0.1, 5.2), "Maximum END must be between 0 and 300 m."},
      {limits(21.0, 35.0, 1.4, 30.0, 0.0), "Maximum density must be more than 0 and at most 20 g/L."},
      {limits(21.0, 35.0, 1.4, 30.0, 20.0), nullptr},
      {limits(21.0, 35.0, 1.4, 30.0, 20.5), "Maximum density must be more than 0 and at most 20 g/L."},
      {at(7000.0, 90.0), "Altitude must be a number between 0 and 6000 m."},
      {at(6000.0, 90.0), "Gas temperature must be a number between -5 and 50 °C."},
      {at(6000.0, 50.0), nullptr},
      {limits(0.05, 0.0, 1.4, 30.0, 5.2), "This mix never carries enough oxygen to breathe."},
  };
  // The index goes into the failure text because several rows share a message and could not be
  // told apart by it.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto r = mix_limits(cases[i].in);
    if (cases[i].message == nullptr) {
      EXPECT_TRUE(r.has_value()) << "case " << i << ": " << r.error();
    } else {
      ASSERT_FALSE(r.has_value()) << "case " << i;
      EXPECT_EQ(r.error(), cases[i].message) << "case " << i;
    }
  }
}

TEST(DiluentCheck, AirAt30Metres) {
  const auto r = diluent_check(diluent(21.0, 0.0, 30.0));
  ASSERT_TRUE(r.has_value()) << r.error();
  // 0.21 × (3.0155 + 1.01325) = 0.21 × 4.0288, about 0.846 bar. The first comparison pins the
  // formula and the second the readable figure.
  EXPECT_DOUBLE_EQ(r->flush_ppo2_bar, 0.21 * (30.0 * 0.1005181625 + 1.01325));
  EXPECT_NEAR(r->flush_ppo2_bar, 0.846, 5e-4);
  EXPECT_EQ(r->flush_status, LimitStatus::Ok);
  EXPECT_DOUBLE_EQ(r->surface_ppo2_bar, 0.2127825);
  EXPECT_FALSE(r->is_hypoxic_at_surface);
  EXPECT_EQ(r->min_breathable_depth_m, 0.0);
  EXPECT_EQ(r->flush_limit_depth_m, 65.0);
  const std::string text = core::write_json(diluent_check_json(*r));
  // The fragment pins the key order, the two constant limits written beside the results, and the
  // decimal point kept on whole numbers such as 65.0.
  EXPECT_NE(text.find(R"("flushLimitDepthM":65.0,"flushLimitBar":1.6,"loopAdvisoryBar":1.1,"endM":30.0,)"),
            std::string::npos)
      << text;
  // The setpoint is checked but changes nothing.
  EXPECT_EQ(core::write_json(diluent_check_json(*diluent_check(diluent(21.0, 0.0, 30.0, 3.0)))), text);
}

// A diluent without helium is warned about past 40 m, while the mix evaluation itself does so past
// 55 m. 45 m lies between the two, so the warning there can come only from the diluent rule. At 60
// m both rules apply.
TEST(DiluentCheck, HeliumFreeRuleOfADiluent) {
  const auto at45 = diluent_check(diluent(21.0, 0.0, 45.0));
  ASSERT_TRUE(at45.has_value());
  ASSERT_EQ(codes(at45->warnings), (std::vector<std::string>{"mixHeliumFreeTooDeep", "mixDensityAboveLimit",
                                                             "mixEadAboveAdvisory"}));
  EXPECT_EQ(at45->warnings[0].message, "No helium past 40 m as a diluent: add helium for this depth.");

  const auto at60 = diluent_check(diluent(21.0, 0.0, 60.0));
  ASSERT_TRUE(at60.has_value());
  // The maximum of 1.6 bar matters for the comparison: air at 60 m has about 1.48 bar, so no ppO2
  // warning joins the list, as it could with 1.4 bar.
  const auto kernel =
      evaluate_mix_at_depth(AnalysisInput{GasMix{21.0, 0.0}, 60.0, 1.6, WaterType::Salt, std::nullopt, std::nullopt});
  // Equal lists mean that the diluent's helium sentence takes the place of the open-circuit one at
  // the same position, instead of being added to it.
  ASSERT_EQ(codes(at60->warnings), codes(kernel.warnings));
  ASSERT_EQ(codes(at60->warnings),
            (std::vector<std::string>{"mixHeliumFreeTooDeep", "mixDensityAboveLimit", "mixEadAboveAdvisory"}));
  EXPECT_EQ(kernel.warnings[0].message, "No helium past 55 m on open circuit: add helium for this depth.");
  EXPECT_EQ(at60->warnings[0].message, "No helium past 40 m as a diluent: add helium for this depth.");
}

TEST(DiluentCheck, HypoxicDiluentAndChecks) {
  // At the surface 10 % oxygen gives about 0.101 bar. Depth 0 is valid input, so the result is a
  // warning and a flag, not an error.
  const auto lean = diluent_check(diluent(10.0, 50.0, 0.0));
  ASSERT_TRUE(lean.has_value());
  EXPECT_TRUE(lean->is_hypoxic_at_surface);
  EXPECT_EQ(lean->min_breathable_depth_m, 5.9);
  EXPECT_EQ(codes(lean->warnings), std::vector<std::string>{"mixHypoxic"});

  struct Case {
    DiluentCheckInput in;
    const char* message;
  };
  auto with_environment = [](double altitude_m, double temperature_c) {
    auto in = diluent(21.0, 0.0, 30.0);
    in.altitude_m = altitude_m;
    in.gas_temperature_c = temperature_c;
    return in;
  };
  // The first row breaks the mix, depth and setpoint rules and reports the mix; the second has a
  // valid mix and reports the depth. The setpoint is thus looked at only after both have passed,
  // and altitude again comes before temperature.
  const Case cases[] = {
      {diluent(21.0, 80.0, -1.0, 0.0), "Oxygen and helium together cannot exceed 100 %."},
      {diluent(21.0, 0.0, -1.0, 0.0), "Depth must be between 0 and 300 m."},
      {diluent(21.0, 0.0, 300.5), "Depth must be between 0 and 300 m."},
      {diluent(21.0, 0.0, 30.0, 0.0), "Setpoint must be more than 0 and at most 3.0 bar."},
      {diluent(21.0, 0.0, 30.0, 3.1), "Setpoint must be more than 0 and at most 3.0 bar."},
      {with_environment(-1.0, 90.0), "Altitude must be a number between 0 and 6000 m."},
      {with_environment(0.0, -6.0), "Gas temperature must be a number between -5 and 50 °C."},
      {diluent(0.05, 0.0, 30.0), "This mix never carries enough oxygen to breathe."},
  };
  for (const auto& c : cases) {
    const auto r = diluent_check(c.in);
    ASSERT_FALSE(r.has_value()) << c.message;
    EXPECT_EQ(r.error(), c.message);
  }
  // Both ends of the depth range belong to it.
  EXPECT_TRUE(diluent_check(diluent(21.0, 0.0, 0.0)).has_value());
  EXPECT_TRUE(diluent_check(diluent(21.0, 0.0, 300.0)).has_value());
}

// A flush of exactly 1.1 bar is still Ok and one of exactly 1.6 bar is still a Warning; the status
// rises only above each value. Testing that needs depths whose computed ppO2 equals the target to
// the last bit.
TEST(DiluentCheck, FlushRatingLevels) {
  // Oxygen as the diluent, at the depths where its flush is exactly 1.1 and 1.6 bar.
  const auto depth_of_flush = [](double target_bar) -> std::optional<double> {
    // Solving for the depth and computing the ppO2 back may miss the target by a rounding step.
    // The search therefore starts again from the solved depth for each direction and moves one
    // representable double at a time, up to 4000 times. It returns nothing if no depth hits the
    // target, which the assertion below turns into a failure.
    for (double direction : {INFINITY, -INFINITY}) {
      double depth_m = (target_bar - 1.01325) / 0.1005181625;
      for (int i = 0; i < 4000; ++i) {
        const auto r = diluent_check(diluent(100.0, 0.0, depth_m));
        if (r && r->flush_ppo2_bar == target_bar) return depth_m;
        depth_m = std::nextafter(depth_m, direction);
      }
    }
    return std::nullopt;
  };
  const auto advisory_depth = depth_of_flush(1.1);
  const auto limit_depth = depth_of_flush(1.6);
  ASSERT_TRUE(advisory_depth && limit_depth);
  EXPECT_EQ(diluent_check(diluent(100.0, 0.0, *advisory_depth))->flush_status, LimitStatus::Ok);
  // A further 0.01 m adds about 0.001 bar of pure oxygen, enough to cross the boundary without
  // reaching the next one.
  EXPECT_EQ(diluent_check(diluent(100.0, 0.0, *advisory_depth + 0.01))->flush_status, LimitStatus::Warning);
  EXPECT_EQ(diluent_check(diluent(100.0, 0.0, *limit_depth))->flush_status, LimitStatus::Warning);
  EXPECT_EQ(diluent_check(diluent(100.0, 0.0, *limit_depth + 0.01))->flush_status, LimitStatus::Error);
}

TEST(AbsoluteMod, DepthOfA16BarFlush) {
  // 1.6 / 0.21 = 7.619 bar lies at 65.7 m and comes out as 65, so the depth is rounded down.
  // Rounding to nearest would give 66, where the flush is above 1.6 bar. Pure oxygen likewise goes
  // from 5.8 to 5 m.
  EXPECT_EQ(absolute_mod(1.01325, 0.1005181625, 21.0).depth_m, 65.0);
  EXPECT_TRUE(absolute_mod(1.01325, 0.1005181625, 21.0).is_usable);
  EXPECT_EQ(absolute_mod(1.01325, 0.1005181625, 100.0).depth_m, 5.0);
  EXPECT_FALSE(absolute_mod(1.01325, 0.1005181625, 0.0).is_usable);
  EXPECT_FALSE(absolute_mod(1.01325, 0.1005181625, 0.07).is_usable);  // past 2000 m
}

TEST(MixToolReaders, FormsAndMessages) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The two trailing values may be absent or null, yet the length message names all 7. A null
  // water type is a type error, whereas an absent one is a missing field. When several fields are
  // missing, the first in declared order is named.
  const Case limits_cases[] = {
      {R"([[21, 35], 1.4, 30, 5.2, "salt"])", nullptr},
      {R"([[21, 35], 1.4, 30, 5.2, "salt", null, null])", nullptr},
      {R"([[21, 35], 1.4, 30, 5.2])", "invalid length 4, expected struct MixLimitsInput with 7 elements"},
      {R"({"gas": [21, 35], "maxPpo2": 1.4, "maxEndM": 30, "maxDensityGl": 5.2})", "missing field `waterType`"},
      {R"({"gas": [21, 35], "maxPpo2": 1.4, "maxEndM": 30, "maxDensityGl": 5.2, "waterType": null})",
       "invalid type: null, expected string or map"},
      {R"({"maxPpo2": 1.4})", "missing field `gas`"},
  };
  for (const auto& c : limits_cases) {
    const auto read = deserialize_mix_limits_input(nlohmann::json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      // The accepted rows hold the first mix of WorkedMixes, so 46.5 m shows that the gas and the
      // density limit reached their own fields.
      EXPECT_EQ(mix_limits(*read)->max_depth_m, 46.5);
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
  // A water type may also be written as a map with a null value, as the second row does.
  const Case diluent_cases[] = {
      {R"([[21, 0], 30, 1.3, "salt"])", nullptr},
      {R"({"gas": [21, 0], "depthM": 30, "setpointBar": 1.3, "waterType": {"salt": null}, "altitudeM": null})", nullptr},
      {R"([[21, 0], 30, 1.3])", "invalid length 3, expected struct DiluentCheckInput with 6 elements"},
      {R"({"gas": [21, 0], "depthM": 30, "waterType": "salt"})", "missing field `setpointBar`"},
      {R"("air")", R"(invalid type: string "air", expected struct DiluentCheckInput)"},
  };
  for (const auto& c : diluent_cases) {
    const auto read = deserialize_diluent_check_input(nlohmann::json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      // This depth follows from the gas and the surroundings alone, so it confirms those fields
      // and not the depth or setpoint.
      EXPECT_EQ(diluent_check(*read)->flush_limit_depth_m, 65.0);
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
}

// Compares whole texts, so key order, number format and null handling are all fixed. A missing MOD
// is written as null and not left out, and modAboveSurface tells why it is missing.
TEST(MixLimits, ResultText) {
  EXPECT_EQ(core::write_json(mix_limits_json(*mix_limits(limits(21.0, 35.0, 1.4, 30.0, 5.2)))),
            R"({"modM":56.0,"modAboveSurface":false,"endLimitM":51.5,"densityLimitM":46.5,"minDepthM":0.0,)"
            R"("maxDepthM":46.5,"limitedBy":"density"})");
  EXPECT_EQ(core::write_json(mix_limits_json(*mix_limits(limits(100.0, 0.0, 1.0, 30.0, 5.2)))),
            R"({"modM":null,"modAboveSurface":true,"endLimitM":30.0,"densityLimitM":26.0,"minDepthM":0.0,)"
            R"("maxDepthM":0.0,"limitedBy":"ppo2"})");
}

}  // namespace
}  // namespace benthorix::engine::tools
