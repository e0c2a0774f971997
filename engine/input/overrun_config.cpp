/*
 * Reads the overrun settings by composing small readers: a row record, a list of such rows, the
 * enclosing record, and an optional wrapper that turns null into absence. The record's field table
 * calls the public row list reader, so rows follow the same rules whether read alone or inside the
 * configuration.
 */
#include "engine/input/overrun_config.hpp"

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using P = FieldPolicy;

constexpr std::array<Field<OverrunRow>, 2> kRowFields{
    field<&OverrunRow::extra_time_min, read_f64>("extraTimeMin", P::Required),
    field<&OverrunRow::extra_depth_m, read_f64>("extraDepthM", P::Required),
};

// The array form follows this order: [true, [[5, 3]]] is enabled with one row of 5 extra minutes
// and 3 extra metres.
constexpr std::array<Field<OverrunConfig>, 2> kOverrunFields{
    field<&OverrunConfig::enabled, read_bool>("enabled", P::Required),
    field<&OverrunConfig::rows, deserialize_overrun_rows>("rows", P::Defaulted),
};

ReadResult<OverrunRow> read_overrun_row(const nlohmann::json& value) {
  return read_record(value, RecordShape{"OverrunRow"}, kRowFields);
}

ReadResult<OverrunConfig> read_overrun_config(const nlohmann::json& value) {
  return read_record(value, RecordShape{"OverrunConfig"}, kOverrunFields);
}

}  // namespace

ReadResult<std::optional<OverrunConfig>> deserialize_overrun_config(const nlohmann::json& value) {
  return read_optional<read_overrun_config>(value);
}

ReadResult<std::vector<OverrunRow>> deserialize_overrun_rows(const nlohmann::json& value) {
  return read_list<read_overrun_row>(value);
}

}  // namespace benthorix::engine::input
