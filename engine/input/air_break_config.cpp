/*
 * Reads the air break settings from JSON through a table that ties each key to a member, a value
 * reader and a rule on absence. The table order is also the order of elements in the array form,
 * so moving a row changes which element fills which member.
 */
#include "engine/input/air_break_config.hpp"

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using P = FieldPolicy;
using A = AirBreakConfig;

// The triggers may be left off an array too, so an array of one to three elements is short at
// position 3.
constexpr std::array<Field<A>, 7> kAirBreakFields{
    field<&A::enabled, read_bool>("enabled", P::Required),
    field<&A::cns_trigger_percent, read_optional<read_f64>>("cnsTriggerPercent", P::MayBeLeftOff),
    field<&A::runtime_trigger_min, read_optional<read_f64>>("runtimeTriggerMin", P::MayBeLeftOff),
    field<&A::deco_interval_min, read_f64>("decoIntervalMin", P::Required),
    field<&A::break_duration_min, read_f64>("breakDurationMin", P::Required),
    field<&A::break_gas_index, deserialize_optional_count>("breakGasIndex", P::MayBeLeftOff),
    field<&A::break_setpoint_bar, read_optional<read_f64>>("breakSetpointBar", P::MayBeLeftOff),
};

// Reads a record that must be present; null is an error at this level, so the optional wrapper
// below has to handle it first.
ReadResult<AirBreakConfig> read_air_break_config(const nlohmann::json& value) {
  return read_record(value, RecordShape{"AirBreakConfig"}, kAirBreakFields);
}

}  // namespace

ReadResult<std::optional<AirBreakConfig>> deserialize_air_break_config(const nlohmann::json& value) {
  return read_optional<read_air_break_config>(value);
}

}  // namespace benthorix::engine::input
