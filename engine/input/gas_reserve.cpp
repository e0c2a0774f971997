/*
 * Reads the gas reserve settings in three levels: the policy table sends each role to the rule
 * reader, the rule table sends "kind" to the enumeration reader, and the outer two levels map null
 * to absent. Fields are read independently of the kind, so nothing here ties "fixedBar" to the
 * FixedBar rule.
 */
#include "engine/input/gas_reserve.hpp"

#include "engine/input/enum_reader.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using P = FieldPolicy;
using R = GasReserveRule;
using G = GasReservePolicy;

// Just "kind" is required, so ["Thirds"] is a complete rule in array form. Elements are matched by
// position, which makes the entry order part of the accepted input.
constexpr std::array<Field<R>, 4> kRuleFields{
    field<&R::kind, deserialize_gas_reserve_kind>("kind", P::Required),
    field<&R::fixed_bar, read_optional<read_f64>>("fixedBar", P::MayBeLeftOff),
    field<&R::stress_sac_multiplier, read_optional<read_f64>>("stressSacMultiplier", P::MayBeLeftOff),
    field<&R::team_divers, read_optional<read_u32>>("teamDivers", P::MayBeLeftOff),
};

// In the array form a role is skipped with null: [null, ["Halves"]] sets the stage gas alone.
constexpr std::array<Field<G>, 4> kPolicyFields{
    field<&G::back_gas, deserialize_gas_reserve_rule>("backGas", P::MayBeLeftOff),
    field<&G::stage_gas, deserialize_gas_reserve_rule>("stageGas", P::MayBeLeftOff),
    field<&G::deco_gas, deserialize_gas_reserve_rule>("decoGas", P::MayBeLeftOff),
    field<&G::bailout_gas, deserialize_gas_reserve_rule>("bailoutGas", P::MayBeLeftOff),
};

ReadResult<GasReserveRule> read_rule(const nlohmann::json& value) {
  return read_record(value, RecordShape{"GasReserveRule"}, kRuleFields);
}

ReadResult<GasReservePolicy> read_policy(const nlohmann::json& value) {
  return read_record(value, RecordShape{"GasReservePolicy"}, kPolicyFields);
}

}  // namespace

ReadResult<GasReserveKind> deserialize_gas_reserve_kind(const nlohmann::json& value) {
  return read_enum<GasReserveKind>(value, kGasReserveKindNames);
}

// Wrapping read_rule lets a role given as null count as absent instead of failing for want of
// "kind".
ReadResult<std::optional<GasReserveRule>> deserialize_gas_reserve_rule(const nlohmann::json& value) {
  return read_optional<read_rule>(value);
}

ReadResult<std::optional<GasReservePolicy>> deserialize_gas_reserve_policy(const nlohmann::json& value) {
  return read_optional<read_policy>(value);
}

}  // namespace benthorix::engine::input
