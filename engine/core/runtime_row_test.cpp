/*
 * Pins the enum names and the exact JSON text of a row, first with every optional member set and
 * then with none. Most checks compare a row's whole text, so a renamed, missing or extra key fails
 * as surely as a wrong value. The last test covers the array form that a plan's schedule is
 * written in.
 */
#include "engine/core/runtime_row.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::core {
namespace {

// Density and narcotic depth are quantity types built through invariant(); the other members are
// plain doubles.
GasDetail sample_detail() {
  return GasDetail{.pp_n2_bar = 2.3,
                   .pp_he_bar = 0.0,
                   .fo2_percent = 21.0,
                   .fn2_percent = 79.0,
                   .fhe_percent = 0.0,
                   .density_gl = GasDensityGramsPerLitre::invariant(5.2, "test density"),
                   .end_m = EquivalentNarcoticDepthMeters::invariant(30.0, "test END")};
}

TEST(StepTypeNames, EveryValueInOrder) {
  struct Case {
    StepType type;
    std::string_view name;
  };
  constexpr Case cases[] = {{StepType::Descent, "Descent"},     {StepType::Level, "Level"},
                            {StepType::Stop, "Stop"},           {StepType::Ascent, "Ascent"},
                            {StepType::GasSwitch, "GasSwitch"}, {StepType::SetpointSwitch, "SetpointSwitch"},
                            {StepType::SafetyStop, "SafetyStop"}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Ties each enumerator's number to its place in the table, so reordering the enum fails here
    // even when the names still match.
    EXPECT_EQ(static_cast<std::size_t>(cases[i].type), i);
    EXPECT_EQ(step_type_name(cases[i].type), cases[i].name);
  }
  EXPECT_EQ(circuit_mode_name(CircuitMode::OC), "OC");
  EXPECT_EQ(circuit_mode_name(CircuitMode::CC), "CC");
  EXPECT_EQ(loop_mode_kind_name(LoopModeKind::Setpoint), "setpoint");
  EXPECT_EQ(loop_mode_kind_name(LoopModeKind::Manual), "manual");
  EXPECT_EQ(loop_mode_kind_name(LoopModeKind::SemiClosed), "semiClosed");
}

TEST(RuntimeRowJson, EveryMemberPresentInByteOrder) {
  // The gas label says 21/35 while the detail has no helium: the writer copies the figures and
  // does not check them against each other.
  RuntimeRow row{.time_min = 30.0,
                 .depth_m = 40.0,
                 .ceiling_m = 6.1,
                 .gas = "21/35",
                 .ppo2 = 1.05,
                 .mode = CircuitMode::CC,
                 .step_type = StepType::Level,
                 .cns_percent = 12.5,
                 .otu = 40.25,
                 .tissues = std::vector<planner::CompartmentReport>{{.compartment = 15, .is_leading = true}},
                 .gas_detail = sample_detail(),
                 .loop_mode = LoopModeKind::SemiClosed,
                 .limit_used_percent = 85.0};
  // nlohmann::json keeps object keys sorted, so the tree gives byte order whatever order the
  // fields were added in.
  EXPECT_EQ(write_json(runtime_row_json(row)),
            R"({"ceilingM":6.1,"cnsPercent":12.5,"depthM":40.0,"gas":"21/35",)"
            R"("gasDetail":{"densityGl":5.2,"endM":30.0,"fhePercent":0.0,"fn2Percent":79.0,"fo2Percent":21.0,)"
            R"("ppHeBar":0.0,"ppN2Bar":2.3},"limitUsedPercent":85.0,"loopMode":"semiClosed","mode":"CC",)"
            R"("otu":40.25,"ppo2":1.05,"stepType":"Level","timeMin":30.0,)"
            R"("tissues":[{"compartment":15,"gfPercent":0.0,"halfTimeMin":0.0,"heLoading":0.0,)"
            R"("isControlling":false,"isLeading":true,"mValue":0.0,"n2Loading":0.0,"saturationPercent":0.0}]})");
}

TEST(RuntimeRowJson, AbsentMembersNullOrLeftOut) {
  // A NaN ceiling must come out as null, and an empty gas label as "" and not as a missing key.
  RuntimeRow row{.time_min = 1.5, .depth_m = 3.0, .ceiling_m = NAN, .gas = "", .step_type = StepType::GasSwitch};
  EXPECT_EQ(write_json(runtime_row_json(row)),
            R"({"ceilingM":null,"cnsPercent":0.0,"depthM":3.0,"gas":"","mode":"OC","otu":0.0,"ppo2":null,)"
            R"("stepType":"GasSwitch","timeMin":1.5})");
  // emplace() makes the optional hold an empty vector, which must show as [] and not disappear.
  row.tissues.emplace();
  EXPECT_NE(write_json(runtime_row_json(row)).find(R"("tissues":[])"), std::string::npos);
}

TEST(RuntimeRowJson, WriteRowsUnderKeyInOrder) {
  nlohmann::json object = nlohmann::json::object();
  // The braces become an empty span; the key must still be written.
  write_runtime_rows(object, "thalmannSteps", {});
  EXPECT_EQ(write_json(object), R"({"thalmannSteps":[]})");
  // The times run backwards, 2.0 then 1.0, so a writer that sorted rows by time would fail.
  const std::vector<RuntimeRow> rows{{.time_min = 2.0, .gas = "air"}, {.time_min = 1.0, .gas = "50%"}};
  write_runtime_rows(object, "steps", rows);
  ASSERT_EQ(object["steps"].size(), 2u);
  EXPECT_EQ(object["steps"][0]["gas"], "air");
  EXPECT_EQ(object["steps"][1]["gas"], "50%");
}

}  // namespace
}  // namespace benthorix::engine::core
