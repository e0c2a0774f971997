/*
 * Turns loop mode JSON into typed variants in two tagged levels. At each level the tag is split
 * from the members and resolved to an index in the tag table, and that index selects the field
 * table whose record is read and wrapped into the union. A semi-closed mode follows the same path
 * again for its model, reached through its own field table. A failed step returns its error at
 * once, so no partly read mode reaches the caller.
 */
#include "engine/input/loop_mode.hpp"

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using P = FieldPolicy;

// Row order is also the array-form order: [80, 20] gives n2_percent 80 and he_percent 20. The keys
// are camelCase here, unlike those of the loop modes.
constexpr std::array<Field<InertSplit>, 2> kInertSplitFields{
    field<&InertSplit::n2_percent, read_f64>("n2Percent", P::Required),
    field<&InertSplit::he_percent, read_f64>("hePercent", P::Required),
};

// A null or missing fallback means none; anything else must be an InertSplit.
constexpr auto read_inert_fallback = read_optional<deserialize_inert_split>;

constexpr std::array<Field<LoopMode::Manual>, 2> kManualFields{
    field<&LoopMode::Manual::target_ppo2_bar, read_f64>("target_ppo2_bar", P::Required),
    field<&LoopMode::Manual::inert_fallback, read_inert_fallback>("inert_fallback", P::MayBeLeftOff),
};

constexpr std::array<Field<LoopMode::SemiClosed>, 2> kSemiClosedFields{
    field<&LoopMode::SemiClosed::model, deserialize_scr_model>("model", P::Required),
    field<&LoopMode::SemiClosed::inert_fallback, read_inert_fallback>("inert_fallback", P::MayBeLeftOff),
};

// All three members are doubles, so swapping two rows would still compile but would exchange
// values in the array form: ["maintainFloor", 1.3, 1.5, 6] means floor 1.3, metabolic 1.5, volume
// 6.
constexpr std::array<Field<ScrModel::MaintainFloor>, 3> kMaintainFloorFields{
    field<&ScrModel::MaintainFloor::floor_ppo2_bar, read_f64>("floor_ppo2_bar", P::Required),
    field<&ScrModel::MaintainFloor::metabolic_o2_l_per_min, read_f64>("metabolic_o2_l_per_min", P::Required),
    field<&ScrModel::MaintainFloor::loop_volume_l, read_f64>("loop_volume_l", P::Required),
};

constexpr std::array<Field<ScrModel::FixedInterval>, 3> kFixedIntervalFields{
    field<&ScrModel::FixedInterval::interval_min, read_f64>("interval_min", P::Required),
    field<&ScrModel::FixedInterval::metabolic_o2_l_per_min, read_f64>("metabolic_o2_l_per_min", P::Required),
    field<&ScrModel::FixedInterval::loop_volume_l, read_f64>("loop_volume_l", P::Required),
};

constexpr std::array<Field<ScrModel::ConstantFlow>, 2> kConstantFlowFields{
    field<&ScrModel::ConstantFlow::flow_l_per_min, read_f64>("flow_l_per_min", P::Required),
    field<&ScrModel::ConstantFlow::metabolic_o2_l_per_min, read_f64>("metabolic_o2_l_per_min", P::Required),
};

// Reads a variant's members and wraps the variant into its union.
template <class Union, class Variant, std::size_t N>
ReadResult<Union> read_variant(const TaggedContent& content, std::string_view name,
                               const std::array<Field<Variant>, N>& fields) {
  // The alternative is chosen by the type of Variant, not by the tag index, so the field table
  // passed in decides what the union holds.
  auto variant = read_variant_record(content, name, fields);
  if (!variant) return std::unexpected(std::move(variant.error()));
  return Union{std::move(*variant)};
}

}  // namespace

ReadResult<InertSplit> deserialize_inert_split(const nlohmann::json& value) {
  // The fallback is always a set-aside member of its loop mode.
  return read_record(value, RecordShape{"InertSplit", Source::Buffered}, kInertSplitFields);
}

ReadResult<ScrModel> deserialize_scr_model(const nlohmann::json& value) {
  const auto content = split_internal_tag(value, "ScrModel");
  if (!content) return std::unexpected(content.error());
  // Source::Buffered is what lets the tag be an index as well as a name: 2 and "constantFlow"
  // select the same model.
  const auto tag = read_variant_tag(*content->tag, kScrModelTags, Source::Buffered);
  if (!tag) return std::unexpected(tag.error());
  switch (*tag) {
    case 0:
      return read_variant<ScrModel>(*content, "variant ScrModel::MaintainFloor", kMaintainFloorFields);
    case 1:
      return read_variant<ScrModel>(*content, "variant ScrModel::FixedInterval", kFixedIntervalFields);
    // The index comes from a table of three tags, so this branch is index 2. A fourth tag would
    // land here too unless it gets its own case.
    default:
      return read_variant<ScrModel>(*content, "variant ScrModel::ConstantFlow", kConstantFlowFields);
  }
}

ReadResult<LoopMode> deserialize_loop_mode(const nlohmann::json& value) {
  const auto content = split_internal_tag(value, "LoopMode");
  if (!content) return std::unexpected(content.error());
  const auto tag = read_variant_tag(*content->tag, kLoopModeTags, Source::Tree);
  if (!tag) return std::unexpected(tag.error());
  switch (*tag) {
    case 0:
      // A setpoint has no members to store. In the object form extra ones are ignored, even a
      // "model" of the wrong type.
      if (auto unit = read_unit_variant(*content); !unit) return std::unexpected(unit.error());
      return LoopMode{LoopMode::Setpoint{}};
    case 1:
      return read_variant<LoopMode>(*content, "variant LoopMode::Manual", kManualFields);
    default:
      return read_variant<LoopMode>(*content, "variant LoopMode::SemiClosed", kSemiClosedFields);
  }
}

}  // namespace benthorix::engine::input
