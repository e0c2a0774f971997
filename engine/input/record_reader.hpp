#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "engine/input/read_error.hpp"

// Field-by-field binding of plan input records, and the internally tagged unions built on it.
//
// A record is read from a JSON object (keys name the fields) or a JSON array (the fields in
// declared order). Describe it once as a table of fields in declared order:
//
//   constexpr std::array<Field<SafetyStopConfig>, 2> kFields{
//       field<&SafetyStopConfig::depth_m, read_f64>("depthM", FieldPolicy::Required),
//       field<&SafetyStopConfig::duration_min, read_f64>("durationMin", FieldPolicy::Required)};
//   read_record(value, RecordShape{"SafetyStopConfig"}, kFields);
//
// Null handling belongs to the field's reader (read_optional<R> takes null as absent); what a
// missing field means belongs to its policy. A field not met keeps its value in the `defaults`
// record handed to read_record, so defaults live there (or in the record's member initialisers).
namespace benthorix::engine::input {

// What a field that is not there means, in the object form and in the array form.
enum class FieldPolicy : std::uint8_t {
  Required,            // object: missing-field error; array: length error when the array ends before it
  Defaulted,           // both forms: keeps the default when missing or left off the end
  OptionalByPosition,  // object: absent when missing; array: may be null but not left off the end
  MayBeLeftOff,        // optional field that is absent when missing in either form
};

// Where the value being read comes from: straight from the value tree, or from the members an
// internally tagged union set aside. The two differ only in the text for surplus array elements
// ("fewer elements in array" against "{n} elements in sequence") and in variant tags (a set-aside
// tag may also be a variant index).
enum class Source : std::uint8_t { Tree, Buffered };

// The read of one field's value into the record; the first failure ends the record's read.
template <class Record>
struct Field {
  std::string_view key;
  FieldPolicy policy;
  ReadStatus (*read)(const nlohmann::json& value, Record& record);
};

namespace detail {
template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
  using Record = R;
};
}  // namespace detail

// A field that stores what Reader (a `ReadResult<T>(const json&)` function) yields in Member.
template <auto Member, auto Reader>
constexpr Field<typename detail::MemberOf<decltype(Member)>::Record> field(std::string_view key,
                                                                           FieldPolicy policy) {
  using Record = typename detail::MemberOf<decltype(Member)>::Record;
  return {key, policy, [](const nlohmann::json& value, Record& record) -> ReadStatus {
            auto read = Reader(value);
            if (!read) return std::unexpected(std::move(read.error()));
            record.*Member = std::move(*read);
            return {};
          }};
}

// The name a record goes by in its messages: "struct {name}" for a value of the wrong type and
// "struct {name} with {field count} elements" for an array that ends too early. A variant's record
// is named like "variant LoopMode::Manual".
struct RecordShape {
  std::string_view name;
  Source source = Source::Tree;
};

namespace detail {
std::string struct_text(std::string_view name);
std::string record_length_text(std::string_view name, std::size_t field_count);
// The surplus-element error of an array (count: elements given) holding more than field_count fields.
std::unexpected<ReadError> surplus_elements(Source source, std::size_t count, std::size_t field_count);

// Object form: keys in the tree's order, `skip_key` (a union's tag) passed over.
template <class Record, std::size_t N>
ReadResult<Record> read_object(const nlohmann::json& object, const std::array<Field<Record>, N>& fields,
                               Record record, std::string_view skip_key) {
  std::array<bool, N> seen{};
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string& key = it.key();
    if (!skip_key.empty() && key == skip_key) continue;
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].key != key) continue;
      if (seen[i]) return duplicate_field(fields[i].key);
      seen[i] = true;
      if (auto read = fields[i].read(it.value(), record); !read) return std::unexpected(std::move(read.error()));
      break;
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (!seen[i] && fields[i].policy == FieldPolicy::Required) return missing_field(fields[i].key);
  }
  return record;
}

// Array form: elements from `offset` on (1 after a union's tag), each judged when reached.
template <class Record, std::size_t N>
ReadResult<Record> read_array(const nlohmann::json& array, std::size_t offset, const RecordShape& shape,
                              const std::array<Field<Record>, N>& fields, Record record) {
  const std::size_t count = array.size() > offset ? array.size() - offset : 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (i < count) {
      if (auto read = fields[i].read(array[offset + i], record); !read) {
        return std::unexpected(std::move(read.error()));
      }
    } else if (fields[i].policy == FieldPolicy::Required || fields[i].policy == FieldPolicy::OptionalByPosition) {
      return invalid_length(i, record_length_text(shape.name, N));
    }
  }
  if (count > N) return surplus_elements(shape.source, count, N);
  return record;
}
}  // namespace detail

// A record from a JSON object or array under `fields`; any other value, null included, is an
// invalid type, expected "struct {name}". Fields not met keep their value in `defaults`.
template <class Record, std::size_t N>
ReadResult<Record> read_record(const nlohmann::json& value, const RecordShape& shape,
                               const std::array<Field<Record>, N>& fields, Record defaults = Record{}) {
  if (value.is_object()) return detail::read_object(value, fields, std::move(defaults), {});
  if (value.is_array()) return detail::read_array(value, 0, shape, fields, std::move(defaults));
  return invalid_type(value, detail::struct_text(shape.name));
}

// ---- Internally tagged unions ------------------------------------------------------------------

inline constexpr std::string_view kTagKey = "kind";

// An internally tagged union split into its tag and its other members, set aside unexamined:
// the object without its `kind` member, or the array after its first element.
struct TaggedContent {
  const nlohmann::json* tag = nullptr;
  const nlohmann::json* members = nullptr;  // the whole object or array the tag was taken from
};

// Splits a union value. Anything but an object or array is an invalid type, expected
// "internally tagged enum {type_name}"; an object without `kind` or an empty array is a missing
// field `kind`.
ReadResult<TaggedContent> split_internal_tag(const nlohmann::json& value, std::string_view type_name);

// The variant a tag names, as its position in `names`: a string matched byte for byte (else the
// unknown-variant error). A Buffered tag may also be a non-negative integer index (an index past
// the end is an invalid value, expected "variant index 0 <= i < {n}"). Any other tag is an
// invalid type, expected "variant identifier".
ReadResult<std::size_t> read_variant_tag(const nlohmann::json& tag, std::span<const std::string_view> names,
                                         Source source);

// The members of a variant with fields, read by the record rules as set-aside members: surplus
// array elements expect "{n} elements in sequence". `name` as in RecordShape, e.g.
// "variant LoopMode::Manual".
template <class Record, std::size_t N>
ReadResult<Record> read_variant_record(const TaggedContent& content, std::string_view name,
                                       const std::array<Field<Record>, N>& fields, Record defaults = Record{}) {
  if (content.members->is_object()) return detail::read_object(*content.members, fields, std::move(defaults), kTagKey);
  return detail::read_array(*content.members, 1, RecordShape{name, Source::Buffered}, fields, std::move(defaults));
}

// A variant without members: object members are ignored; array elements after the tag are an
// invalid length (their count), expected "0 elements in sequence".
ReadStatus read_unit_variant(const TaggedContent& content);

}  // namespace benthorix::engine::input
