/*
 * Reads a gas mix from JSON by handing the shared record reader a table of two required number
 * fields.
 */
#include "engine/tools/gas_mix.hpp"

#include <array>

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::tools {

input::ReadResult<GasMix> deserialize_gas_mix(const nlohmann::json& value) {
  using input::FieldPolicy;
  // The order matters: it sets the array positions and which missing field is named first.
  static constexpr std::array<input::Field<GasMix>, 2> kFields{
      input::field<&GasMix::o2_percent, input::read_f64>("o2Percent", FieldPolicy::Required),
      input::field<&GasMix::he_percent, input::read_f64>("hePercent", FieldPolicy::Required),
  };
  return input::read_record(value, input::RecordShape{"GasMix"}, kFields);
}

}  // namespace benthorix::engine::tools
