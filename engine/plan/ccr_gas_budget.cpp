/*
 * Writes a closed-circuit gas budget as JSON. It calculates nothing: totals, rates and breakdowns
 * go out as stored, so their agreement is up to whoever fills the structs. The functions nest,
 * from the plan field down through the whole budget and its oxygen and diluent parts to the shared
 * term, sufficiency and loop-setting writers. The writers taking an object add a field to it,
 * while the others return a new object. Enumeration values are written as names, so these strings
 * are part of the output format.
 */
#include "engine/plan/ccr_gas_budget.hpp"

#include "engine/core/invariant.hpp"
#include "engine/plan/json_fields.hpp"

namespace benthorix::engine::plan {

std::string_view budget_term_kind_name(BudgetTermKind kind) {
  // There is no default case, so compilers that check switches can point out an enumerator without
  // a name. A value outside the enumeration, for example from a cast, falls through to the
  // invariant failure.
  switch (kind) {
    case BudgetTermKind::MetabolicOxygen: return "MetabolicOxygen";
    case BudgetTermKind::OxygenLoopFill: return "OxygenLoopFill";
    case BudgetTermKind::LoopFill: return "LoopFill";
    case BudgetTermKind::MaskClear: return "MaskClear";
    case BudgetTermKind::DiluentFlush: return "DiluentFlush";
    case BudgetTermKind::Wing: return "Wing";
    case BudgetTermKind::Suit: return "Suit";
    case BudgetTermKind::Buffer: return "Buffer";
  }
  core::invariant_failed("a BudgetTermKind holds one of its eight values");
}

std::string_view gas_sufficiency_name(GasSufficiency sufficiency) {
  // Built like the switch above: a new verdict needs a case here as well as an enumerator.
  switch (sufficiency) {
    case GasSufficiency::Ample: return "Ample";
    case GasSufficiency::Thin: return "Thin";
    case GasSufficiency::Short: return "Short";
    case GasSufficiency::Unknown: return "Unknown";
  }
  core::invariant_failed("a GasSufficiency holds one of its four values");
}

void write_budget_terms(nlohmann::json& object, std::span<const BudgetTerm> terms) {
  // Started explicitly as an array so that an empty list is written as [] and not as null. The
  // terms keep their order.
  nlohmann::json array = nlohmann::json::array();
  for (const auto& term : terms) {
    nlohmann::json item = nlohmann::json::object();
    item["kind"] = budget_term_kind_name(term.kind);
    item["litresL"] = term.litres_l;
    // The pressure is optional, unlike the litres, so it goes through the helper for optional
    // numbers.
    write_optional_number_field(item, "bar", term.bar);
    array.push_back(std::move(item));
  }
  object["terms"] = std::move(array);
}

void write_sufficiency_field(nlohmann::json& object, GasSufficiency sufficiency) {
  object["sufficiency"] = gas_sufficiency_name(sufficiency);
}

void write_loop_config(nlohmann::json& object, const LoopVolumes& volumes) {
  nlohmann::json out = nlohmann::json::object();
  out["loopVolumeL"] = volumes.loop_volume_l;
  // The two counts go through the count writer and the volumes are assigned as doubles, which
  // keeps counts as integers in the text: 3, not 3.0.
  write_count_field(out, "maskClearCount", volumes.mask_clear_count);
  out["maskClearVolumeL"] = volumes.mask_clear_volume_l;
  write_count_field(out, "diluentFlushCount", volumes.diluent_flush_count);
  out["flushLoopVolumes"] = volumes.flush_loop_volumes;
  out["wingLiftL"] = volumes.wing_lift_l;
  out["wingFromDiluent"] = volumes.wing_from_diluent;
  out["suitLiftL"] = volumes.suit_lift_l;
  out["suitFromDiluent"] = volumes.suit_from_diluent;
  out["diluentBufferL"] = volumes.diluent_buffer_l;
  object["loopConfig"] = std::move(out);
}

nlohmann::json oxygen_budget_json(const OxygenBudget& budget) {
  nlohmann::json object = nlohmann::json::object();
  object["requiredL"] = budget.required_l;
  write_optional_number_field(object, "requiredBar", budget.required_bar);
  // A braced list of pairs that each begin with a string becomes a JSON object, not an array of
  // arrays.
  object["breakdown"] = {{"metabolicL", budget.breakdown.metabolic_l}, {"loopFillL", budget.breakdown.loop_fill_l}};
  write_budget_terms(object, budget.terms);
  object["workingLPerMin"] = budget.working_l_per_min;
  object["decoLPerMin"] = budget.deco_l_per_min;
  // Written from its own field and not copied from the working rate here, so both must be set when
  // the budget is filled.
  object["metabolicLPerMin"] = budget.metabolic_l_per_min;
  write_optional_number_field(object, "availableL", budget.available_l);
  write_sufficiency_field(object, budget.sufficiency);
  return object;
}

nlohmann::json diluent_budget_json(const DiluentBudget& budget) {
  nlohmann::json object = nlohmann::json::object();
  object["gasName"] = budget.gas_name;
  object["offboard"] = budget.offboard;
  object["depthM"] = budget.depth_m;
  object["ambientBar"] = budget.ambient_bar;
  object["requiredL"] = budget.required_l;
  write_optional_number_field(object, "requiredBar", budget.required_bar);
  const DiluentBreakdown& parts = budget.breakdown;
  // All six parts are written without conditions, so a part that was not needed appears as 0 and
  // readers can count on the keys.
  object["breakdown"] = {{"descentFillL", parts.descent_fill_l}, {"maskClearL", parts.mask_clear_l},
                         {"flushL", parts.flush_l},              {"wingL", parts.wing_l},
                         {"suitL", parts.suit_l},                {"bufferL", parts.buffer_l}};
  write_budget_terms(object, budget.terms);
  write_optional_number_field(object, "availableL", budget.available_l);
  write_sufficiency_field(object, budget.sufficiency);
  // An index of 0 is a real gas position and differs from having no index, which is why the field
  // is optional.
  write_optional_index_field(object, "gasIndex", budget.gas_index);
  write_optional_text_field(object, "gasId", budget.gas_id);
  return object;
}

nlohmann::json ccr_gas_budget_json(const CcrGasBudget& budget) {
  nlohmann::json object = nlohmann::json::object();
  object["oxygen"] = oxygen_budget_json(budget.oxygen);
  // A budget without diluents still writes an empty array. Entries follow the order of the vector.
  nlohmann::json diluents = nlohmann::json::array();
  for (const auto& diluent : budget.diluents) diluents.push_back(diluent_budget_json(diluent));
  object["diluents"] = std::move(diluents);
  object["reserveMultiple"] = budget.reserve_multiple;
  object["loopMode"] = input::to_string(budget.loop_mode);
  write_loop_config(object, budget.loop_config);
  return object;
}

void write_ccr_gas_plan(nlohmann::json& object, const CcrGasBudget& budget) {
  // Keyed assignment replaces a "ccrGasPlan" already in the object and leaves its other members
  // alone.
  object["ccrGasPlan"] = ccr_gas_budget_json(budget);
}

}  // namespace benthorix::engine::plan
