/*
 * Runs registered commands through a Dispatcher, from JSON arguments to the answer. run_sync needs
 * the answer to be there once dispatch_command returns, while run_async waits for one delivered by
 * a task. Both build a new dispatcher, so no registration carries over between calls. A message
 * that starts with "invalid args" marks an argument that could not be read, and a bare sentence
 * comes from a check on values already read; check_gas_set differs, since its plan reader answers
 * bare. Table rows compare the whole answer, so key order and the last digits of numbers count.
 */
#include "shell/core/dispatch/command_table.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include <chrono>
#include <future>
#include <optional>

namespace benthorix::shell {
namespace {

// Keeps the answer of a synchronous command. It has no lock and no wait, so it suits only a
// command that delivers on the calling thread before dispatch returns.
class Capture : public Resolver {
 public:
  void deliver(CommandAnswer answer) override { answer_ = std::move(answer); }
  // Empty until deliver runs, which lets run_sync tell a missing answer from a failed command.
  std::optional<CommandAnswer> answer_;
};

// Dispatches one command and returns its answer. The command must be registered and must have
// delivered by the time dispatch_command returns; both are expectations, so a breach marks the
// test as failed and the function still returns.
CommandAnswer run_sync(std::string command, const char* args) {
  Dispatcher dispatcher;
  register_headless_commands(dispatcher);
  auto capture = std::make_shared<Capture>();
  EXPECT_TRUE(dispatcher.dispatch_command(Invocation::make(command, nlohmann::json::parse(args), capture)));
  EXPECT_TRUE(capture->answer_.has_value());
  // With nothing delivered, this gives a failure instead of reading an empty optional, so the
  // caller's comparison fails cleanly too.
  return capture->answer_.value_or(CommandAnswer::failure("no answer"));
}

// Answers an asynchronous command from its task on the shared runtime.
class PromiseCapture : public Resolver {
 public:
  // A promise takes one value: a second delivery would throw std::future_error.
  void deliver(CommandAnswer answer) override { promise_.set_value(std::move(answer)); }
  // Blocks the test thread until the answer is there. Call it once per capture, since a promise
  // gives out its future only once.
  CommandAnswer wait() {
    auto future = promise_.get_future();
    // The time limit turns a task that never answers into a failed comparison instead of a hung
    // test run.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return CommandAnswer::failure("timeout");
    return future.get();
  }

 private:
  std::promise<CommandAnswer> promise_;
};

// The asynchronous counterpart of run_sync. The answer may arrive before or after wait() begins,
// because the promise holds it until it is fetched.
CommandAnswer run_async(std::string command, const std::string& args) {
  Dispatcher dispatcher;
  register_headless_commands(dispatcher);
  auto capture = std::make_shared<PromiseCapture>();
  EXPECT_TRUE(dispatcher.dispatch_command(Invocation::make(command, nlohmann::json::parse(args), capture)));
  return capture->wait();
}

// The accepted value has no effect to look at, so the test covers the null answer and the type
// check: the string "yes" is refused, not converted to a boolean.
TEST(HeadlessCommands, SetStatusBarHidden) {
  EXPECT_EQ(run_sync("set_status_bar_hidden", R"({"hidden": true})"), CommandAnswer::ok("null"));
  EXPECT_EQ(run_sync("set_status_bar_hidden", R"({"hidden": "yes"})"),
            CommandAnswer::failure("invalid args `hidden` for command `set_status_bar_hidden`: invalid type: "
                                   "string \"yes\", expected a boolean"));
}

TEST(HeadlessCommands, IcdFindSafeSwitchGas) {
  struct Case {
    const char* args;
    CommandAnswer expected;
  };
  // At 21 m in salt water the ambient pressure is 1.01325 + 21 × 0.1005181625 = 3.124 bar, so 44 %
  // oxygen gives 1.37 bar and 45 % would give 1.41. At 30 m it is 4.029 bar, where 34 % gives 1.37
  // and 35 % gives 1.41. A gas may be an object or a two-element array, and a null ceiling or
  // config reads like an absent one. A ceiling equal to the switch depth already rules the switch
  // out. The last two rows read without error and are then refused for their values.
  const Case cases[] = {
      {R"({"fromGas": {"o2Percent": 21, "hePercent": 0}, "depthM": 21})",
       CommandAnswer::ok(R"({"o2Percent":44.0,"hePercent":0.0})")},
      {R"({"fromGas": [21, 0], "depthM": 21, "ceilingM": null, "config": null})",
       CommandAnswer::ok(R"({"o2Percent":44.0,"hePercent":0.0})")},
      {R"({"fromGas": [21, 0], "depthM": 30})", CommandAnswer::ok(R"({"o2Percent":34.0,"hePercent":0.0})")},
      {R"({"fromGas": [21, 35], "depthM": 40})", CommandAnswer::ok(R"({"o2Percent":16.0,"hePercent":84.0})")},
      {R"({"fromGas": [21, 0], "depthM": 21, "ceilingM": 21})", CommandAnswer::ok("null")},
      {R"({"fromGas": [21, 0], "depthM": 21, "ceilingM": 30})", CommandAnswer::ok("null")},
      // With the ceiling rule off, a ceiling at or below the switch changes nothing.
      {R"({"fromGas": [21, 0], "depthM": 21, "ceilingM": 30, "config": [true, 20, true, 15, true, 0.5, true, 0.5,
          false, true, 2]})",
       CommandAnswer::ok(R"({"o2Percent":44.0,"hePercent":0.0})")},
      {R"({"depthM": 21})",
       CommandAnswer::failure("invalid args `fromGas` for command `icd_find_safe_switch_gas`: command "
                              "icd_find_safe_switch_gas missing required key fromGas")},
      {R"({"fromGas": [21, 0], "depthM": 21, "ceilingM": "deep"})",
       CommandAnswer::failure("invalid args `ceilingM` for command `icd_find_safe_switch_gas`: invalid type: "
                              "string \"deep\", expected f64")},
      {R"({"fromGas": [21, 0], "depthM": 21, "config": {}})",
       CommandAnswer::failure("invalid args `config` for command `icd_find_safe_switch_gas`: missing field "
                              "`checkN2FractionIncrease`")},
      {R"({"fromGas": [21, 0], "depthM": -60})",
       CommandAnswer::failure("The switch depth must be more than 0 m and at most 300 m. It is -60.0 m. Set it and "
                              "try again.")},
      {R"({"fromGas": [250, -300], "depthM": 30})",
       CommandAnswer::failure("Switch-from gas oxygen must be between 0 and 100 %. It is 250.0 %. Set it and plan "
                              "again.")},
  };
  for (const auto& c : cases) EXPECT_EQ(run_sync("icd_find_safe_switch_gas", c.args), c.expected) << c.args;
}


