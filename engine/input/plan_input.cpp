/*
 * Reads the plan input document into a PlanInput and finds that document among a command's
 * arguments. Field tables tie a JSON key to a member, the reader of its value and the policy for a
 * missing key; read_record applies such a table and read_list applies a record reader to the
 * elements of a list. The tables nest: the plan input's table reads the preceding dives, whose own
 * table reads levels and gases with the same readers as the planned dive.
 */
#include "engine/input/plan_input.hpp"

#include <fmt/format.h>

#include "engine/input/command_argument.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using P = FieldPolicy;

constexpr std::string_view kInputKey = "input";

// The order of the entries counts, because a record may also come as an array: [30, 20] is 30 m
// for 20 min. The two members left out then keep the defaults of DiveLevel, Minutes and 3.0.
constexpr std::array<Field<DiveLevel>, 4> kLevelFields{
    field<&DiveLevel::depth_m, read_f64>("depthM", P::Required),
    field<&DiveLevel::bottom_time_min, read_f64>("bottomTimeMin", P::Required),
    field<&DiveLevel::time_mode, deserialize_level_time_mode>("timeMode", P::Defaulted),
    field<&DiveLevel::ndl_margin_min, read_f64>("ndlMarginMin", P::Defaulted),
};

constexpr std::array<Field<PrecedingDive>, 4> kPrecedingDiveFields{
    field<&PrecedingDive::start_offset_min, read_f64>("startOffsetMin", P::Required),
    field<&PrecedingDive::levels, deserialize_dive_levels>("levels", P::Required),
    field<&PrecedingDive::gases, deserialize_planned_gases>("gases", P::Required),
    field<&PrecedingDive::config, read_optional<deserialize_plan_config>>("config", P::MayBeLeftOff),
};

constexpr std::array<Field<PlanInput>, 6> kPlanInputFields{
    field<&PlanInput::levels, deserialize_dive_levels>("levels", P::Required),
    field<&PlanInput::gases, deserialize_planned_gases>("gases", P::Required),
    field<&PlanInput::config, deserialize_plan_config>("config", P::Required),
    field<&PlanInput::preceding_dives, deserialize_preceding_dives>("precedingDives", P::Defaulted),
    field<&PlanInput::start_offset_min, read_optional<read_f64>>("startOffsetMin", P::MayBeLeftOff),
    field<&PlanInput::surface_interval_override_min, read_optional<read_f64>>("surfaceIntervalOverrideMin",
                                                                               P::MayBeLeftOff),
};

ReadResult<DiveLevel> read_dive_level(const nlohmann::json& value) {
  return read_record(value, RecordShape{"DiveLevel"}, kLevelFields);
}

ReadResult<PrecedingDive> read_preceding_dive(const nlohmann::json& value) {
  return read_record(value, RecordShape{"PrecedingDive"}, kPrecedingDiveFields);
}

}  // namespace

std::expected<const nlohmann::json*, std::string> find_plan_input_arg(std::string_view command,
                                                                      const CommandArguments& arguments) {
  auto value = command_argument(command, arguments, kInputKey, true);
  if (!value) {
    return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", kInputKey, command, value.error()));
  }
  // Points into `arguments`, so it lasts only as long as the caller keeps them alive and
  // unchanged.
  return *value;
}

// The name in the shape reaches the error text: a null document is refused with "expected struct
// PlanInput".
ReadResult<PlanInput> deserialize_plan_input(const nlohmann::json& value) {
  return read_record(value, RecordShape{"PlanInput"}, kPlanInputFields);
}

ReadResult<std::vector<DiveLevel>> deserialize_dive_levels(const nlohmann::json& value) {
  return read_list<read_dive_level>(value);
}

ReadResult<std::vector<PrecedingDive>> deserialize_preceding_dives(const nlohmann::json& value) {
  return read_list<read_preceding_dive>(value);
}

}  // namespace benthorix::engine::input
