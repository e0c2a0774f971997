/*
 * Turns JSON values into plan enumerators by finding their name in the table of the type; the
 * position found is the enumerator's number. Five readers leave all of that to read_enum, while
 * the Thalmann variant is read in steps around thalmann_variant_from_name, which also takes a bare
 * name.
 */
#include "engine/input/plan_enumerations.hpp"

#include "engine/input/enum_reader.hpp"

namespace benthorix::engine::input {

ReadResult<DecoAlgorithm> deserialize_deco_algorithm(const nlohmann::json& value) {
  return read_enum<DecoAlgorithm>(value, kDecoAlgorithmNames);
}

ReadResult<ThalmannVariant> deserialize_thalmann_variant(const nlohmann::json& value) {
  const auto name = read_enum_name(value);
  if (!name) return std::unexpected(name.error());
  const auto variant = thalmann_variant_from_name(name->name);
  if (!variant) return variant;
  // Checked after the name, so an unknown name is reported even when its payload is wrong too.
  if (auto unit = expect_unit_payload(name->payload); !unit) return std::unexpected(unit.error());
  return variant;
}

ReadResult<FirstStopPolicy> deserialize_first_stop_policy(const nlohmann::json& value) {
  return read_enum<FirstStopPolicy>(value, kFirstStopPolicyNames);
}

ReadResult<WaterType> deserialize_water_type(const nlohmann::json& value) {
  return read_enum<WaterType>(value, kWaterTypeNames);
}

ReadResult<CcrLoopKind> deserialize_ccr_loop_kind(const nlohmann::json& value) {
  return read_enum<CcrLoopKind>(value, kCcrLoopKindNames);
}

ReadResult<Workload> deserialize_workload(const nlohmann::json& value) {
  return read_enum<Workload>(value, kWorkloadNames);
}

ReadResult<ThalmannVariant> thalmann_variant_from_name(std::string_view name) {
  const auto index = match_variant_name(name, kThalmannVariantNames);
  if (!index) return std::unexpected(index.error());
  // Index 3, "XValHe8040", becomes XValHe8040 = 3 only while table and enumerators share one
  // order.
  return static_cast<ThalmannVariant>(*index);
}

}  // namespace benthorix::engine::input