// The synchronous tools: the worked answer in its key order, the first failed check's sentence, and
// the argument errors that name `input` (a null record, a missing key, a reader refusal).
TEST(HeadlessCommands, ToolsAnswerTheirResultOrTheirFirstFailedCheck) {
  // command is part of the row because this table runs several tools; args is the whole argument
  // object, with the tool's own record under `input`.
  struct Case {
    const char* command;
    const char* args;
    CommandAnswer expected;
  };
  // Worked example for tools_rmv_from_dive: 12 L × (200 - 100) bar is 1200 L, or 30 L/min over 40
  // min. The mean ambient pressure at 15 m is 1.01325 + 15 × 0.1005181625 = 2.521 bar, so the
  // surface rate is 30 × 1.01325 / 2.521 = 12.06 L/min, and dividing by the 12 L cylinder gives
  // 1.005 bar/min. For tools_minimum_gas, rising from 40 m to 6 m at 9 m/min takes 34 / 9 = 3.78
  // min, and 2100 L from 12 L is 175 bar. A row with several bad values pins which check speaks
  // first.
  const Case cases[] = {
      {"tools_rmv_from_dive",
       R"({"input": {"cylinderSizeL": 12, "cylinderCount": 1, "startPressureBar": 200, "endPressureBar": 100,
                     "durationMin": 40, "avgDepthM": 15, "waterType": "salt"}})",
       CommandAnswer::ok(R"({"gasUsedL":1200.0,"rmvLPerMin":12.05760787680415,"sacBarPerMin":1.0048006564003458,)"
                         R"("avgAmbientBar":2.5210224375})")},
      {"tools_rmv_from_dive", R"({"input": [12, 1, -5, -1, 40, 15, "salt"]})",
       CommandAnswer::failure("End pressure cannot be below 0 bar.")},
      {"tools_rmv_from_dive", R"({"input": null})",
       CommandAnswer::failure("invalid args `input` for command `tools_rmv_from_dive`: invalid type: null, expected "
                              "struct RmvFromDiveInput")},
      {"tools_minimum_gas", R"({"input": [40, 6, 20, 2, 2, 1, 9, 3, 12, 1, "salt", 2000]})",
       CommandAnswer::ok(R"({"volumeL":2100.0,"pressureBar":175.0,"ascentTimeMin":3.7777777777777777,)"
                         R"("avgAscentAmbientBar":3.100790760968371})")},
      {"tools_minimum_gas", R"({"input": [40, 6, 20, 0.9, 0, 1, 9, 3, 12, 1, "salt", -10]})",
       CommandAnswer::failure("Stress factor must be 1 or more.")},
      {"tools_minimum_gas", R"({"input": [40, 6, 20, 2, 1.5, 1, 9, 3, 12, 1, "salt"]})",
       CommandAnswer::failure("invalid args `input` for command `tools_minimum_gas`: invalid type: floating point "
                              "`1.5`, expected u32")},
      {"tools_oxygen_exposure", R"({"input": {"ppo2Bar": 1.6, "durationMin": 45}})",
       CommandAnswer::ok(R"({"cnsPercent":99.999,"otu":86.78618681736896,"singleExposureLimitMin":45.000450004500046,)"
                         R"("otuLimitMin":155.55470858984876,"cnsStatus":"warning","otuStatus":"ok",)"
                         R"("cnsAdvisoryPercent":80.0,"cnsLimitPercent":100.0,"otuAdvisory":200.0,"otuLimit":300.0})")},
      {"tools_oxygen_exposure", R"({"input": [0, -1]})",
       CommandAnswer::failure("ppO2 must be a number greater than 0 and at most 3.0 bar.")},
      {"tools_oxygen_exposure", R"({"input": [1.4]})",
       CommandAnswer::failure("invalid args `input` for command `tools_oxygen_exposure`: invalid length 1, expected "
                              "struct OxygenExposureInput with 2 elements")},
      {"analyze_gas", R"({"input": [[32, 0], 30, 1.4]})",
       CommandAnswer::ok(R"({"ppo2":1.2892143600000001,"eadM":24.5,"endM":30.0,"densityGl":5.268052178549999,)"
                         R"("modM":33.0,"modAboveSurface":false,"densityAdvisoryGl":5.2,"densityLimitGl":6.2,)"
                         R"("narcosisAdvisoryM":30.0,"ppo2LimitBar":1.6,"ppo2FloorBar":0.16,"minDepthM":0.0,)"
                         R"("ppo2Status":"ok","modStatus":"ok","densityStatus":"warning","narcosisStatus":"ok",)"
                         R"("warnings":[{"severity":"Warning","message":"Getting dense at this depth, past the 5.2 )"
                         R"(g/L advisory. Consider adding helium.","code":"mixDensityAboveAdvisory"}]})")},
      {"analyze_gas", R"({"input": {"mix": [21, 0], "depthM": 30}})",
       CommandAnswer::failure("invalid args `input` for command `analyze_gas`: missing field `maxPpo2`")},
      {"tools_mix_limits",
       R"({"input": {"gas": [21, 35], "maxPpo2": 1.4, "maxEndM": 30, "maxDensityGl": 5.2, "waterType": "salt"}})",
       CommandAnswer::ok(R"({"modM":56.0,"modAboveSurface":false,"endLimitM":51.5,"densityLimitM":46.5,)"
                         R"("minDepthM":0.0,"maxDepthM":46.5,"limitedBy":"density"})")},
      {"tools_mix_limits", R"({"input": [[21, 80], 1.4, 30, 5.2, "salt"]})",
       CommandAnswer::failure("Oxygen and helium together cannot exceed 100 %.")},
      {"tools_mix_limits", R"({"input": [[21, 35], 1.4, 30, 5.2, "salt", 7000, 90]})",
       CommandAnswer::failure("Altitude must be a number between 0 and 6000 m.")},
      {"tools_diluent_check", R"({"input": {"gas": [21, 0], "depthM": 30, "setpointBar": 1.3, "waterType": "salt"}})",
       CommandAnswer::ok(R"({"flushPpo2Bar":0.84604692375,"surfacePpo2Bar":0.21278249999999999,)"
                         R"("hypoxicAtSurface":false,"minBreathableDepthM":0.0,"flushLimitDepthM":65.0,)"
                         R"("flushLimitBar":1.6,"loopAdvisoryBar":1.1,"endM":30.0,"densityGl":5.188282040025,)"
                         R"("flushStatus":"ok","warnings":[]})")},
      {"tools_diluent_check", R"({"input": {"gas": [21, 0], "depthM": 30, "setpointBar": 0, "waterType": "salt"}})",
       CommandAnswer::failure("Setpoint must be more than 0 and at most 3.0 bar.")},
      {"tools_diluent_check", R"({"input": {"gas": [21, 0], "depthM": 30, "setpointBar": 1.3, "waterType": "Salt"}})",
       CommandAnswer::failure("invalid args `input` for command `tools_diluent_check`: unknown variant `Salt`, "
                              "expected one of `salt`, `fresh`, `en13319`")},
      {"tools_diluent_check", R"({})",
       CommandAnswer::failure("invalid args `input` for command `tools_diluent_check`: command tools_diluent_check "
                              "missing required key input")},
  };
  // The ratings in these rows show both sides of a level. In tools_oxygen_exposure, 45 min against
  // a limit of 45.00045 min is 99.999 %, above the advisory of 80 but not above 100, hence
  // "warning". In analyze_gas, a density of 5.268 g/L lies between 5.2 and 6.2, also "warning",
  // while an END of exactly 30 m on the 30 m advisory stays "ok". In tools_mix_limits the smallest
  // of 56.0, 51.5 and 46.5 m sets the maximum depth and is named in limitedBy.
  for (const auto& c : cases) EXPECT_EQ(run_sync(c.command, c.args), c.expected) << c.command << " " << c.args;
}

