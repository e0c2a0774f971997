#pragma once

#include <nlohmann/json.hpp>

#include "engine/core/counter_diffusion.hpp"
#include "engine/input/read_error.hpp"

// The JSON side of the counter-diffusion switch check; the rules are the core's.
namespace benthorix::engine::tools {

// An object (fromGas, toGas, depthM required; ceilingM absent or null for none) or an array of all
// four values, the ceiling possibly null.
input::ReadResult<core::IcdSwitchInput> deserialize_icd_switch_input(const nlohmann::json& value);

// {safe, violations}: each violation with its `kind` first, then its figures.
nlohmann::ordered_json icd_switch_result_json(const core::IcdSwitchResult& result);

}  // namespace benthorix::engine::tools
