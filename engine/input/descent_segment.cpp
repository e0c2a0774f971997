/*
 * Reads the legs of a descent from JSON and supplies the single leg used when none are given. The
 * list reader applies the segment reader to each element, and that reader follows the field table
 * below.
 */
#include "engine/input/descent_segment.hpp"

#include <array>

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

// "toDepthM" may be omitted from an object but keeps its place in an array: [null, 20] is a full
// segment, while [] fails with length 0.
constexpr std::array<Field<DescentSegment>, 2> kSegmentFields{
    field<&DescentSegment::to_depth_m, read_optional<read_f64>>("toDepthM", FieldPolicy::OptionalByPosition),
    field<&DescentSegment::rate_m_per_min, read_f64>("rateMPerMin", FieldPolicy::Required),
};

}  // namespace

std::vector<DescentSegment> default_descent_segments() { return {DescentSegment{std::nullopt, 20.0}}; }

ReadResult<DescentSegment> deserialize_descent_segment(const nlohmann::json& value) {
  return read_record(value, RecordShape{"DescentSegment"}, kSegmentFields);
}

ReadResult<std::vector<DescentSegment>> deserialize_descent_segments(const nlohmann::json& value) {
  return read_list<deserialize_descent_segment>(value);
}

}  // namespace benthorix::engine::input