// planned is read before actual; once both are read, only lists that cannot be compared fail.
TEST(HeadlessCommands, AnalyzeAdherence) {
  // Both lists are empty here, and the planned one is reported, so its check comes first.
  EXPECT_EQ(run_sync("analyze_adherence", R"({"planned": [], "actual": []})"),
            CommandAnswer::failure("The plan has no steps to compare the dive with. Plan the dive and try again."));
  struct Case {
    const char* args;
    const char* message;
  };
  // In the first row actual is missing as well, yet planned is the argument named. In the last row
  // planned is empty, but the unreadable sample in actual is reported instead: the comparison
  // checks start only after both lists have been read.
  const Case cases[] = {
      {R"({"planned": 5})",
       "invalid args `planned` for command `analyze_adherence`: invalid type: integer `5`, expected a sequence"},
      {R"({"actual": []})",
       "invalid args `planned` for command `analyze_adherence`: command analyze_adherence missing required key "
       "planned"},
      {R"({"planned": [[0, 0]]})",
       "invalid args `actual` for command `analyze_adherence`: command analyze_adherence missing required key actual"},
      {R"({"planned": [], "actual": [{"timeMin": 1}]})",
       "invalid args `actual` for command `analyze_adherence`: missing field `depthM`"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run_sync("analyze_adherence", c.args), CommandAnswer::failure(c.message)) << c.args;
  }
}

