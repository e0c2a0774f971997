#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

// Makes 32-byte dive-log records from key names and values, after the record layouts (tests and
// the simulated computer). A key the record type does not have is a mistake of the caller.
namespace benthorix::computers::sim {

// The record of `type` whose fields hold `values`; other bytes are 0. Sub-sample records (0x02)
// take {"sub_samples": [slot maps]}, at most four. Names (computer mode, battery type, language,
// product) are given as their text.
std::vector<std::uint8_t> build_record(std::uint8_t type, const nlohmann::json& values);

}  // namespace benthorix::computers::sim
