/*
 * Reads a counter-diffusion rule set from JSON by pairing the header's key list with struct
 * members in one table. The plan reader adds only the handling of null on top of the plain record
 * reader.
 */
#include "engine/input/icd_check_config.hpp"

#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"

namespace benthorix::engine::input {
namespace {

using P = FieldPolicy;
using C = IcdCheckConfig;
constexpr const auto& kKeys = kIcdCheckConfigKeys;

// Row i must use kKeys[i] and the member declared at that position. Swapping two bool members
// would still compile, yet would silently switch the wrong check on or off.
constexpr std::array<Field<C>, 12> kIcdFields{
    field<&C::check_n2_fraction_increase, read_bool>(kKeys[0], P::Required),
    field<&C::max_n2_fraction_increase, read_f64>(kKeys[1], P::Required),
    field<&C::check_he_fraction_decrease, read_bool>(kKeys[2], P::Required),
    field<&C::max_he_fraction_decrease, read_f64>(kKeys[3], P::Required),
    field<&C::check_ppn2_increase, read_bool>(kKeys[4], P::Required),
    field<&C::max_ppn2_increase, read_f64>(kKeys[5], P::Required),
    field<&C::check_pphe_decrease, read_bool>(kKeys[6], P::Required),
    field<&C::max_pphe_decrease, read_f64>(kKeys[7], P::Required),
    field<&C::check_ceiling_switch, read_bool>(kKeys[8], P::Required),
    field<&C::check_ead_consistency, read_bool>(kKeys[9], P::Required),
    field<&C::ead_tolerance_m, read_f64>(kKeys[10], P::Required),
    field<&C::min_depth_m, read_f64>(kKeys[11], P::Defaulted),
};

}  // namespace

ReadResult<IcdCheckConfig> read_icd_check_config(const nlohmann::json& value) {
  return read_record(value, RecordShape{"IcdCheckConfig"}, kIcdFields);
}

// Null has to be caught here, because read_icd_check_config refuses it as an invalid type.
ReadResult<std::optional<IcdCheckConfig>> deserialize_plan_icd_config(const nlohmann::json& value) {
  return read_optional<read_icd_check_config>(value);
}

}  // namespace benthorix::engine::input