TEST(HeadlessCommands, IcdCheckSwitch) {
  // Shared by the object and array forms of the same switch, 18/45 to 50/0 at 21 m. Helium falls
  // by 45 points against a limit of 15, and its partial pressure by 0.45 × 3.1241314125 = 1.406
  // bar against 0.5. The equivalent air depth moves from 4.5 m to 9.6 m, a difference of 5.1 m.
  // Nitrogen rises only from 37 % to 50 % and adds no violation.
  constexpr const char* kTrimixToNitrox =
      R"({"safe":false,"violations":[{"kind":"heFractionDecreaseTooLarge","actualPct":45.0,"limitPct":15.0},)"
      R"({"kind":"ppHeDecreaseTooLarge","actualBar":1.4058591356249999,"limitBar":0.5},)"
      R"({"kind":"eadMismatch","fromEadM":4.5,"toEadM":9.6,"diffM":5.1}]})";
  struct Case {
    const char* args;
    CommandAnswer expected;
  };
  // In object form ceilingM may be left out; in array form its place must be filled, if only with
  // null, so three elements are refused. With a ceiling equal to the switch depth, switchAtCeiling
  // is listed ahead of eadMismatch, so violations keep a fixed order. A config array of ten
  // elements is too short, although the message speaks of twelve. With an empty config object, the
  // first field missing is the one named.
  const Case cases[] = {
      {R"({"input": {"fromGas": [18, 45], "toGas": [50, 0], "depthM": 21}})", CommandAnswer::ok(kTrimixToNitrox)},
      {R"({"input": [[18, 45], [50, 0], 21, null], "config": null})", CommandAnswer::ok(kTrimixToNitrox)},
      {R"({"input": {"fromGas": [18, 45], "toGas": [50, 0], "depthM": 21, "ceilingM": 21}})",
       CommandAnswer::ok(R"({"safe":false,"violations":[{"kind":"heFractionDecreaseTooLarge","actualPct":45.0,)"
                         R"("limitPct":15.0},{"kind":"ppHeDecreaseTooLarge","actualBar":1.4058591356249999,)"
                         R"("limitBar":0.5},{"kind":"switchAtCeiling","ceilingM":21.0},{"kind":"eadMismatch",)"
                         R"("fromEadM":4.5,"toEadM":9.6,"diffM":5.1}]})")},
      {R"({"input": {"fromGas": {"o2Percent": 21, "hePercent": 0}, "toGas": [50, 0], "depthM": 21}})",
       CommandAnswer::ok(R"({"safe":true,"violations":[]})")},
      // Every check off: nothing to break.
      {R"({"input": [[18, 45], [50, 0], 21, 21],
           "config": [false, 20, false, 15, false, 0.5, false, 0.5, false, false, 2, 0]})",
       CommandAnswer::ok(R"({"safe":true,"violations":[]})")},
      {R"({"config": null})", CommandAnswer::failure("invalid args `input` for command `icd_check_switch`: command "
                                                     "icd_check_switch missing required key input")},
      {R"({"input": [[18, 45], [50, 0], 21]})",
       CommandAnswer::failure("invalid args `input` for command `icd_check_switch`: invalid length 3, expected "
                              "struct IcdSwitchInput with 4 elements")},
      // The input is read before the rule set.
      {R"({"input": {"toGas": [50, 0]}, "config": {}})",
       CommandAnswer::failure("invalid args `input` for command `icd_check_switch`: missing field `fromGas`")},
      {R"({"input": [[18, 45], [50, 0], 21, null], "config": {}})",
       CommandAnswer::failure("invalid args `config` for command `icd_check_switch`: missing field "
                              "`checkN2FractionIncrease`")},
      {R"({"input": [[18, 45], [50, 0], 21, null], "config": [true, 20, true, 15, true, 0.5, true, 0.5, true, true]})",
       CommandAnswer::failure("invalid args `config` for command `icd_check_switch`: invalid length 10, expected "
                              "struct IcdCheckConfig with 12 elements")},
  };
  for (const auto& c : cases) EXPECT_EQ(run_sync("icd_check_switch", c.args), c.expected) << c.args;
}

