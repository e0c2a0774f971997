/*
 * Reads a rebreather's setpoint schedule from JSON. The list reader hands each entry to the record
 * reader, which in turn hands the switch to its own reader; that one branches on object or array
 * form. Both forms meet in one helper that reads the number, and the first error found is passed
 * up unchanged.
 */
#include "engine/input/ccr_setpoint.hpp"

#include "engine/input/enum_reader.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

constexpr std::string_view kSwitchText = "adjacently tagged enum SetpointSwitch";

constexpr std::array<Field<CcrSetpoint>, 2> kSetpointFields{
    field<&CcrSetpoint::ppo2_bar, read_f64>("ppo2Bar", FieldPolicy::Required),
    field<&CcrSetpoint::switch_at, deserialize_setpoint_switch>("switch", FieldPolicy::Required),
};

// The kind is the position of the name in kSetpointSwitchNames, so that array must keep the order
// of the enum: "atTime" is position 1, which is Kind::AtTime. A mismatch would turn minutes into
// metres without an error.
ReadResult<SetpointSwitch> switch_from(std::size_t kind, const nlohmann::json& value) {
  const auto number = read_f64(value);
  if (!number) return std::unexpected(number.error());
  return SetpointSwitch{static_cast<SetpointSwitch::Kind>(kind), *number};
}

// Object form: the tag under "type" (in either enumeration form), the number under "value";
// every other key is skipped. Keys sort "type" before "value", so the tag is judged first.
ReadResult<SetpointSwitch> switch_from_object(const nlohmann::json& object) {
  const auto type = object.find("type");
  if (type == object.end()) return missing_field("type");
  const auto name = read_enum_name(*type);
  if (!name) return std::unexpected(name.error());
  const auto kind = match_variant_name(name->name, kSetpointSwitchNames);
  if (!kind) return std::unexpected(kind.error());
  // The name carries no data of its own, since the number sits under "value"; a payload other than
  // unit is an error.
  if (auto unit = expect_unit_payload(name->payload); !unit) return std::unexpected(unit.error());
  const auto value = object.find("value");
  if (value == object.end()) return missing_field("value");
  return switch_from(*kind, *value);
}

// Array form: [name string, number].
ReadResult<SetpointSwitch> switch_from_array(const nlohmann::json& array) {
  if (array.empty()) return invalid_length(0, kSwitchText);
  const nlohmann::json& tag = array[0];
  if (!tag.is_string()) return invalid_type(tag, "variant identifier");
  const auto kind = match_variant_name(tag.get_ref<const std::string&>(), kSetpointSwitchNames);
  if (!kind) return std::unexpected(kind.error());
  // Checked after the name, so a lone unknown name is reported as such and not as a short array.
  if (array.size() < 2) return invalid_length(1, kSwitchText);
  auto read = switch_from(*kind, array[1]);
  // Surplus elements are reported only once the number has been read, so a bad number takes
  // precedence over the length.
  if (read && array.size() > 2) return invalid_length(array.size(), "fewer elements in array");
  return read;
}

}  // namespace

ReadResult<SetpointSwitch> deserialize_setpoint_switch(const nlohmann::json& value) {
  if (value.is_object()) return switch_from_object(value);
  if (value.is_array()) return switch_from_array(value);
  return invalid_type(value, kSwitchText);
}

ReadResult<CcrSetpoint> deserialize_ccr_setpoint(const nlohmann::json& value) {
  return read_record(value, RecordShape{"CcrSetpoint"}, kSetpointFields);
}

ReadResult<std::vector<CcrSetpoint>> deserialize_ccr_setpoints(const nlohmann::json& value) {
  return read_list<deserialize_ccr_setpoint>(value);
}

}  // namespace benthorix::engine::input
