/*
 * Turns the hybrid planner settings in a JSON value into typed structs, or into a read error. Each
 * struct has a table that ties a JSON key to a member and its value reader, and read_record walks
 * that table. The public readers wrap this in read_optional, so null comes back as an empty
 * optional. The frontier settings are read as a nested record through the hybrid table.
 */
#include "engine/input/hybrid_config.hpp"

#include "engine/input/enum_reader.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using P = FieldPolicy;
using H = HybridPlanConfig;
using F = FrontierConfig;

// A non-negative JSON integer as an unsigned 64-bit count (the time budget, expected "u64").
ReadResult<std::uint64_t> read_u64(const nlohmann::json& value) {
  if (!value.is_number_integer()) return invalid_type(value, "u64");
  // The unsigned test must come first: 18446744073709551615 fetched as a signed 64-bit value would
  // wrap to -1 and be refused.
  if (!value.is_number_unsigned() && value.get<std::int64_t>() < 0) return invalid_value(value, "u64");
  return value.get<std::uint64_t>();
}

// Row order is also the array form, so in [0, 4294967295] the second number lands in
// max_dwell_per_stop_s. Moving a row changes what such input means.
constexpr std::array<Field<F>, 8> kFrontierFields{
    field<&F::dwell_step_s, read_u32>("dwellStepS", P::Defaulted),
    field<&F::max_dwell_per_stop_s, read_u32>("maxDwellPerStopS", P::Defaulted),
    field<&F::max_labels_per_depth, read_usize>("maxLabelsPerDepth", P::Defaulted),
    field<&F::dominance_epsilon, read_f64>("dominanceEpsilon", P::Defaulted),
    field<&F::max_runtime_ms, read_u64>("maxRuntimeMs", P::Defaulted),
    field<&F::lambda_values, deserialize_lambda_values>("lambdaValues", P::Defaulted),
    field<&F::buhlmann_weight, read_f64>("buhlmannWeight", P::Defaulted),
    field<&F::thalmann_weight, read_f64>("thalmannWeight", P::Defaulted),
};

constexpr std::array<Field<H>, 7> kHybridFields{
    field<&H::buhlmann_weight, read_f64>("buhlmannWeight", P::Defaulted),
    field<&H::thalmann_weight, read_f64>("thalmannWeight", P::Defaulted),
    field<&H::ceiling_policy, deserialize_ceiling_policy>("ceilingPolicy", P::Defaulted),
    field<&H::buhlmann_conservatism_multiplier, read_f64>("buhlmannConservatismMultiplier", P::Defaulted),
    field<&H::thalmann_conservatism_multiplier, read_f64>("thalmannConservatismMultiplier", P::Defaulted),
    field<&H::frontier_config, deserialize_frontier_config>("frontierConfig", P::MayBeLeftOff),
    field<&H::expose_model_disagreement, read_bool>("exposeModelDisagreement", P::Defaulted),
};

ReadResult<FrontierConfig> read_frontier(const nlohmann::json& value) {
  return read_record(value, RecordShape{"FrontierConfig"}, kFrontierFields);
}

ReadResult<HybridPlanConfig> read_hybrid(const nlohmann::json& value) {
  return read_record(value, RecordShape{"HybridPlanConfig"}, kHybridFields);
}

}  // namespace

ReadResult<CeilingPolicy> deserialize_ceiling_policy(const nlohmann::json& value) {
  return read_enum<CeilingPolicy>(value, kCeilingPolicyNames);
}

// An empty list is a valid value and gives an empty vector; the seven default values apply only
// when the key is left out.
ReadResult<std::vector<double>> deserialize_lambda_values(const nlohmann::json& value) {
  return read_list<read_f64>(value);
}

ReadResult<std::optional<FrontierConfig>> deserialize_frontier_config(const nlohmann::json& value) {
  return read_optional<read_frontier>(value);
}

// Null gives nullopt, while {} and [] give a present config holding the defaults, so callers can
// tell the two apart.
ReadResult<std::optional<HybridPlanConfig>> deserialize_hybrid_config(const nlohmann::json& value) {
  return read_optional<read_hybrid>(value);
}

}  // namespace benthorix::engine::input