TEST(HeadlessCommands, CheckGasSet) {
  // One 32 % gas with a maximum ppO2 of 1.4 bar at 40 m: the ambient pressure is 1.01325 + 40 ×
  // 0.1005181625 = 5.034 bar, so the gas reaches 0.32 × 5.034 = 1.61 bar and nothing can be
  // breathed there.
  const std::string plan = R"({"levels": [{"depthM": 40, "bottomTimeMin": 20}],
      "gases": [{"o2Percent": 32, "hePercent": 0, "useType": "BottomGas", "maxPpo2": 1.4}],
      "config": {"algorithm": "Buhlmann", "gfLow": 0.3, "gfHigh": 0.85, "ccrMode": false, "ccrSetpoints": [],
                 "waterType": "Salt", "altitudeM": 0}})";
  // The findings are the command's successful answer, even one of severity Error; a failure is
  // kept for input that cannot be checked.
  EXPECT_EQ(run_sync("check_gas_set", (R"({"input": )" + plan + "}").c_str()),
            CommandAnswer::ok(R"([{"code":"gasSetNoBreathableAtMaxDepth","message":"No gas can be breathed at the )"
                              R"(plan's maximum depth (40 m). Adjust your mixes or the depth.","scope":{"kind":)"
                              R"("primary"},"severity":"Error","timeMin":null}])"));
  // Any value passes the argument step; a refused plan answers the reader's message alone.
  EXPECT_EQ(run_sync("check_gas_set", R"({"input": {"gases": []}})"),
            CommandAnswer::failure("missing field `levels`"));
  // A null input counts as present, so the plan reader refuses it by type. The empty object below
  // lacks the key altogether and gets the wrapped message.
  EXPECT_EQ(run_sync("check_gas_set", R"({"input": null})"),
            CommandAnswer::failure("invalid type: null, expected struct PlanInput"));
  EXPECT_EQ(run_sync("check_gas_set", R"({})"),
            CommandAnswer::failure("invalid args `input` for command `check_gas_set`: command check_gas_set missing "
                                   "required key input"));
}

TEST(HeadlessCommands, ComputeOptimalMix) {
  // At 60 m the ambient pressure is 7.044 bar, so 19 % oxygen gives 1.34 bar and 20 % would give
  // 1.41, over the 1.4 asked for. The three percentages add up to 100, and the density of 5.127
  // g/L stays under the 5.2 limit, which rates "ok".
  EXPECT_EQ(run_sync("compute_optimal_mix",
                     R"({"input": {"targetDepthM": 60, "maxPpo2": 1.4, "maxEadM": 30, "maxDensityGl": 5.2}})"),
            CommandAnswer::ok(R"({"o2Percent":19.0,"hePercent":52.0,"n2Percent":29.0,"densityGl":5.126870470049999,)"
                              R"("eadM":15.7,"densityLimited":true,"densityStatus":"ok","narcosisStatus":"ok"})"));
  // Three fields are absent, and the message names targetDepthM, the first of them.
  EXPECT_EQ(run_sync("compute_optimal_mix", R"({"input": {"maxPpo2": 1.4}})"),
            CommandAnswer::failure("invalid args `input` for command `compute_optimal_mix`: missing field "
                                   "`targetDepthM`"));
}

