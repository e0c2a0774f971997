/*
 * Reads the three ascent rates from JSON through one field table.
 */
#include "engine/input/ascent_rates.hpp"

#include <array>

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

// Array elements are matched by position, so [9, 3, 1] depends on this order; swapping rows would
// silently swap rates.
constexpr std::array<Field<AscentRates>, 3> kRateFields{
    field<&AscentRates::max_depth_to_first_stop, read_f64>("maxDepthToFirstStop", FieldPolicy::Required),
    field<&AscentRates::between_stops, read_f64>("betweenStops", FieldPolicy::Required),
    field<&AscentRates::last_stop_to_surface, read_f64>("lastStopToSurface", FieldPolicy::Required),
};

}  // namespace

ReadResult<AscentRates> deserialize_ascent_rates(const nlohmann::json& value) {
  return read_record(value, RecordShape{"AscentRates"}, kRateFields);
}

}  // namespace benthorix::engine::input
