#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace benthorix::engine::core {

// Compact JSON text. Object keys keep the tree's order (byte order for nlohmann::json, insertion
// order for ordered_json); doubles go through format_number; a non-finite double is null.
std::string write_json(const nlohmann::json& value);
std::string write_json(const nlohmann::ordered_json& value);

}  // namespace benthorix::engine::core