// Oxygen needed: (0.32 × 200 - 0.21 × 200) / 0.79 = 27.85 bar, shown as 28, which takes the
// cylinder from 50 to 77.85 bar. The 40 L source at 60 bar goes first and levels out at (40 × 60 +
// 12 × 50) / 52 = 57.69 bar. The 10 L source at 100 bar then gives (10 × 100 + 12 × 57.69) / 22 =
// 76.92 bar, 0.93 short. sourceIndex is the position in the request, not the order of use. The
// blend stays valid; only the supply report says it cannot be achieved.
TEST(HeadlessCommands, CalculateGasBlend) {
  // The oxygen step decanted from two cylinders, lowest pressure first, and falling short.
  EXPECT_EQ(
      run_sync("calculate_gas_blend", R"({"input": {"current": [21, 0, 50], "target": [32, 0], "targetPressureBar": 200,
                 "supply": {"targetSizeL": 12, "oxygenSources": [[10, 100], [40, 60]]}}})"),
      CommandAnswer::ok(
          R"({"steps":[{"number":1,"action":"Add Oxygen","amountBar":28.0,"afterO2Percent":49.26016260162602,)"
          R"("afterHePercent":0.0,"afterPressureBar":77.84810126582279,"instruction":"Add 28 bar of oxygen. Tank )"
          R"(pressure → 78 bar","decant":{"gas":"Oxygen","achievable":false,"achievedPressureBar":76.92307692307692,)"
          R"("shortfallBar":0.9250243427458713,"stages":[{"sourceIndex":1,"sourceSizeL":40.0,"sourceStartBar":60.0,)"
          R"("sourceAfterBar":57.69230769230769,"transferredBar":7.692307692307693,)"
          R"("transferredVolumeL":92.30769230769232,"targetAfterBar":57.69230769230769},{"sourceIndex":0,)"
          R"("sourceSizeL":10.0,"sourceStartBar":100.0,"sourceAfterBar":76.92307692307693,)"
          R"("transferredBar":19.230769230769226,"transferredVolumeL":230.76923076923072,)"
          R"("targetAfterBar":76.92307692307692}]}},{"number":2,"action":"Add Air","amountBar":122.0,)"
          R"("afterO2Percent":32.0,"afterHePercent":0.0,"afterPressureBar":200.0,"instruction":"Fill with air to 200 )"
          R"(bar. Add 122 bar"}],"finalO2Percent":32.0,"finalHePercent":0.0,"finalN2Percent":68.0,)"
          R"("finalPressureBar":200.0,"isValid":true,"supplyReport":{"achievable":false,"remaining":[{"gas":"Oxygen",)"
          R"("sourceIndex":0,"sizeL":10.0,"startPressureBar":100.0,"remainingPressureBar":76.92307692307693,)"
          R"("deliveredVolumeL":230.76923076923072},{"gas":"Oxygen","sourceIndex":1,"sizeL":40.0,)"
          R"("startPressureBar":60.0,"remainingPressureBar":57.69230769230769,"deliveredVolumeL":92.30769230769232}],)"
          R"("warnings":[]}})"));
  // The short array for current is reported although target and targetPressureBar are missing too:
  // a value that cannot be read ends the reading before the missing fields are looked for.
  EXPECT_EQ(run_sync("calculate_gas_blend", R"({"input": {"current": [21, 0]}})"),
            CommandAnswer::failure("invalid args `input` for command `calculate_gas_blend`: invalid length 2, "
                                   "expected struct TankState with 3 elements"));
}

TEST(HeadlessCommands, ConsumptionCommandsReadTheirArgumentsInOrder) {
  // Fragments without outer braces: each row puts them between its own "{" and "}" and can leave
  // one out to test a missing key.
  const std::string tank = R"("tank": {"sizeL": 24, "startPressureBar": 232})";
  const std::string config = R"("config": {"sacLPerMin": 20, "surfacePressureBar": 1.01325, "waterType": "salt"})";
  struct Case {
    const char* command;
    // A std::string, because the rows are joined at run time from the fragments above.
    std::string args;
    CommandAnswer expected;
  };
  // The first row uses 20 L/min for 20 min at 25 m: 400 × 3.526 / 1.01325 = 1392 L, or 58.0 bar
  // from 24 L. A reserve of one third of 232 bar is 77.33 bar, which leaves 77.33 bar for the way
  // out. The plan needs less than that, so it sets the turn at 232 - 58 = 174 bar. reserveFraction
  // is a required argument, so a null is refused by type and does not count as absent. The
  // negative SAC in the last row reads as a number and is refused afterwards, without wrapping.
  const Case cases[] = {
      {"consumption_turn_pressure", "{\"outboundSegments\": [[0, 25, 20]], " + tank + ", " + config +
                                        R"(, "reserveFraction": 0.3333333333333333})",
       CommandAnswer::ok(R"({"gasToSwitchBar":58.00154720782958,"limitedBy":"plan",)"
                         R"("outboundAllowanceBar":77.33333333333334,"reserveBar":77.33333333333333,)"
                         R"("turnPressureBar":174.0})")},
      // tank is read before reserveFraction, so it is the one named.
      {"consumption_turn_pressure", "{\"outboundSegments\": [], " + config + "}",
       CommandAnswer::failure("invalid args `tank` for command `consumption_turn_pressure`: command "
                              "consumption_turn_pressure missing required key tank")},
      {"consumption_turn_pressure", "{\"outboundSegments\": [], " + tank + ", " + config + "}",
       CommandAnswer::failure("invalid args `reserveFraction` for command `consumption_turn_pressure`: command "
                              "consumption_turn_pressure missing required key reserveFraction")},
      {"consumption_max_time", "{\"segments\": [], " + tank + ", " + config + R"(, "reserveFraction": null})",
       CommandAnswer::failure("invalid args `reserveFraction` for command `consumption_max_time`: invalid type: "
                              "null, expected f64")},
      {"consumption_calculate", "{\"segments\": null, " + tank + "}",
       CommandAnswer::failure("invalid args `segments` for command `consumption_calculate`: invalid type: null, "
                              "expected a sequence")},
      {"consumption_waypoint_gas", "{\"remainingSegments\": [], " + tank + R"(, "reserveFraction": 0.5,)" +
                                       R"( "config": [-1, 1.01325, "salt"]})",
       CommandAnswer::failure("SAC must be 0 L/min or more.")},
  };
  // These commands were registered with add_async, so run_sync would look for the answer too
  // early.
  for (const auto& c : cases) EXPECT_EQ(run_async(c.command, c.args), c.expected) << c.command << " " << c.args;
}

