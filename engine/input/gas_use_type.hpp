#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input {

// The role of a planned gas in the dive; the JSON name is the enumerator's name.
enum class GasUseType : std::uint8_t {
  BottomGas = 0,
  DecoGas = 1,
  TravelGas = 2,
  OcBailout = 3,
  CcrDiluent = 4,
  DiluentBailout = 5,
  CcrOxygen = 6,
};
inline constexpr std::array<std::string_view, 7> kGasUseTypeNames{
    "BottomGas", "DecoGas", "TravelGas", "OcBailout", "CcrDiluent", "DiluentBailout", "CcrOxygen"};

constexpr std::string_view to_string(GasUseType v) { return kGasUseTypeNames[static_cast<std::size_t>(v)]; }

// Whether the gas is a rebreather diluent (onboard, offboard, or also a bailout gas).
constexpr bool is_diluent(GasUseType v) { return v == GasUseType::CcrDiluent || v == GasUseType::DiluentBailout; }

// A GasUseType under the plan input's enumeration rule (enum_reader.hpp).
ReadResult<GasUseType> deserialize_gas_use_type(const nlohmann::json& value);

}  // namespace benthorix::engine::input
