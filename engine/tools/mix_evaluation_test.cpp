/*
 * Checks the depth rating from reading JSON to writing it, at sea level in salt water unless a
 * test changes the environment. Small helpers build an input without optional values, reduce
 * warnings to their code names in order, and search for a depth that puts a figure exactly on a
 * level. With these the tests pin worked figures, the order of advisories, the fallbacks for bad
 * environment values and the side on which a boundary falls. The last two compare full JSON text
 * and reader messages, so key order, number format and wording are fixed as well.
 */
#include "engine/tools/mix_evaluation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::tools {
namespace {

// Names rather than enum values, so a failed comparison prints readable codes and shows a wrong
// order as well as a wrong set.
std::vector<std::string> codes(const std::vector<ToolWarning>& warnings) {
  std::vector<std::string> names;
  for (const auto& w : warnings) names.emplace_back(plan::warning_code_name(w.code));
  return names;
}

AnalysisInput at_depth(double o2, double he, double depth_m, double max_ppo2) {
  return AnalysisInput{GasMix{o2, he}, depth_m, max_ppo2, std::nullopt, std::nullopt, std::nullopt};
}

// A depth near `guess_m` at which `figure` of the kernel's result is exactly `target`: the tests
// of the boundaries need the figure on the level itself, not one rounding off it.
template <class Figure>
std::optional<double> depth_where(AnalysisInput in, double guess_m, double target, Figure figure) {
  // Steps through neighbouring doubles, up to 4000 above the guess and then 4000 below it,
  // comparing with ==. The input's own depth is overwritten at each step. The search can come back
  // empty, because rounding may jump over the target, so callers assert a value before using it.
  for (double direction : {INFINITY, -INFINITY}) {
    double depth_m = guess_m;
    for (int i = 0; i < 4000; ++i) {
      in.depth_m = depth_m;
      if (figure(evaluate_mix_at_depth(in)) == target) return depth_m;
      depth_m = std::nextafter(depth_m, direction);
    }
  }
  return std::nullopt;
}

TEST(EvaluateMixAtDepth, Ean32At30Metres) {
  // Ambient pressure is 30 * 0.1005181625 + 1.01325 = 4.0288 bar, and 32 % of it gives 1.2892. The
  // density is (1.25 * 68 + 1.43 * 32) / 100 * 4.0288 = 5.268 g/L.
  const AnalysisResult r = evaluate_mix_at_depth(at_depth(32.0, 0.0, 30.0, 1.4));
  EXPECT_NEAR(r.ppo2, 1.289214, 5e-7);
  EXPECT_EQ(r.ead_m, 24.5);
  EXPECT_EQ(r.end_m, 30.0);
  EXPECT_NEAR(r.density_gl, 5.268052, 5e-7);
  // 1.4 / 0.32 - 1.01325 = 3.36175 bar of water, or 33.44 m, cut to whole metres.
  EXPECT_EQ(r.mod_m, 33.0);
  EXPECT_FALSE(r.mod_above_surface);
  EXPECT_EQ(r.min_depth_m, 0.0);
  EXPECT_EQ(r.ppo2_status, LimitStatus::Ok);
  EXPECT_EQ(r.mod_status, LimitStatus::Ok);
  EXPECT_EQ(r.density_status, LimitStatus::Warning);
  EXPECT_EQ(r.narcosis_status, LimitStatus::Ok);
  ASSERT_EQ(codes(r.warnings), std::vector<std::string>{"mixDensityAboveAdvisory"});
  EXPECT_NE(r.warnings[0].message.find("5.2 g/L advisory"), std::string::npos);
}

TEST(EvaluateMixAtDepth, AirAt60MetresRaisesEveryAdvisoryInOrder) {
  // At 7.0443 bar the ppO2 of 1.4793 lies between the 1.4 target and the 1.6 ceiling, so it is a
  // warning, while 60 m is past the MOD of 56 m, which is an error.
  const AnalysisResult r = evaluate_mix_at_depth(at_depth(21.0, 0.0, 60.0, 1.4));
  EXPECT_NEAR(r.ppo2, 1.4793, 5e-5);
  EXPECT_EQ(r.ead_m, 60.0);
  EXPECT_EQ(r.end_m, 60.0);
  EXPECT_NEAR(r.density_gl, 9.0717, 5e-5);
  EXPECT_EQ(r.mod_m, 56.0);
  EXPECT_EQ(r.ppo2_status, LimitStatus::Warning);
  EXPECT_EQ(r.mod_status, LimitStatus::Error);
  EXPECT_EQ(r.density_status, LimitStatus::Warning);  // never error, even past 6.2 g/L
  EXPECT_EQ(r.narcosis_status, LimitStatus::Warning);
  // The helium-free entry is added after the others but stands before the density entry, because
  // it is inserted there.
  ASSERT_EQ(codes(r.warnings), (std::vector<std::string>{"mixPpo2AboveTarget", "mixModShallowerThanDepth",
                                                         "mixHeliumFreeTooDeep", "mixDensityAboveLimit",
                                                         "mixEadAboveAdvisory"}));
  EXPECT_EQ(r.warnings[1].message, "Past its oxygen limit at 60 m: this mix is safe only to 56 m");
  EXPECT_EQ(r.warnings[2].message, "No helium past 55 m on open circuit: add helium for this depth.");
}

TEST(EvaluateMixAtDepth, HypoxicAndOxygenFreeMixes) {
  const AnalysisResult hypoxic = evaluate_mix_at_depth(at_depth(10.0, 70.0, 0.0, 1.4));
  EXPECT_EQ(hypoxic.ppo2, 0.101325);
  EXPECT_EQ(hypoxic.ppo2_status, LimitStatus::Error);
  EXPECT_EQ(hypoxic.min_depth_m, 5.9);
  ASSERT_EQ(codes(hypoxic.warnings), std::vector<std::string>{"mixHypoxic"});
  EXPECT_TRUE(hypoxic.warnings[0].message.ends_with(". Breathable from 5.9 m")) << hypoxic.warnings[0].message;

  // Zero oxygen has no MOD and cannot exceed one, so the MOD status stays ok. The minimum depth
  // falls back to 0, and the message then names no breathable depth.
  const AnalysisResult no_oxygen = evaluate_mix_at_depth(at_depth(0.0, 50.0, 20.0, 1.4));
  EXPECT_FALSE(no_oxygen.mod_m.has_value());
  EXPECT_FALSE(no_oxygen.mod_above_surface);
  EXPECT_EQ(no_oxygen.mod_status, LimitStatus::Ok);
  EXPECT_EQ(no_oxygen.min_depth_m, 0.0);
  ASSERT_EQ(codes(no_oxygen.warnings), std::vector<std::string>{"mixHypoxic"});
  EXPECT_EQ(no_oxygen.warnings[0].message,
            "Not enough oxygen to breathe here: ppO₂ 0.00 bar is below the 0.16 bar floor");

  // Pure oxygen reaches 1.01325 bar at the surface, already over the 1.0 bar maximum. The status
  // still reports the error, but the MOD entry is removed from the warnings.
  const AnalysisResult oxygen = evaluate_mix_at_depth(at_depth(100.0, 0.0, 3.0, 1.0));
  EXPECT_TRUE(oxygen.mod_above_surface);
  EXPECT_FALSE(oxygen.mod_m.has_value());
  EXPECT_EQ(oxygen.mod_status, LimitStatus::Error);
  EXPECT_EQ(codes(oxygen.warnings), std::vector<std::string>{"mixPpo2AboveTarget"});
}

TEST(EvaluateMixAtDepth, HeliumFreeRule) {
  struct Case {
    double he_percent;
    double depth_m;
    bool is_raised;
  };
  const Case cases[] = {{0.0, 55.0, false}, {0.0, 55.1, true}, {0.4, 56.0, true}, {0.5, 56.0, false}};
  for (const auto& c : cases) {
    const auto names = codes(evaluate_mix_at_depth(at_depth(18.0, c.he_percent, c.depth_m, 1.6)).warnings);
    EXPECT_EQ(std::count(names.begin(), names.end(), "mixHeliumFreeTooDeep"), c.is_raised ? 1 : 0)
        << c.he_percent << " % at " << c.depth_m;
  }
}

TEST(EvaluateMixAtDepth, EnvironmentFallbacks) {
  const AnalysisInput base = at_depth(32.0, 0.0, 30.0, 1.4);
  const AnalysisResult sea = evaluate_mix_at_depth(base);

  auto warm = base;
  // Gas at 20 °C is thinner by 273.15 / 293.15, or 0.932, which takes 5.268 g/L down to 4.909.
  warm.gas_temperature_c = 20.0;
  const AnalysisResult warm_result = evaluate_mix_at_depth(warm);
  EXPECT_DOUBLE_EQ(warm_result.density_gl, sea.density_gl * 273.15 / 293.15);
  EXPECT_EQ(codes(warm_result.warnings), std::vector<std::string>{});  // 4.9 g/L: below the advisory

  auto hot = base;
  // A rejected temperature leaves the density factor at 1, so only the warning differs, and it
  // comes after the mix advisories.
  hot.gas_temperature_c = 60.0;
  const AnalysisResult hot_result = evaluate_mix_at_depth(hot);
  EXPECT_EQ(hot_result.density_gl, sea.density_gl);
  ASSERT_EQ(codes(hot_result.warnings),
            (std::vector<std::string>{"mixDensityAboveAdvisory", "gasTemperatureOutOfRange"}));
  EXPECT_EQ(hot_result.warnings[1].message,
            "Density worked out at 0 °C: a gas temperature of 60 °C is outside -5 to 50 °C");

  // Comparing the whole JSON shows that a rejected altitude leaves no trace: no warning and no
  // changed figure.
  for (double altitude_m : {7000.0, -10.0, 0.0}) {
    auto high = base;
    high.altitude_m = altitude_m;
    EXPECT_EQ(core::write_json(analysis_result_json(evaluate_mix_at_depth(high))),
              core::write_json(analysis_result_json(sea)))
        << altitude_m;
  }
  // Water left out means salt. Fresh water is lighter and altitude lowers the surface pressure, so
  // both bring ppO2 down at the same depth.
  auto salt = base;
  salt.water_type = WaterType::Salt;
  EXPECT_EQ(evaluate_mix_at_depth(salt).ppo2, sea.ppo2);
  auto fresh = base;
  fresh.water_type = WaterType::Fresh;
  EXPECT_LT(evaluate_mix_at_depth(fresh).ppo2, sea.ppo2);
  auto mountain = base;
  mountain.altitude_m = 3000.0;
  EXPECT_LT(evaluate_mix_at_depth(mountain).ppo2, sea.ppo2);
}

TEST(EvaluateMixAtDepth, LevelsThemselvesKeepTheLowerRating) {
  // ppO2 exactly 0.16: near hypoxic, not hypoxic.
  const auto floor_depth = depth_where(at_depth(10.0, 0.0, 0.0, 1.4), (1.6 - 1.01325) / 0.1005181625, 0.16,
                                       [](const AnalysisResult& r) { return r.ppo2; });
  ASSERT_TRUE(floor_depth.has_value());
  const AnalysisResult floor = evaluate_mix_at_depth(at_depth(10.0, 0.0, *floor_depth, 1.4));
  EXPECT_EQ(floor.ppo2_status, LimitStatus::Warning);
  EXPECT_EQ(codes(floor.warnings), std::vector<std::string>{"mixNearHypoxic"});

  // ppO2 exactly 1.6 with a 1.6 ceiling: ok, and no advisory.
  const auto ceiling_depth = depth_where(at_depth(100.0, 0.0, 0.0, 1.6), (1.6 - 1.01325) / 0.1005181625, 1.6,
                                         [](const AnalysisResult& r) { return r.ppo2; });
  ASSERT_TRUE(ceiling_depth.has_value());
  const AnalysisResult ceiling = evaluate_mix_at_depth(at_depth(100.0, 0.0, *ceiling_depth, 1.6));
  EXPECT_EQ(ceiling.ppo2_status, LimitStatus::Ok);
  EXPECT_EQ(codes(ceiling.warnings), std::vector<std::string>{"mixModShallowerThanDepth"});  // the MOD rounds down

  // Density exactly 5.2 g/L: ok.
  std::optional<double> dense_depth;
  // One mix may have no depth whose density is exactly 5.2, since neighbouring depths can jump
  // over it, so mixes from 21 to 29 % are tried until one hits.
  double dense_o2 = 0.0;
  for (double o2 = 21.0; o2 < 30.0 && !dense_depth; o2 += 1.0) {
    dense_o2 = o2;
    // Inverts the density formula: for 21 % oxygen, 520 / 128.78 - 1.01325 = 3.0247 bar of water,
    // about 30.1 m.
    const double guess_m = (5.2 * 100.0 / (1.25 * (100.0 - o2) + 1.43 * o2) - 1.01325) / 0.1005181625;
    dense_depth = depth_where(at_depth(o2, 0.0, 0.0, 3.0), guess_m, 5.2,
                              [](const AnalysisResult& r) { return r.density_gl; });
  }
  ASSERT_TRUE(dense_depth.has_value());
  const AnalysisResult dense = evaluate_mix_at_depth(at_depth(dense_o2, 0.0, *dense_depth, 3.0));
  EXPECT_EQ(dense.density_status, LimitStatus::Ok);
  const auto dense_codes = codes(dense.warnings);
  EXPECT_EQ(std::count(dense_codes.begin(), dense_codes.end(), "mixDensityAboveAdvisory"), 0);

  // EAD exactly 30 m: ok; a little deeper rounds up past it.
  const AnalysisResult narcotic = evaluate_mix_at_depth(at_depth(21.0, 0.0, 30.0, 1.6));
  // 21 % oxygen leaves 79 % nitrogen, the reference fraction, so the EAD equals the depth.
  EXPECT_EQ(narcotic.ead_m, 30.0);
  EXPECT_EQ(narcotic.narcosis_status, LimitStatus::Ok);
  EXPECT_EQ(std::count(narcotic.warnings.begin(), narcotic.warnings.end(),
                       ToolWarning{WarningSeverity::Warning, "More narcotic than the 30 m you have set as your limit",
                                   WarningCode::MixEadAboveAdvisory}),
            0);
  const AnalysisResult deeper = evaluate_mix_at_depth(at_depth(21.0, 0.0, 30.05, 1.6));
  EXPECT_EQ(deeper.ead_m, 30.1);
  EXPECT_EQ(deeper.narcosis_status, LimitStatus::Warning);
  // The EAD entry is collected last, and only a temperature warning could follow it.
  EXPECT_EQ(codes(deeper.warnings).back(), "mixEadAboveAdvisory");
}

TEST(EvaluateMixAtDepth, ResultKeysInWriterOrder) {
  // The EAD of pure oxygen is negative before rounding and prints as 0.0, and the missing MOD
  // prints as null instead of dropping its key.
  EXPECT_EQ(core::write_json(analysis_result_json(evaluate_mix_at_depth(at_depth(100.0, 0.0, 3.0, 1.0)))),
            R"({"ppo2":1.3148044875,"eadM":0.0,"endM":3.0,"densityGl":1.880170417125,"modM":null,)"
            R"("modAboveSurface":true,"densityAdvisoryGl":5.2,"densityLimitGl":6.2,"narcosisAdvisoryM":30.0,)"
            R"("ppo2LimitBar":1.6,"ppo2FloorBar":0.16,"minDepthM":0.0,"ppo2Status":"warning","modStatus":"error",)"
            R"("densityStatus":"ok","narcosisStatus":"ok","warnings":[{"severity":"Warning",)"
            R"("message":"Oxygen pressure past your 1.0 bar target","code":"mixPpo2AboveTarget"}]})");
}

TEST(AnalysisInputReader, FormsAndMessages) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: reads as EAN32 at 30 m, maxPpo2 1.4, salt at sea level
  };
  // The 7000 m case reads without error and gives the sea-level result: the reader accepts the
  // number, and the range is handled by the rating. The array cases show the limits of 3 and 6
  // values.
  const Case cases[] = {
      {R"({"mix": {"o2Percent": 32, "hePercent": 0}, "depthM": 30, "maxPpo2": 1.4})", nullptr},
      {R"({"mix": [32, 0], "depthM": 30, "maxPpo2": 1.4, "waterType": null, "altitudeM": null})", nullptr},
      {R"([[32, 0], 30, 1.4])", nullptr},
      {R"([[32, 0], 30, 1.4, "salt", 7000, null])", nullptr},
      {R"([[32, 0], 30])", "invalid length 2, expected struct AnalysisInput with 6 elements"},
      {R"([[32, 0], 30, 1.4, "salt", 0, null, 1])", "invalid length 7, expected fewer elements in array"},
      {R"({"depthM": 30})", "missing field `mix`"},
      {R"({"mix": [32, 0], "maxPpo2": 1.4})", "missing field `depthM`"},
      {R"({"mix": [32, 0], "depthM": 30})", "missing field `maxPpo2`"},
      {R"({"mix": [32], "depthM": 30, "maxPpo2": 1.4})", "invalid length 1, expected struct GasMix with 2 elements"},
      {R"({"mix": [32, 0], "depthM": 30, "maxPpo2": 1.4, "waterType": "Fresh"})",
       "unknown variant `Fresh`, expected one of `salt`, `fresh`, `en13319`"},
      {R"(null)", "invalid type: null, expected struct AnalysisInput"},
  };
  const std::string expected = core::write_json(analysis_result_json(evaluate_mix_at_depth(at_depth(32.0, 0.0, 30.0, 1.4))));
  for (const auto& c : cases) {
    const auto read = deserialize_analysis_input(nlohmann::json::parse(c.json));
    if (c.error == nullptr) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().message;
      // The inputs themselves differ between cases, such as 7000 m against no altitude, so their
      // ratings are compared instead.
      EXPECT_EQ(core::write_json(analysis_result_json(evaluate_mix_at_depth(*read))), expected) << c.json;
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, c.error) << c.json;
    }
  }
}

}  // namespace
}  // namespace benthorix::engine::tools