// What the tools refuse once their arguments are read: values no dive, gas or cylinder has.
struct Refusal {
  // Both pointers are borrowed: text built at run time must live in a variable that outlasts the
  // table.
  const char* args;
  const char* message;
};

// Runs each row and expects a failure with exactly this message. is_async must match how the
// command was registered.
void expect_refusals(const char* command, std::span<const Refusal> cases, bool is_async = false) {
  for (const Refusal& c : cases) {
    // Adds the row's arguments to a failure report, which would otherwise show only this shared
    // loop.
    SCOPED_TRACE(c.args);
    EXPECT_EQ(is_async ? run_async(command, c.args) : run_sync(command, c.args), CommandAnswer::failure(c.message));
  }
}

TEST(ToolRefusals, ComputeOptimalMix) {
  // The ppO2 range leaves out 0 and ends at 3.0, so 0 and 3.5 get the same sentence. 1e308 is
  // still a finite number and passes the JSON reader, so only the range check stops it. Rows with
  // two or three values also show that the trailing limits may be left out.
  const Refusal cases[] = {
      {R"({"input": [30, 0]})", "Maximum ppO2 must be more than 0 and at most 3.0 bar."},
      {R"({"input": [30, 3.5]})", "Maximum ppO2 must be more than 0 and at most 3.0 bar."},
      {R"({"input": [-30, 1.4]})", "Target depth must be between 0 and 150 m."},
      {R"({"input": [1e308, 1.4]})", "Target depth must be between 0 and 150 m."},
      {R"({"input": [30, 1.4, -5]})", "Maximum EAD must be between 0 and 300 m."},
      {R"({"input": [30, 1.4, 30, 0]})", "Maximum density must be more than 0 and at most 20 g/L."},
  };
  expect_refusals("compute_optimal_mix", cases);
  // A mix too lean for the surface is still the answer, and says so.
  const CommandAnswer deep = run_sync("compute_optimal_mix", R"({"input": [150, 1.3, 30, 5.2]})");
  // At 150 m the ambient pressure is 16.09 bar, where 8 % oxygen gives 1.29 bar and 9 % would pass
  // the 1.3 asked for. At the surface the same 8 % gives only 0.08 bar. The floor of 0.16 bar
  // needs an ambient pressure of 2 bar, reached at 9.82 m and shown as 9.9, rounded to the deeper
  // side.
  ASSERT_TRUE(deep.is_ok) << deep.payload;
  // Looks only for the oxygen figure and the warning, so the mix's other fields can change without
  // failing this test.
  EXPECT_NE(deep.payload.find(R"("o2Percent":8.0,)"), std::string::npos) << deep.payload;
  EXPECT_NE(deep.payload.find(R"("warnings":[{"severity":"Error","message":"Not enough oxygen to breathe here: ppO₂ )"
                              R"(0.08 bar is below the 0.16 bar floor. Breathable from 9.9 m","code":"mixHypoxic"}])"),
            std::string::npos)
      << deep.payload;
}

TEST(ToolRefusals, CalculateGasBlend) {
  // The two pressures have different lower bounds: a target of 0 bar is refused, while a cylinder
  // may start at 0, as the check after the table shows. In the last row 70 and 40 are each within
  // range and only their sum of 110 is not.
  const Refusal cases[] = {
      {R"({"input": {"current": [21, 0, -22], "target": [32, 0], "targetPressureBar": 200}})",
       "The cylinder's pressure must be between 0 and 400 bar: no diving cylinder is rated for a higher fill."},
      {R"({"input": {"current": [21, 0, 50], "target": [32, 0], "targetPressureBar": 1e308}})",
       "Target pressure must be more than 0 and at most 400 bar: no diving cylinder is rated for a higher fill."},
      {R"({"input": {"current": [21, 0, 50], "target": [32, 0], "targetPressureBar": 0}})",
       "Target pressure must be more than 0 and at most 400 bar: no diving cylinder is rated for a higher fill."},
      {R"({"input": {"current": [120, 0, 50], "target": [32, 0], "targetPressureBar": 200}})",
       "The cylinder's oxygen must be between 0 % and 100 %."},
      {R"({"input": {"current": [21, 0, 50], "target": [70, 40], "targetPressureBar": 200}})",
       "Target oxygen and helium together cannot exceed 100 %."},
  };
  expect_refusals("calculate_gas_blend", cases);
  // An empty cylinder of helium-free gas at 0 bar is a start.
  EXPECT_TRUE(run_sync("calculate_gas_blend", R"({"input": {"current": [0, 0, 0], "target": [32, 0], )"
                                              R"("targetPressureBar": 200}})")
                  .is_ok);
}

