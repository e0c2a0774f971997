/*
 * Turns the JSON of one gas switch into a core::IcdSwitchInput, and the core's verdict on it back
 * into JSON. Reading is driven by a table that ties each key to a member and its reader, so the
 * object and array forms share one description. Writing walks the violations in the order the
 * result holds them and gives each variant its own `kind` and figures. No limit is judged here and
 * no state is kept between calls.
 */
#include "engine/tools/icd_switch.hpp"

#include <array>

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/tools/gas_mix.hpp"

namespace benthorix::engine::tools {
namespace {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// clang 16 has no deduction of aggregate template arguments yet.
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Ordered JSON keeps insertion order, so `kind` has to be assigned first in each branch. There is
// no catch-all lambda: a new alternative in core::IcdViolation does not compile until it has a
// branch here.
nlohmann::ordered_json violation_json(const core::IcdViolation& violation) {
  nlohmann::ordered_json out;
  std::visit(Overloaded{
                 [&](const core::N2FractionIncreaseTooLarge& v) {
                   out["kind"] = "n2FractionIncreaseTooLarge";
                   out["actualPct"] = v.actual_pct;
                   out["limitPct"] = v.limit_pct;
                 },
                 [&](const core::HeFractionDecreaseTooLarge& v) {
                   out["kind"] = "heFractionDecreaseTooLarge";
                   out["actualPct"] = v.actual_pct;
                   out["limitPct"] = v.limit_pct;
                 },
                 [&](const core::PpN2IncreaseTooLarge& v) {
                   out["kind"] = "ppN2IncreaseTooLarge";
                   out["actualBar"] = v.actual_bar;
                   out["limitBar"] = v.limit_bar;
                 },
                 [&](const core::PpHeDecreaseTooLarge& v) {
                   out["kind"] = "ppHeDecreaseTooLarge";
                   out["actualBar"] = v.actual_bar;
                   out["limitBar"] = v.limit_bar;
                 },
                 [&](const core::SwitchAtCeiling& v) {
                   out["kind"] = "switchAtCeiling";
                   out["ceilingM"] = v.ceiling_m;
                 },
                 [&](const core::EadMismatch& v) {
                   out["kind"] = "eadMismatch";
                   out["fromEadM"] = v.from_ead_m;
                   out["toEadM"] = v.to_ead_m;
                   out["diffM"] = v.diff_m;
                 },
             },
             violation);
  return out;
}

}  // namespace

input::ReadResult<core::IcdSwitchInput> deserialize_icd_switch_input(const nlohmann::json& value) {
  using R = core::IcdSwitchInput;
  using input::field;
  using input::FieldPolicy;
  // The entry order is also the array form's order, so moving an entry changes the meaning of
  // positional input. An object may drop ceilingM, but an array must hold its place with null:
  // three elements are an invalid length.
  static constexpr std::array<input::Field<R>, 4> kFields{
      field<&R::from_gas, deserialize_gas_mix>("fromGas", FieldPolicy::Required),
      field<&R::to_gas, deserialize_gas_mix>("toGas", FieldPolicy::Required),
      field<&R::depth_m, input::read_f64>("depthM", FieldPolicy::Required),
      field<&R::ceiling_m, input::read_optional<input::read_f64>>("ceilingM", FieldPolicy::OptionalByPosition),
  };
  return input::read_record(value, input::RecordShape{"IcdSwitchInput"}, kFields);
}

nlohmann::ordered_json icd_switch_result_json(const core::IcdSwitchResult& result) {
  nlohmann::ordered_json out;
  out["safe"] = result.safe;
  // Made as an array up front, so a switch without violations writes `[]` and not null.
  auto violations = nlohmann::ordered_json::array();
  for (const auto& violation : result.violations) violations.push_back(violation_json(violation));
  out["violations"] = std::move(violations);
  return out;
}

}  // namespace benthorix::engine::tools
