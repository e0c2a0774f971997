/*
 * Reads a whole plan configuration with a single field table that ties each struct member to its
 * JSON key, its reader and its rule for absence. The generic record reader walks that table for
 * both the object and the array form, so there is no per-member code elsewhere in the file. Nested
 * records, lists and enumerations are handed to their own readers, and an error from one of them
 * surfaces as the error of the plan configuration.
 */
#include "engine/input/plan_config.hpp"

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using P = FieldPolicy;
using C = PlanConfig;
// Short name for the key list, whose indices must run in step with the rows of the table below. A
// row's place fixes its array-form position while its key index fixes its object-form name, so a
// mismatch would make the two forms fill different members. Inserting a member in the middle
// shifts the later positions and changes the meaning of existing arrays; adding one at the end
// does not. Since the table is constexpr, an index past 51 is rejected when compiling.
constexpr const auto& kKeys = kPlanConfigKeys;

// Declared order. Required: the seven members every plan must name (position 3, gfSolverManual,
// may be missing even in the array form). Null is refused wherever the reader refuses it: only
// the optional members take null as absent.
constexpr std::array<Field<C>, 52> kPlanConfigFields{
    field<&C::algorithm, deserialize_deco_algorithm>(kKeys[0], P::Required),
    field<&C::gf_low, read_f64>(kKeys[1], P::Required),
    field<&C::gf_high, read_f64>(kKeys[2], P::Required),
    field<&C::gf_solver_manual, read_bool>(kKeys[3], P::Defaulted),
    field<&C::ccr_mode, read_bool>(kKeys[4], P::Required),
    field<&C::ccr_setpoints, deserialize_ccr_setpoints>(kKeys[5], P::Required),
    field<&C::water_type, deserialize_water_type>(kKeys[6], P::Required),
    field<&C::altitude_m, read_f64>(kKeys[7], P::Required),
    field<&C::descent_segments, deserialize_descent_segments>(kKeys[8], P::Defaulted),
    field<&C::ascent_rates, deserialize_ascent_rates>(kKeys[9], P::Defaulted),
    field<&C::max_ppo2_bottom, read_f64>(kKeys[10], P::Defaulted),
    field<&C::max_ppo2_deco, read_f64>(kKeys[11], P::Defaulted),
    field<&C::stop_increment_m, read_f64>(kKeys[12], P::Defaulted),
    field<&C::last_stop_depth_m, read_f64>(kKeys[13], P::Defaulted),
    field<&C::min_stop_time_min, read_f64>(kKeys[14], P::Defaulted),
    field<&C::icd_config, deserialize_plan_icd_config>(kKeys[15], P::MayBeLeftOff),
    field<&C::working_sac_l_per_min, read_f64>(kKeys[16], P::Defaulted),
    field<&C::deco_sac_l_per_min, read_f64>(kKeys[17], P::Defaulted),
    field<&C::thalmann_variant, deserialize_thalmann_variant>(kKeys[18], P::Defaulted),
    field<&C::first_stop_policy, deserialize_first_stop_policy>(kKeys[19], P::Defaulted),
    field<&C::ccr_deco_setpoint_bar, read_optional<read_f64>>(kKeys[20], P::MayBeLeftOff),
    field<&C::ccr_bailout_working_sac_l_per_min, read_optional<read_f64>>(kKeys[21], P::MayBeLeftOff),
    field<&C::ccr_bailout_deco_sac_l_per_min, read_optional<read_f64>>(kKeys[22], P::MayBeLeftOff),
    field<&C::ccr_bailout_deco_delay_min, read_optional<read_f64>>(kKeys[23], P::MayBeLeftOff),
    field<&C::ccr_metabolic_o2_l_per_min, read_optional<read_f64>>(kKeys[24], P::MayBeLeftOff),
    field<&C::ccr_diluent_sac_l_per_min, read_optional<read_f64>>(kKeys[25], P::MayBeLeftOff),
    field<&C::ccr_gas_reserve_multiple, read_optional<read_f64>>(kKeys[26], P::MayBeLeftOff),
    field<&C::ccr_o2_cylinder_l, read_optional<read_f64>>(kKeys[27], P::MayBeLeftOff),
    field<&C::ccr_o2_start_pressure_bar, read_optional<read_f64>>(kKeys[28], P::MayBeLeftOff),
    field<&C::ccr_loop_volume_l, read_optional<read_f64>>(kKeys[29], P::MayBeLeftOff),
    field<&C::ccr_mask_clear_count, read_optional<read_u32>>(kKeys[30], P::MayBeLeftOff),
    field<&C::ccr_mask_clear_volume_l, read_optional<read_f64>>(kKeys[31], P::MayBeLeftOff),
    field<&C::ccr_diluent_flush_count, read_optional<read_u32>>(kKeys[32], P::MayBeLeftOff),
    field<&C::ccr_flush_loop_volumes, read_optional<read_f64>>(kKeys[33], P::MayBeLeftOff),
    field<&C::ccr_wing_lift_l, read_optional<read_f64>>(kKeys[34], P::MayBeLeftOff),
    field<&C::ccr_wing_from_diluent, read_optional<read_bool>>(kKeys[35], P::MayBeLeftOff),
    field<&C::ccr_suit_lift_l, read_optional<read_f64>>(kKeys[36], P::MayBeLeftOff),
    field<&C::ccr_suit_from_diluent, read_optional<read_bool>>(kKeys[37], P::MayBeLeftOff),
    field<&C::ccr_diluent_buffer_l, read_optional<read_f64>>(kKeys[38], P::MayBeLeftOff),
    field<&C::ccr_o2_working_workload, read_optional<deserialize_workload>>(kKeys[39], P::MayBeLeftOff),
    field<&C::ccr_o2_deco_workload, read_optional<deserialize_workload>>(kKeys[40], P::MayBeLeftOff),
    field<&C::ccr_loop_mode, read_optional<deserialize_ccr_loop_kind>>(kKeys[41], P::MayBeLeftOff),
    field<&C::hybrid_config, deserialize_hybrid_config>(kKeys[42], P::MayBeLeftOff),
    field<&C::include_tissues, read_bool>(kKeys[43], P::Defaulted),
    field<&C::air_breaks, deserialize_air_break_config>(kKeys[44], P::MayBeLeftOff),
    field<&C::scrubber_duration_min, read_optional<read_f64>>(kKeys[45], P::MayBeLeftOff),
    field<&C::gas_reserve, deserialize_gas_reserve_policy>(kKeys[46], P::MayBeLeftOff),
    field<&C::overrun_config, deserialize_overrun_config>(kKeys[47], P::MayBeLeftOff),
    field<&C::loop_mode, deserialize_loop_mode>(kKeys[48], P::Defaulted),
    field<&C::contingency_config, deserialize_contingency_config>(kKeys[49], P::MayBeLeftOff),
    field<&C::safety_stop, deserialize_safety_stop>(kKeys[50], P::MayBeLeftOff),
    field<&C::water_temperature_c, read_optional<read_f64>>(kKeys[51], P::MayBeLeftOff),
};

}  // namespace

// The policies split by member type. Defaulted rows are plain members that keep the initialiser
// from PlanConfig when absent, so stop_increment_m stays 3.0. MayBeLeftOff rows are std::optional
// members that stay empty, leaving "not given" distinct from a given zero. An array of eight
// elements ends at altitudeM, position 7, and leaves positions 8 to 51 to these two rules. A new
// member therefore needs its default in the struct, its key in the list and its row here.
ReadResult<PlanConfig> deserialize_plan_config(const nlohmann::json& value) {
  return read_record(value, RecordShape{"PlanConfig"}, kPlanConfigFields);
}

}  // namespace benthorix::engine::input