TEST(ToolRefusals, AnalyzeGas) {
  // Each row breaks one rule and keeps its other values in range, so the sentence can come only
  // from the check it is meant for. The mix of 70 and 50 needs the check on the sum, as neither
  // part is above 100.
  const Refusal cases[] = {
      {R"({"input": [[21, -40], 30, 1.4]})", "Helium must be between 0 % and 100 %."},
      {R"({"input": [[70, 50], 30, 1.4]})", "Oxygen and helium together cannot exceed 100 %."},
      {R"({"input": [[21, 0], -30, 1.4]})", "Depth must be between 0 and 300 m."},
      {R"({"input": [[21, 0], 30, 0]})", "Maximum ppO2 must be more than 0 and at most 3.0 bar."},
      {R"({"input": [[21, 0], 30, 1.4, "salt", -1e6]})", "Altitude must be a number between 0 and 6000 m."},
  };
  expect_refusals("analyze_gas", cases);
}

TEST(ToolRefusals, IcdCheckSwitch) {
  // 150 and -50 add up to 100, so a check on the sum alone would let that gas pass; the bounds on
  // the single gas catch it. The message also says which side of the switch is wrong, "from" or
  // "to", and repeats the value it was given.
  const Refusal cases[] = {
      {R"({"input": [[150, -50], [50, 0], 21, null]})",
       "Switch-from gas oxygen must be between 0 and 100 %. It is 150.0 %. Set it and plan again."},
      {R"({"input": [[18, 45], [50, 0], -21, null]})",
       "The switch depth must be more than 0 m and at most 300 m. It is -21.0 m. Set it and try again."},
      {R"({"input": [[18, 45], [50, 60], 21, null]})",
       "Switch-to gas oxygen and helium must add up to at most 100 %. They add up to 110.0 %. Lower one and plan "
       "again."},
  };
  expect_refusals("icd_check_switch", cases);
}

TEST(ToolRefusals, AnalyzeAdherence) {
  // Planned steps use the keys time and depth, while dive samples use timeMin and depthM. Steps
  // and samples are counted from 1 in the messages: the third sample, at 2 min, follows the second
  // at 5 min. The plan is held to the same forward order, and in its row the lone sample is in
  // order, so only the plan can be at fault.
  const Refusal cases[] = {
      {R"({"planned": [{"time": 0, "depth": 0}, {"time": 10, "depth": 30}], "actual": []})",
       "The dive has no samples to compare with the plan. Download the dive and try again."},
      {R"({"planned": [{"time": 0, "depth": 0}, {"time": 10, "depth": 30}],
           "actual": [{"timeMin": 0, "depthM": 0}, {"timeMin": 5, "depthM": 20}, {"timeMin": 2, "depthM": 25}]})",
       "Sample 3 is at 2.0 min, before sample 2 at 5.0 min: the dive's samples must run forward in time."},
      {R"({"planned": [{"time": 10, "depth": 30}, {"time": 0, "depth": 0}],
           "actual": [{"timeMin": 0, "depthM": 0}]})",
       "Planned step 2 is at 0.0 min, before planned step 1 at 10.0 min: the plan's steps must run forward in time."},
  };
  expect_refusals("analyze_adherence", cases);
}

TEST(ToolRefusals, ConsumptionCommands) {
  const std::string config = R"("config": {"sacLPerMin": 20, "surfacePressureBar": 1.01325, "waterType": "salt"})";
  // A segment's second element is its depth and its third the duration, so -40 here is a time and
  // -30 in the next string is a depth. These strings are named locals because the tables below
  // keep only their c_str() pointers; a temporary would leave those dangling.
  const std::string calculate = R"({"segments": [[0, 30, -40]], "tank": [12, 200], )" + config + "}";
  const std::string shallow = R"({"segments": [[0, -30, 10]], "tank": [12, 200], )" + config + "}";
  const std::string empty_tank = R"({"segments": [[0, 30, 10]], "tank": [0, 200], )" + config + "}";
  const std::string spent = R"({"segments": [[0, 30, 10]], "tank": [12, 200], )" + config +
                            R"(, "reserveFraction": -1})";
  // Both size and start pressure are 0, and the expected sentence is about the size, so this row
  // also fixes which one is reported.
  const std::string nothing = R"({"outboundSegments": [[0, 25, 20]], "tank": [0, 0], )" + config +
                              R"(, "reserveFraction": 0.3})";
  const Refusal calculate_cases[] = {
      {calculate.c_str(), "Segment 1 duration must be between 0 and 100000 min. It is -40.0 min."},
      {shallow.c_str(), "Segment 1 depth must be between 0 and 1000 m. It is -30.0 m."},
      {empty_tank.c_str(), "Cylinder size must be more than 0 L."},
  };
  expect_refusals("consumption_calculate", calculate_cases, true);
  // reserveFraction is a share of the cylinder, not a pressure, so -1 falls below the range of 0
  // to 1.
  const Refusal max_time_cases[] = {{spent.c_str(), "Reserve must be between 0 and 1 of the cylinder."}};
  expect_refusals("consumption_max_time", max_time_cases, true);
  const Refusal turn_cases[] = {{nothing.c_str(), "Cylinder size must be more than 0 L."}};
  // The true argument sends the rows through run_async; these consumption commands have no
  // synchronous registration.
  expect_refusals("consumption_turn_pressure", turn_cases, true);
}

}  // namespace
}  // namespace benthorix::shell
