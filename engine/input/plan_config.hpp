#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/input/air_break_config.hpp"
#include "engine/input/ascent_rates.hpp"
#include "engine/input/ccr_setpoint.hpp"
#include "engine/input/contingency_config.hpp"
#include "engine/input/descent_segment.hpp"
#include "engine/input/gas_reserve.hpp"
#include "engine/input/hybrid_config.hpp"
#include "engine/input/icd_check_config.hpp"
#include "engine/input/loop_mode.hpp"
#include "engine/input/overrun_config.hpp"
#include "engine/input/plan_enumerations.hpp"
#include "engine/input/read_error.hpp"
#include "engine/input/safety_stop_config.hpp"

namespace benthorix::engine::input {

// The settings of one planned dive, 52 members in declared order. Members are stored as read:
// no range checks; an absent optional member is given its value by the code that uses it.
// The seven required members (algorithm, gf_low, gf_high, ccr_mode, ccr_setpoints, water_type,
// altitude_m) start at zero values here; every other member starts at the reader's default.
// A copy is deep: the lists and optional records belong to the copy alone.
struct PlanConfig {
  DecoAlgorithm algorithm = DecoAlgorithm::Buhlmann;
  double gf_low = 0.0;   // fraction (0.4 = 40 %)
  double gf_high = 0.0;  // fraction
  bool gf_solver_manual = false;
  bool ccr_mode = false;
  std::vector<CcrSetpoint> ccr_setpoints;
  WaterType water_type = WaterType::Salt;
  double altitude_m = 0.0;
  std::vector<DescentSegment> descent_segments = default_descent_segments();
  AscentRates ascent_rates = default_ascent_rates();
  double max_ppo2_bottom = 1.4;
  double max_ppo2_deco = 1.6;
  double stop_increment_m = 3.0;
  double last_stop_depth_m = 3.0;
  double min_stop_time_min = 1.0;
  std::optional<IcdCheckConfig> icd_config;  // absent: default_icd_check_config()
  double working_sac_l_per_min = 20.0;
  double deco_sac_l_per_min = 15.0;
  ThalmannVariant thalmann_variant = ThalmannVariant::VVal79;
  FirstStopPolicy first_stop_policy = FirstStopPolicy::Committed;
  std::optional<double> ccr_deco_setpoint_bar;
  std::optional<double> ccr_bailout_working_sac_l_per_min;
  std::optional<double> ccr_bailout_deco_sac_l_per_min;
  std::optional<double> ccr_bailout_deco_delay_min;
  std::optional<double> ccr_metabolic_o2_l_per_min;
  std::optional<double> ccr_diluent_sac_l_per_min;
  std::optional<double> ccr_gas_reserve_multiple;
  std::optional<double> ccr_o2_cylinder_l;
  std::optional<double> ccr_o2_start_pressure_bar;
  std::optional<double> ccr_loop_volume_l;
  std::optional<std::uint32_t> ccr_mask_clear_count;
  std::optional<double> ccr_mask_clear_volume_l;
  std::optional<std::uint32_t> ccr_diluent_flush_count;
  std::optional<double> ccr_flush_loop_volumes;
  std::optional<double> ccr_wing_lift_l;
  std::optional<bool> ccr_wing_from_diluent;
  std::optional<double> ccr_suit_lift_l;
  std::optional<bool> ccr_suit_from_diluent;
  std::optional<double> ccr_diluent_buffer_l;
  std::optional<Workload> ccr_o2_working_workload;
  std::optional<Workload> ccr_o2_deco_workload;
  std::optional<CcrLoopKind> ccr_loop_mode;
  std::optional<HybridPlanConfig> hybrid_config;
  bool include_tissues = false;
  std::optional<AirBreakConfig> air_breaks;
  std::optional<double> scrubber_duration_min;
  std::optional<GasReservePolicy> gas_reserve;
  std::optional<OverrunConfig> overrun_config;
  LoopMode loop_mode;  // Setpoint
  std::optional<ContingencyConfig> contingency_config;
  std::optional<SafetyStopConfig> safety_stop;
  std::optional<double> water_temperature_c;
  bool operator==(const PlanConfig&) const = default;
};

// JSON keys of the members in declared order (the array-form positions).
inline constexpr std::array<std::string_view, 52> kPlanConfigKeys{
    "algorithm",
    "gfLow",
    "gfHigh",
    "gfSolverManual",
    "ccrMode",
    "ccrSetpoints",
    "waterType",
    "altitudeM",
    "descentSegments",
    "ascentRates",
    "maxPpo2Bottom",
    "maxPpo2Deco",
    "stopIncrementM",
    "lastStopDepthM",
    "minStopTimeMin",
    "icdConfig",
    "workingSacLPerMin",
    "decoSacLPerMin",
    "thalmannVariant",
    "firstStopPolicy",
    "ccrDecoSetpointBar",
    "ccrBailoutWorkingSacLPerMin",
    "ccrBailoutDecoSacLPerMin",
    "ccrBailoutDecoDelayMin",
    "ccrMetabolicO2LPerMin",
    "ccrDiluentSacLPerMin",
    "ccrGasReserveMultiple",
    "ccrO2CylinderL",
    "ccrO2StartPressureBar",
    "ccrLoopVolumeL",
    "ccrMaskClearCount",
    "ccrMaskClearVolumeL",
    "ccrDiluentFlushCount",
    "ccrFlushLoopVolumes",
    "ccrWingLiftL",
    "ccrWingFromDiluent",
    "ccrSuitLiftL",
    "ccrSuitFromDiluent",
    "ccrDiluentBufferL",
    "ccrO2WorkingWorkload",
    "ccrO2DecoWorkload",
    "ccrLoopMode",
    "hybridConfig",
    "includeTissues",
    "airBreaks",
    "scrubberDurationMin",
    "gasReserve",
    "overrunConfig",
    "loopMode",
    "contingencyConfig",
    "safetyStop",
    "waterTemperatureC",
};

// The plan configuration in object form (unknown keys skipped, the seven required members
// reported in declared order after every present key was read) or array form (positions 0 to 7
// but 3 required, later ones defaulted when the array ends). Anything else, null included, is
// an invalid type, expected "struct PlanConfig".
ReadResult<PlanConfig> deserialize_plan_config(const nlohmann::json& value);

}  // namespace benthorix::engine::input
