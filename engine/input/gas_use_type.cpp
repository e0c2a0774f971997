/*
 * Reads a gas role by passing its name table to read_enum, which returns the matching position as
 * the enumerator.
 */
#include "engine/input/gas_use_type.hpp"

#include "engine/input/enum_reader.hpp"

namespace benthorix::engine::input {

ReadResult<GasUseType> deserialize_gas_use_type(const nlohmann::json& value) {
  return read_enum<GasUseType>(value, kGasUseTypeNames);
}

}  // namespace benthorix::engine::input
