/*
 * Checks the plan input reader against fixture files and against small documents built in place.
 * The summary functions write a read record back as JSON; a valid fixture must give the summary
 * stored beside it, and that summary must read to an equal record. The error fixtures patch a
 * valid document and compare the exact message. The remaining tests cover the lookup of the
 * `input` argument, the accepted forms of a record, the preceding dives and the independence of
 * copies.
 */
#include "engine/input/plan_input.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/input/json_text.hpp"

namespace benthorix::engine::input {
namespace {

using nlohmann::json;

// Reports problems with EXPECT and not ASSERT, since a fatal assertion needs a function returning
// void. After a failure the caller therefore goes on, with a null document when the text did not
// parse.
json load_testdata(const std::string& name) {
  std::ifstream file(std::string(BENTHORIX_SOURCE_DIR) + "/engine/input/testdata/" + name);
  EXPECT_TRUE(file) << name;
  std::stringstream text;
  text << file.rdbuf();
  auto parsed = parse_json_text(text.str());
  EXPECT_TRUE(parsed.has_value()) << name;
  return parsed.value_or(json());
}

// ---- Summary: every member of a read record, in the input's own key names --------------------
// The summary holds what the reader stored, every default filled in and every absent member as
// null, so it is itself a plan input that reads to the same record.

template <class T>
json opt(const std::optional<T>& value) {
  return value ? json(*value) : json();
}
// For held types that need a writer of their own. `write` is not called for an absent value, which
// becomes null as in the overload above.
template <class T, class F>
json opt(const std::optional<T>& value, F&& write) {
  return value ? write(*value) : json();
}
template <class T, class F>
json list(const std::vector<T>& values, F&& write) {
  // Starts as an array so that an empty vector is written as [] and not as null, which a default
  // json would remain if nothing were pushed.
  json out = json::array();
  for (const T& v : values) out.push_back(write(v));
  return out;
}
json name(std::string_view text) { return json(std::string(text)); }

json summary_limits(const GasCircuitLimits& l) {
  return {{"maxPpo2", opt(l.max_ppo2)}, {"switchDepthM", opt(l.switch_depth_m)}};
}

// Plain members are written as they are, optional ones through opt, so a gas has the same keys
// whatever was given. The two limits become objects of their own, or null.
json summary_gas(const PlannedGas& g) {
  return {{"id", opt(g.id)},
          {"o2Percent", g.o2_percent},
          {"hePercent", g.he_percent},
          {"switchDepthM", opt(g.switch_depth_m)},
          {"useType", name(to_string(g.use_type))},
          {"tankSizeL", opt(g.tank_size_l)},
          {"workingPressureBar", opt(g.working_pressure_bar)},
          {"color", opt(g.color)},
          {"volumeMultiplier", g.volume_multiplier},
          {"maxPpo2", opt(g.max_ppo2)},
          {"limitsOc", opt(g.limits_oc, summary_limits)},
          {"limitsCcr", opt(g.limits_ccr, summary_limits)},
          {"offboardDiluent", g.offboard_diluent}};
}

json summary_level(const DiveLevel& l) {
  return {{"depthM", l.depth_m},
          {"bottomTimeMin", l.bottom_time_min},
          {"timeMode", name(to_string(l.time_mode))},
          {"ndlMarginMin", l.ndl_margin_min}};
}

// The kind is used as an index into kSetpointSwitchNames, so that table must follow the numbering
// of the kinds. The switch is nested as type and value, the shape in which the input gives it.
json summary_setpoint(const CcrSetpoint& s) {
  return {{"ppo2Bar", s.ppo2_bar},
          {"switch",
           {{"type", name(kSetpointSwitchNames[static_cast<std::size_t>(s.switch_at.kind)])},
            {"value", s.switch_at.value}}}};
}

// No member is optional here; the record as a whole is, and summary_config writes the null when it
// is absent.
json summary_icd(const IcdCheckConfig& c) {
  return {{"checkN2FractionIncrease", c.check_n2_fraction_increase},
          {"maxN2FractionIncrease", c.max_n2_fraction_increase},
          {"checkHeFractionDecrease", c.check_he_fraction_decrease},
          {"maxHeFractionDecrease", c.max_he_fraction_decrease},
          {"checkPpn2Increase", c.check_ppn2_increase},
          {"maxPpn2Increase", c.max_ppn2_increase},
          {"checkPpheDecrease", c.check_pphe_decrease},
          {"maxPpheDecrease", c.max_pphe_decrease},
          {"checkCeilingSwitch", c.check_ceiling_switch},
          {"checkEadConsistency", c.check_ead_consistency},
          {"eadToleranceM", c.ead_tolerance_m},
          {"minDepthM", c.min_depth_m}};
}

json summary_inert(const InertSplit& s) { return {{"n2Percent", s.n2_percent}, {"hePercent", s.he_percent}}; }

// The members of a model have snake_case keys, unlike most of the document, while the values of
// "kind" are camelCase. Both must stay as the reader knows them, because the summary is read again
// as input.
json summary_scr_model(const ScrModel& m) {
  if (const auto* v = std::get_if<ScrModel::MaintainFloor>(&m.value)) {
    return {{"kind", "maintainFloor"},
            {"floor_ppo2_bar", v->floor_ppo2_bar},
            {"metabolic_o2_l_per_min", v->metabolic_o2_l_per_min},
            {"loop_volume_l", v->loop_volume_l}};
  }
  if (const auto* v = std::get_if<ScrModel::FixedInterval>(&m.value)) {
    return {{"kind", "fixedInterval"},
            {"interval_min", v->interval_min},
            {"metabolic_o2_l_per_min", v->metabolic_o2_l_per_min},
            {"loop_volume_l", v->loop_volume_l}};
  }
  // Not tested first, since the two other alternatives have returned above. With a further
  // alternative std::get would throw here instead of writing a wrong kind.
  const auto& v = std::get<ScrModel::ConstantFlow>(m.value);
  return {{"kind", "constantFlow"},
          {"flow_l_per_min", v.flow_l_per_min},
          {"metabolic_o2_l_per_min", v.metabolic_o2_l_per_min}};
}

// The inert fallback belongs to the manual and semi-closed modes only, and the semi-closed one
// nests its own tagged model.
json summary_loop_mode(const LoopMode& m) {
  if (const auto* v = std::get_if<LoopMode::Manual>(&m.value)) {
    return {{"kind", "manual"},
            {"target_ppo2_bar", v->target_ppo2_bar},
            {"inert_fallback", opt(v->inert_fallback, summary_inert)}};
  }
  if (const auto* v = std::get_if<LoopMode::SemiClosed>(&m.value)) {
    return {{"kind", "semiClosed"},
            {"model", summary_scr_model(v->model)},
            {"inert_fallback", opt(v->inert_fallback, summary_inert)}};
  }
  // Reached by whatever is neither manual nor semi-closed. A new alternative needs its own branch
  // above, or it would be written as a setpoint mode without notice.
  return {{"kind", "setpoint"}};
}

// The shorter form of the model used by the contingency settings. It has no metabolic rate and no
// loop volume; the contingency record holds those beside it, as metabolicO2LPerMin and
// loopVolumeL.
json summary_scr_model_config(const ScrModelConfig& m) {
  if (const auto* v = std::get_if<ScrModelConfig::MaintainFloor>(&m.value)) {
    return {{"kind", "maintainFloor"}, {"floor_ppo2_bar", v->floor_ppo2_bar}};
  }
  if (const auto* v = std::get_if<ScrModelConfig::FixedInterval>(&m.value)) {
    return {{"kind", "fixedInterval"}, {"interval_min", v->interval_min}};
  }
  // As in summary_scr_model, std::get throws if the value is not the one alternative left.
  return {{"kind", "constantFlow"}, {"flow_l_per_min", std::get<ScrModelConfig::ConstantFlow>(m.value).flow_l_per_min}};
}

json summary_contingency(const ContingencyConfig& c) {
  return {{"enabled", c.enabled},
          {"manualTargetPpo2Bar", c.manual_target_ppo2_bar},
          {"loopGasIndices", c.loop_gas_indices},
          {"includeCompleteProfile", c.include_complete_profile},
          {"exitTimeMin", opt(c.exit_time_min)},
          {"semiClosed", opt(c.semi_closed,
                             [](const ScrConfig& s) {
                               // The explicit json is needed: a lambda cannot deduce its return
                               // type from a bare braced list.
                               return json{{"model", summary_scr_model_config(s.model)},
                                           {"flushLoopVolumes", s.flush_loop_volumes}};
                             })},
          {"loopVolumeL", c.loop_volume_l},
          {"manualAddWasteFactor", c.manual_add_waste_factor},
          {"metabolicO2LPerMin", opt(c.metabolic_o2_l_per_min)}};
}

json summary_frontier(const FrontierConfig& f) {
  return {{"dwellStepS", f.dwell_step_s},
          {"maxDwellPerStopS", f.max_dwell_per_stop_s},
          {"maxLabelsPerDepth", f.max_labels_per_depth},
          {"dominanceEpsilon", f.dominance_epsilon},
          {"maxRuntimeMs", f.max_runtime_ms},
          {"lambdaValues", f.lambda_values},
          {"buhlmannWeight", f.buhlmann_weight},
          {"thalmannWeight", f.thalmann_weight}};
}

// The two weights can occur twice in one document, here and inside frontierConfig. Each pair is
// written from its own record, so a mix-up in the reader shows when the fixture gives them
// different values.
json summary_hybrid(const HybridPlanConfig& h) {
  return {{"buhlmannWeight", h.buhlmann_weight},
          {"thalmannWeight", h.thalmann_weight},
          {"ceilingPolicy", name(to_string(h.ceiling_policy))},
          {"buhlmannConservatismMultiplier", h.buhlmann_conservatism_multiplier},
          {"thalmannConservatismMultiplier", h.thalmann_conservatism_multiplier},
          {"frontierConfig", opt(h.frontier_config, summary_frontier)},
          {"exposeModelDisagreement", h.expose_model_disagreement}};
}

// One writer for the four reserve rules of a gasReserve, which are the back, stage, deco and
// bailout gas.
json summary_rule(const GasReserveRule& r) {
  return {{"kind", name(to_string(r.kind))},
          {"fixedBar", opt(r.fixed_bar)},
          {"stressSacMultiplier", opt(r.stress_sac_multiplier)},
          {"teamDivers", opt(r.team_divers)}};
}

// Writes the configuration of the planned dive and of a preceding dive alike. A new member of
// PlanConfig belongs here and in the stored summaries. If an optional one is missing from both,
// only the second read of the fixture test can notice, and only when the fixture gives it
// something other than its default.
json summary_config(const PlanConfig& c) {
  // Wraps the call because to_string is an overloaded name, which cannot be passed to opt as a
  // function by itself.
  const auto workload = [](Workload w) { return name(to_string(w)); };
  return {
      {"algorithm", name(to_string(c.algorithm))},
      {"gfLow", c.gf_low},
      {"gfHigh", c.gf_high},
      {"gfSolverManual", c.gf_solver_manual},
      {"ccrMode", c.ccr_mode},
      {"ccrSetpoints", list(c.ccr_setpoints, summary_setpoint)},
      {"waterType", name(water_type_name(c.water_type))},
      {"altitudeM", c.altitude_m},
      {"descentSegments", list(c.descent_segments,
                               [](const DescentSegment& s) {
                                 return json{{"toDepthM", opt(s.to_depth_m)}, {"rateMPerMin", s.rate_m_per_min}};
                               })},
      {"ascentRates",
       {{"maxDepthToFirstStop", c.ascent_rates.max_depth_to_first_stop},
        {"betweenStops", c.ascent_rates.between_stops},
        {"lastStopToSurface", c.ascent_rates.last_stop_to_surface}}},
      {"maxPpo2Bottom", c.max_ppo2_bottom},
      {"maxPpo2Deco", c.max_ppo2_deco},
      {"stopIncrementM", c.stop_increment_m},
      {"lastStopDepthM", c.last_stop_depth_m},
      {"minStopTimeMin", c.min_stop_time_min},
      {"icdConfig", opt(c.icd_config, summary_icd)},
      {"workingSacLPerMin", c.working_sac_l_per_min},
      {"decoSacLPerMin", c.deco_sac_l_per_min},
      {"thalmannVariant", name(to_string(c.thalmann_variant))},
      {"firstStopPolicy", name(to_string(c.first_stop_policy))},
      {"ccrDecoSetpointBar", opt(c.ccr_deco_setpoint_bar)},
      {"ccrBailoutWorkingSacLPerMin", opt(c.ccr_bailout_working_sac_l_per_min)},
      {"ccrBailoutDecoSacLPerMin", opt(c.ccr_bailout_deco_sac_l_per_min)},
      {"ccrBailoutDecoDelayMin", opt(c.ccr_bailout_deco_delay_min)},
      {"ccrMetabolicO2LPerMin", opt(c.ccr_metabolic_o2_l_per_min)},
      {"ccrDiluentSacLPerMin", opt(c.ccr_diluent_sac_l_per_min)},
      {"ccrGasReserveMultiple", opt(c.ccr_gas_reserve_multiple)},
      {"ccrO2CylinderL", opt(c.ccr_o2_cylinder_l)},
      {"ccrO2StartPressureBar", opt(c.ccr_o2_start_pressure_bar)},
      {"ccrLoopVolumeL", opt(c.ccr_loop_volume_l)},
      {"ccrMaskClearCount", opt(c.ccr_mask_clear_count)},
      {"ccrMaskClearVolumeL", opt(c.ccr_mask_clear_volume_l)},
      {"ccrDiluentFlushCount", opt(c.ccr_diluent_flush_count)},
      {"ccrFlushLoopVolumes", opt(c.ccr_flush_loop_volumes)},
      {"ccrWingLiftL", opt(c.ccr_wing_lift_l)},
      {"ccrWingFromDiluent", opt(c.ccr_wing_from_diluent)},
      {"ccrSuitLiftL", opt(c.ccr_suit_lift_l)},
      {"ccrSuitFromDiluent", opt(c.ccr_suit_from_diluent)},
      {"ccrDiluentBufferL", opt(c.ccr_diluent_buffer_l)},
      {"ccrO2WorkingWorkload", opt(c.ccr_o2_working_workload, workload)},
      {"ccrO2DecoWorkload", opt(c.ccr_o2_deco_workload, workload)},
      {"ccrLoopMode", opt(c.ccr_loop_mode, [](CcrLoopKind k) { return name(to_string(k)); })},
      {"hybridConfig", opt(c.hybrid_config, summary_hybrid)},
      {"includeTissues", c.include_tissues},
      {"airBreaks", opt(c.air_breaks,
                        [](const AirBreakConfig& a) {
                          return json{{"enabled", a.enabled},
                                      {"cnsTriggerPercent", opt(a.cns_trigger_percent)},
                                      {"runtimeTriggerMin", opt(a.runtime_trigger_min)},
                                      {"decoIntervalMin", a.deco_interval_min},
                                      {"breakDurationMin", a.break_duration_min},
                                      {"breakGasIndex", opt(a.break_gas_index)},
                                      {"breakSetpointBar", opt(a.break_setpoint_bar)}};
                        })},
      {"scrubberDurationMin", opt(c.scrubber_duration_min)},
      {"gasReserve", opt(c.gas_reserve,
                         [](const GasReservePolicy& p) {
                           return json{{"backGas", opt(p.back_gas, summary_rule)},
                                       {"stageGas", opt(p.stage_gas, summary_rule)},
                                       {"decoGas", opt(p.deco_gas, summary_rule)},
                                       {"bailoutGas", opt(p.bailout_gas, summary_rule)}};
                         })},
      {"overrunConfig", opt(c.overrun_config,
                            [](const OverrunConfig& o) {
                              // Rows are written in their stored order, and JSON arrays compare by
                              // position, so a reader that reordered them would fail the fixture
                              // test.
                              return json{{"enabled", o.enabled},
                                          {"rows", list(o.rows, [](const OverrunRow& r) {
                                             return json{{"extraTimeMin", r.extra_time_min},
                                                         {"extraDepthM", r.extra_depth_m}};
                                           })}};
                            })},
      {"loopMode", summary_loop_mode(c.loop_mode)},
      {"contingencyConfig", opt(c.contingency_config, summary_contingency)},
      {"safetyStop", opt(c.safety_stop,
                         [](const SafetyStopConfig& s) {
                           return json{{"depthM", s.depth_m}, {"durationMin", s.duration_min}};
                         })},
      {"waterTemperatureC", opt(c.water_temperature_c)},
  };
}

// The keys are those of the reader's own field table, which is what allows the result to be read
// again as a plan input.
json summary_input(const PlanInput& input) {
  return {{"levels", list(input.levels, summary_level)},
          {"gases", list(input.gases, summary_gas)},
          {"config", summary_config(input.config)},
          {"precedingDives", list(input.preceding_dives,
                                  [](const PrecedingDive& d) {
                                    // An absent configuration stays null. It is not replaced by
                                    // that of the planned dive, so the summary shows what was read
                                    // and not what a planner would use.
                                    return json{{"startOffsetMin", d.start_offset_min},
                                                {"levels", list(d.levels, summary_level)},
                                                {"gases", list(d.gases, summary_gas)},
                                                {"config", opt(d.config, summary_config)}};
                                  })},
          {"startOffsetMin", opt(input.start_offset_min)},
          {"surfaceIntervalOverrideMin", opt(input.surface_interval_override_min)}};
}

// ---- Golden fixtures --------------------------------------------------------------------------

constexpr const char* kValidFixtures[] = {
    "plan_input_open_circuit",
    "plan_input_closed_circuit",
    "plan_input_web_interface",
};

// Two checks per fixture: the record must match the stored summary, and the summary must read back
// to the same record. The second one covers the defaults as well, since the summary spells them
// out where the fixture left them off.
TEST(PlanInputFixtures, EachValidDocumentReadsToItsSummary) {
  // Taken as std::string so that the file endings can be added with +.
  for (const std::string fixture : kValidFixtures) {
    SCOPED_TRACE(fixture);
    const auto read = deserialize_plan_input(load_testdata(fixture + ".json"));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    const json expected = load_testdata(fixture + ".summary.json");
    // JSON numbers compare by value across integer and floating types, so a 30 in the file equals
    // the 30.0 written from a double. On failure the whole summary is printed, indented by two.
    EXPECT_EQ(summary_input(*read), expected) << summary_input(*read).dump(2);

    // The summary is a plan input itself and reads to the same record.
    const auto again = deserialize_plan_input(expected);
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_EQ(*again, *read);
  }
}

// A case names a base document, a list of patch operations and the message expected after them.
// The base is loaded anew for each case, so the changes of one do not reach the next.
TEST(PlanInputFixtures, EachErrorCaseFailsWithItsExactText) {
  const json cases = load_testdata("read_errors.json");
  ASSERT_TRUE(cases.is_array());
  // Without this an empty file would pass, as the loop below would check nothing.
  ASSERT_FALSE(cases.empty());
  for (const json& c : cases) {
    const std::string name = c.at("case");
    SCOPED_TRACE(name);
    json document = load_testdata(c.at("base"));
    // Operations are applied one at a time in file order, so a later one sees the result of those
    // before it.
    for (const json& op : c.at("patch")) {
      // A whole-document replacement written by hand: not every patch implementation allows it.
      if (op.at("path") == "" && op.at("op") == "replace") {
        document = op.at("value");
      } else {
        // patch expects an array of operations, hence the array around the single one. It returns
        // a new document, and throws if the operation cannot be applied, which fails the test
        // instead of reading an unpatched base.
        document = document.patch(json::array({op}));
      }
    }
    const auto read = deserialize_plan_input(document);
    // Must end the test when the read succeeded, because error() below is only allowed without a
    // value.
    ASSERT_FALSE(read.has_value()) << "read without error";
    EXPECT_EQ(read.error().message, c.at("error").get<std::string>());
  }
}

// ---- The argument and the document's own rules -------------------------------------------------

TEST(FindPlanInputArg, FindsTheInputInPlaceOrRejectsTheCall) {
  // `expected` holds either the value to be found or the whole rejection text.
  struct Case {
    CommandArguments arguments;
    std::expected<json, std::string> expected;
  };
  // The first three have an "input" key, and its value may be an object, null or a string: the
  // lookup does not judge the type. The other three have none: a different key, an array instead
  // of an object, and raw bytes, which get a reason of their own.
  const Case cases[] = {
      {json{{"input", {{"levels", json::array()}}}, {"other", 1}}, json{{"levels", json::array()}}},
      {json{{"input", nullptr}}, json(nullptr)},
      {json{{"input", "text"}}, json("text")},
      {json{{"inputs", 1}},
       std::unexpected("invalid args `input` for command `plan_dive`: command plan_dive missing required key input")},
      {json::array({1}),
       std::unexpected("invalid args `input` for command `plan_dive`: command plan_dive missing required key input")},
      {std::vector<std::uint8_t>{1, 2},
       std::unexpected("invalid args `input` for command `plan_dive`: command plan_dive expected a value for key "
                       "input but the IPC call used a bytes payload")},
  };
  for (const Case& c : cases) {
    // Found in place: the value is the one the arguments hold, not a copy.
    const auto found = find_plan_input_arg("plan_dive", c.arguments);
    // Once both sides agree on success or failure, the branches below may use the value or the
    // error of either one.
    ASSERT_EQ(found.has_value(), c.expected.has_value());
    if (found) {
      EXPECT_EQ(**found, *c.expected);
      // std::get cannot throw here, since a value is only found in arguments that hold JSON.
      EXPECT_EQ(*found, &std::get<json>(c.arguments).at("input"));
    } else {
      EXPECT_EQ(found.error(), c.expected.error());
    }
  }
}

// Lookup and reading split the work: a null under "input" counts as found, and the reader is the
// one to refuse it, with its own message and without the "invalid args" prefix.
TEST(FindPlanInputArg, NullInputFailsInTheReader) {
  const CommandArguments arguments = json{{"input", nullptr}};
  const auto value = find_plan_input_arg("check_gas_set", arguments);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(deserialize_plan_input(**value).error().message, "invalid type: null, expected struct PlanInput");
}

// The keys given here are enough for a configuration. Were one more required, value() in the tests
// below would throw.
const json kMinimalConfig = {{"algorithm", "Buhlmann"}, {"gfLow", 0.3},   {"gfHigh", 0.8},   {"ccrMode", false},
                             {"ccrSetpoints", json::array()}, {"waterType", "Salt"}, {"altitudeM", 0}};

// Members left off must come out as their defaults: no preceding dives, both optional times
// absent, and a level of Minutes with a margin of 3.0. The integers 30 and 20 are read as doubles.
TEST(PlanInput, ObjectWithTheThreeRequiredMembers) {
  const auto read = deserialize_plan_input(
      json{{"levels", json::array({{{"depthM", 30}, {"bottomTimeMin", 20}}})}, {"gases", json::array()},
           {"config", kMinimalConfig}});
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_TRUE(read->preceding_dives.empty());
  EXPECT_FALSE(read->start_offset_min || read->surface_interval_override_min);
  ASSERT_EQ(read->levels.size(), 1u);
  // The parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(read->levels[0], (DiveLevel{30.0, 20.0, LevelTimeMode::Minutes, 3.0}));
  // The nested configuration must equal the one its own reader gives for the same JSON.
  EXPECT_EQ(read->config, deserialize_plan_config(kMinimalConfig).value());
}

// Every variant must read to a record equal to that of the plain object, so the forms differ only
// in spelling. The cases cover arrays in place of objects, explicit nulls, explicit defaults and
// unknown keys.
TEST(PlanInput, AcceptedFormsReadTheSame) {
  const json object = {{"levels", json::array({{{"depthM", 30}, {"bottomTimeMin", 20}}})},
                       {"gases", json::array()},
                       {"config", kMinimalConfig}};
  struct Case {
    const char* what;
    json value;
  };
  // An array gives the members by position and may stop early: three values fill levels, gases and
  // config, and the rest take their defaults. The array of six states the same defaults outright.
  const Case cases[] = {
      {"array of three", json::array({object["levels"], object["gases"], kMinimalConfig})},
      {"array of six with nulls", json::array({object["levels"], object["gases"], kMinimalConfig, json::array(),
                                               nullptr, nullptr})},
      {"empty precedingDives", [&] {
         // The lambdas change a copy, so `object` stays as it is for the other cases and for the
         // expected record.
         json v = object;
         v["precedingDives"] = json::array();
         return v;
       }()},
      {"null startOffsetMin", [&] {
         json v = object;
         v["startOffsetMin"] = nullptr;
         v["surfaceIntervalOverrideMin"] = nullptr;
         return v;
       }()},
      {"unknown keys everywhere", [&] {
         // "Depthm" differs from "depthM" only in case, yet it is an unknown key: its text value
         // is ignored and the depth stays 30.
         json v = object;
         v["extra"] = {{"anything", 1}};
         v["levels"][0]["Depthm"] = "x";
         v["config"]["vpmConservatism"] = 2;
         return v;
       }()},
      {"level array", [&] {
         // The same array form one level down: 30 is the depth, 20 the bottom time, and time mode
         // and margin take their defaults.
         json v = object;
         v["levels"] = json::array({json::array({30, 20})});
         return v;
       }()},
      {"level with explicit defaults", [&] {
         // Builds {"minutes": null}, the object form of the name, and gives the margin as the
         // integer 3, which equals the default 3.0.
         json v = object;
         v["levels"][0]["timeMode"] = {{"minutes", nullptr}};
         v["levels"][0]["ndlMarginMin"] = 3;
         return v;
       }()},
  };
  // value() throws if the plain object itself is refused, so the variants are not compared with a
  // failed read.
  const PlanInput expected = deserialize_plan_input(object).value();
  for (const Case& c : cases) {
    const auto read = deserialize_plan_input(c.value);
    ASSERT_TRUE(read.has_value()) << c.what << ": " << read.error().message;
    EXPECT_EQ(*read, expected) << c.what;
  }
}

// Covers the values that the other tests leave at their defaults: a NoDeco level whose margin of 5
// replaces the 3.0, and dives before the planned one.
TEST(PlanInput, NoDecoLevelAndPrecedingDives) {
  const json levels = json::array({{{"depthM", 30}, {"bottomTimeMin", 0}, {"timeMode", {{"noDeco", nullptr}}},
                                    {"ndlMarginMin", 5}}});
  // The three dives differ in how they give the configuration: key missing, key null, and fourth
  // place of an array. Only the last must end up with one. Their start offsets are 0, 90 and 200
  // minutes.
  const json dives = json::array({
      {{"startOffsetMin", 0}, {"levels", levels}, {"gases", json::array()}},
      {{"startOffsetMin", 90}, {"levels", levels}, {"gases", json::array()}, {"config", nullptr}},
      json::array({200, levels, json::array(), kMinimalConfig}),
  });
  const auto read = deserialize_preceding_dives(dives);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  // Must end the test on a wrong count, since the lines below index the dives up to 2.
  ASSERT_EQ(read->size(), 3u);
  EXPECT_EQ((*read)[0].levels[0].time_mode, LevelTimeMode::NoDeco);
  EXPECT_EQ((*read)[0].levels[0].ndl_margin_min, 5.0);
  EXPECT_FALSE((*read)[0].config.has_value());
  EXPECT_FALSE((*read)[1].config.has_value());
  EXPECT_EQ((*read)[1].start_offset_min, 90.0);
  ASSERT_TRUE((*read)[2].config.has_value());
  EXPECT_EQ((*read)[2].start_offset_min, 200.0);
}

// Changes a copy at several depths and checks that the source keeps its state: a text in a gas, a
// list inside a preceding dive's configuration, and a list inside an optional record.
TEST(PlanInput, CopyIsDeep) {
  PlanInput source = deserialize_plan_input(load_testdata("plan_input_closed_circuit.json")).value();
  // Adds a preceding dive made from the source's own parts, so the configuration occurs twice and
  // the one nested in a vector and an optional is copied too.
  source.preceding_dives.push_back({0.0, source.levels, source.gases, source.config});
  PlanInput copy = source;
  ASSERT_EQ(copy, source);
  copy.gases[0].color = "changed";
  copy.preceding_dives[0].config->ccr_setpoints.clear();
  // Relies on the fixture having an overrunConfig, because an empty optional must not be
  // dereferenced.
  copy.config.overrun_config->rows.clear();
  EXPECT_FALSE(source.gases[0].color.has_value());
  // The counts come from the fixture, which must keep two setpoints, one overrun row and a first
  // gas without a colour for these checks to hold.
  EXPECT_EQ(source.preceding_dives[0].config->ccr_setpoints.size(), 2u);
  EXPECT_EQ(source.config.overrun_config->rows.size(), 1u);
}

}  // namespace
}  // namespace benthorix::engine::input
