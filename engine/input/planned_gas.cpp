/*
 * Reads planned gases from JSON by way of two constant field tables. A table row ties a key to a
 * member, its reader and its missing-field policy, and the row's position is also its index in the
 * array form, so moving a row changes which element fills which member. The gas reader calls the
 * limits reader for its two nested records, and the list reader applies the gas reader to the
 * elements.
 */
#include "engine/input/planned_gas.hpp"

#include <array>

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using P = FieldPolicy;

// Neither row is required, so both {} and [] give a record with no limits set, while [1.2, 40]
// fills both.
constexpr std::array<Field<GasCircuitLimits>, 2> kLimitsFields{
    field<&GasCircuitLimits::max_ppo2, read_optional<read_f64>>("maxPpo2", P::MayBeLeftOff),
    field<&GasCircuitLimits::switch_depth_m, read_optional<read_f64>>("switchDepthM", P::MayBeLeftOff),
};

// Elements 1 to 7 cannot be left off the end of the array form; 0 and 8 to 12 can.
constexpr std::array<Field<PlannedGas>, 13> kGasFields{
    field<&PlannedGas::id, read_optional<read_string>>("id", P::MayBeLeftOff),
    field<&PlannedGas::o2_percent, read_f64>("o2Percent", P::Required),
    field<&PlannedGas::he_percent, read_f64>("hePercent", P::Required),
    field<&PlannedGas::switch_depth_m, read_optional<read_f64>>("switchDepthM", P::OptionalByPosition),
    field<&PlannedGas::use_type, deserialize_gas_use_type>("useType", P::Required),
    field<&PlannedGas::tank_size_l, read_optional<read_f64>>("tankSizeL", P::OptionalByPosition),
    field<&PlannedGas::working_pressure_bar, read_optional<read_f64>>("workingPressureBar", P::OptionalByPosition),
    field<&PlannedGas::color, read_optional<read_string>>("color", P::OptionalByPosition),
    field<&PlannedGas::volume_multiplier, read_f64>("volumeMultiplier", P::Defaulted),
    field<&PlannedGas::max_ppo2, read_optional<read_f64>>("maxPpo2", P::MayBeLeftOff),
    field<&PlannedGas::limits_oc, deserialize_gas_circuit_limits>("limitsOc", P::MayBeLeftOff),
    field<&PlannedGas::limits_ccr, deserialize_gas_circuit_limits>("limitsCcr", P::MayBeLeftOff),
    field<&PlannedGas::offboard_diluent, read_bool>("offboardDiluent", P::Defaulted),
};

}  // namespace

ReadResult<std::optional<GasCircuitLimits>> deserialize_gas_circuit_limits(const nlohmann::json& value) {
  // Null has to be caught before read_record, which rejects it as an invalid type. An empty object
  // goes on and yields a present but empty record.
  if (value.is_null()) return std::optional<GasCircuitLimits>();
  auto limits = read_record(value, RecordShape{"GasCircuitLimits"}, kLimitsFields);
  if (!limits) return std::unexpected(std::move(limits.error()));
  return std::optional<GasCircuitLimits>(*limits);
}

ReadResult<PlannedGas> deserialize_planned_gas(const nlohmann::json& value) {
  // No defaults are passed, so a gas without volumeMultiplier keeps 1.0 from the member
  // initialiser.
  return read_record(value, RecordShape{"PlannedGas"}, kGasFields);
}

ReadResult<std::vector<PlannedGas>> deserialize_planned_gases(const nlohmann::json& value) {
  return read_list<deserialize_planned_gas>(value);
}

}  // namespace benthorix::engine::input
