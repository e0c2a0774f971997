/*
 * Holds the three steps that read_enum runs in order: take the name from the JSON, find its
 * position, then check the payload. A wrong name is thus reported before a wrong payload.
 */
#include "engine/input/enum_reader.hpp"

namespace benthorix::engine::input {

ReadResult<EnumName> read_enum_name(const nlohmann::json& value) {
  // The name is a view of the string inside the JSON value, so an EnumName must not outlive it.
  if (value.is_string()) return EnumName{value.get_ref<const std::string&>(), nullptr};
  if (value.is_object()) {
    if (value.size() != 1) return invalid_value(value, "map with a single key");
    const auto member = value.begin();
    return EnumName{member.key(), &member.value()};
  }
  return invalid_type(value, "string or map");
}

ReadResult<std::size_t> match_variant_name(std::string_view name, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return unknown_variant(name, names);
}

ReadStatus expect_unit_payload(const nlohmann::json* payload) {
  if (payload != nullptr && !payload->is_null()) return invalid_type(*payload, "unit");
  return {};
}

}  // namespace benthorix::engine::input
