/*
 * Turns the JSON of the contingency settings into a ContingencyConfig through nested readers. The
 * outer reader maps null to absent and hands other values to a record reader driven by a field
 * table, whose "semiClosed" entry leads to the ScrConfig table and from there to the supply-model
 * reader. That last reader is written by hand: it turns the tag into an index, which selects both
 * the expected member and the variant to build.
 */
#include "engine/input/contingency_config.hpp"

#include <fmt/format.h>

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using P = FieldPolicy;
using C = ContingencyConfig;

// The order of the entries is also the order of the array form: in [true, 0.3, [0, 2]] the second
// element is the manual target and the third the gas positions. Moving an entry changes what
// existing arrays mean.
constexpr std::array<Field<C>, 9> kContingencyFields{
    field<&C::enabled, read_bool>("enabled", P::Required),
    field<&C::manual_target_ppo2_bar, read_f64>("manualTargetPpo2Bar", P::Defaulted),
    field<&C::loop_gas_indices, deserialize_loop_gas_indices>("loopGasIndices", P::Defaulted),
    field<&C::include_complete_profile, read_bool>("includeCompleteProfile", P::Defaulted),
    field<&C::exit_time_min, read_optional<read_f64>>("exitTimeMin", P::MayBeLeftOff),
    field<&C::semi_closed, deserialize_scr_config>("semiClosed", P::MayBeLeftOff),
    field<&C::loop_volume_l, read_f64>("loopVolumeL", P::Defaulted),
    field<&C::manual_add_waste_factor, read_f64>("manualAddWasteFactor", P::Defaulted),
    field<&C::metabolic_o2_l_per_min, read_optional<read_f64>>("metabolicO2LPerMin", P::MayBeLeftOff),
};

constexpr std::array<Field<ScrConfig>, 2> kScrConfigFields{
    field<&ScrConfig::model, deserialize_scr_model_config>("model", P::Defaulted),
    field<&ScrConfig::flush_loop_volumes, read_f64>("flushLoopVolumes", P::Defaulted),
};

ReadResult<ContingencyConfig> read_contingency_config(const nlohmann::json& value) {
  return read_record(value, RecordShape{"ContingencyConfig"}, kContingencyFields);
}

ReadResult<ScrConfig> read_scr_config(const nlohmann::json& value) {
  return read_record(value, RecordShape{"ScrConfig"}, kScrConfigFields);
}

// The one member of a supply-model variant, its key and whether it has a default.
struct ScrModelMember {
  std::string_view variant_name;
  std::string_view key;
  bool has_default;
};

// Indexed by the tag's position, so the order must match kScrModelConfigTags and the cases of
// make_scr_model_config.
constexpr std::array<ScrModelMember, 3> kScrModelMembers{{
    {"ScrModelConfig::MaintainFloor", "floor_ppo2_bar", true},
    {"ScrModelConfig::FixedInterval", "interval_min", false},
    {"ScrModelConfig::ConstantFlow", "flow_l_per_min", false},
}};

// The default case stands for index 2. Callers must pass an index into the three tags, since a
// larger one would also become ConstantFlow.
ScrModelConfig make_scr_model_config(std::size_t variant, double member) {
  switch (variant) {
    case 0:
      return {ScrModelConfig::MaintainFloor{member}};
    case 1:
      return {ScrModelConfig::FixedInterval{member}};
    default:
      return {ScrModelConfig::ConstantFlow{member}};
  }
}

}  // namespace

ReadResult<std::optional<ContingencyConfig>> deserialize_contingency_config(const nlohmann::json& value) {
  return read_optional<read_contingency_config>(value);
}

ReadResult<std::vector<std::size_t>> deserialize_loop_gas_indices(const nlohmann::json& value) {
  return read_list<read_usize>(value);
}

ReadResult<std::optional<ScrConfig>> deserialize_scr_config(const nlohmann::json& value) {
  return read_optional<read_scr_config>(value);
}

// Written out rather than through the record tables: a one-member variant's length texts say
// "1 element", and only MaintainFloor has a default for its member.
ReadResult<ScrModelConfig> deserialize_scr_model_config(const nlohmann::json& value) {
  const auto content = split_internal_tag(value, "ScrModelConfig");
  if (!content) return std::unexpected(content.error());
  const auto tag = read_variant_tag(*content->tag, kScrModelConfigTags, Source::Tree);
  if (!tag) return std::unexpected(tag.error());
  const ScrModelMember& member = kScrModelMembers[*tag];
  const nlohmann::json& members = *content->members;

  // In the array form the tag stays at position 0, so the member is at 1. The surplus count leaves
  // the tag out: ["fixedInterval", 10, 7] has size 3 and gives surplus 2.
  const nlohmann::json* found = nullptr;
  std::size_t surplus = 0;
  if (members.is_object()) {
    const auto it = members.find(member.key);
    if (it != members.end()) found = &*it;
  } else {
    if (members.size() > 1) found = &members[1];
    if (members.size() > 2) surplus = members.size() - 1;
  }
  // The default applies only when the member is absent; a null that is present goes on to read_f64
  // and fails there. For the other variants the error depends on the form: an object names the
  // missing key, while ["fixedInterval"] reports length 0 because the tag is not counted.
  if (found == nullptr) {
    if (member.has_default) return make_scr_model_config(*tag, kDefaultScrFloorPpo2Bar);
    if (members.is_object()) return missing_field(member.key);
    return invalid_length(0, fmt::format("struct variant {} with 1 element", member.variant_name));
  }
  const auto number = read_f64(*found);
  if (!number) return std::unexpected(number.error());
  // Checked after the number is read, so ["fixedInterval", "x", 7] reports the wrong type rather
  // than the length.
  if (surplus > 0) return invalid_length(surplus, "1 element in sequence");
  return make_scr_model_config(*tag, *number);
}

}  // namespace benthorix::engine::input
