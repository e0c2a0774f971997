/*
 * Reads the safety stop of the plan input, where null gives an empty optional and any other value
 * goes through the shared record reader with a table of two required fields.
 */
#include "engine/input/safety_stop_config.hpp"

#include <array>

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

// The order also fixes the array form: [4.5, 3] is depth, then duration.
constexpr std::array<Field<SafetyStopConfig>, 2> kStopFields{
    field<&SafetyStopConfig::depth_m, read_f64>("depthM", FieldPolicy::Required),
    field<&SafetyStopConfig::duration_min, read_f64>("durationMin", FieldPolicy::Required),
};

}  // namespace

ReadResult<std::optional<SafetyStopConfig>> deserialize_safety_stop(const nlohmann::json& value) {
  // Null must be caught first, so that it means no stop and is not read as a record.
  if (value.is_null()) return std::optional<SafetyStopConfig>();
  auto stop = read_record(value, RecordShape{"SafetyStopConfig"}, kStopFields);
  if (!stop) return std::unexpected(std::move(stop.error()));
  return std::optional<SafetyStopConfig>(*stop);
}

}  // namespace benthorix::engine::input
