/*
 * Holds the parts of record and union reading that do not depend on the record type. A union is
 * read in steps: split_internal_tag finds the tag, read_variant_tag turns it into an index, and
 * the members are then read for that variant. TaggedContent only points into the JSON value, which
 * must outlive it.
 */
#include "engine/input/record_reader.hpp"

#include <fmt/format.h>

#include "engine/input/enum_reader.hpp"

namespace benthorix::engine::input {
namespace detail {

std::string struct_text(std::string_view name) { return fmt::format("struct {}", name); }

std::string record_length_text(std::string_view name, std::size_t field_count) {
  return fmt::format("struct {} with {} elements", name, field_count);
}

std::unexpected<ReadError> surplus_elements(Source source, std::size_t count, std::size_t field_count) {
  if (source == Source::Tree) return invalid_length(count, "fewer elements in array");
  return invalid_length(count, fmt::format("{} {} in sequence", field_count, field_count == 1 ? "element" : "elements"));
}

}  // namespace detail

ReadResult<TaggedContent> split_internal_tag(const nlohmann::json& value, std::string_view type_name) {
  if (value.is_object()) {
    const auto tag = value.find(kTagKey);
    if (tag == value.end()) return missing_field(kTagKey);
    // The members pointer still covers the tag, so later readers have to skip it.
    return TaggedContent{&*tag, &value};
  }
  if (value.is_array()) {
    // Must come before front(), which is undefined on an empty array.
    if (value.empty()) return missing_field(kTagKey);
    return TaggedContent{&value.front(), &value};
  }
  return invalid_type(value, fmt::format("internally tagged enum {}", type_name));
}

ReadResult<std::size_t> read_variant_tag(const nlohmann::json& tag, std::span<const std::string_view> names,
                                         Source source) {
  if (tag.is_string()) return match_variant_name(tag.get_ref<const std::string&>(), names);
  if (source == Source::Buffered && tag.is_number_integer()) {
    // The sign is tested before the unsigned read, where -1 would turn into a huge index. A
    // negative tag ends as an invalid type instead.
    const bool negative = !tag.is_number_unsigned() && tag.get<std::int64_t>() < 0;
    if (!negative) {
      const auto index = tag.get<std::uint64_t>();
      if (index < names.size()) return static_cast<std::size_t>(index);
      return invalid_value(tag, fmt::format("variant index 0 <= i < {}", names.size()));
    }
  }
  return invalid_type(tag, "variant identifier");
}

ReadStatus read_unit_variant(const TaggedContent& content) {
  // Element 0 is the tag, so size 1 is valid, while an array of three reports length 2.
  if (content.members->is_array() && content.members->size() > 1) {
    return invalid_length(content.members->size() - 1, "0 elements in sequence");
  }
  return {};
}

}  // namespace benthorix::engine::input
