#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>

#include "engine/tools/tool_types.hpp"

// Field writers of the tool results. A result is an ordered_json object filled in writer order and
// turned into text by core::write_json, so doubles go through the shared number formatter and a
// non-finite double comes out as null.
namespace benthorix::engine::tools {

// `key`: "ok", "warning" or "error".
void write_limit_status_field(nlohmann::ordered_json& out, std::string_view key, LimitStatus status);

// One warning as {severity, message, code}: "Warning"/"Error"/"Info", the text, the code's name.
nlohmann::ordered_json tool_warning_json(const ToolWarning& warning);

// `warnings`: the array of warning objects in list order.
void write_tool_warnings_field(nlohmann::ordered_json& out, std::span<const ToolWarning> warnings);

// `key`: the number, or null when there is none.
void write_optional_number_field(nlohmann::ordered_json& out, std::string_view key, std::optional<double> value);

// `key`: the count as a JSON integer (no ".0"), or null when there is none.
void write_optional_count_field(nlohmann::ordered_json& out, std::string_view key,
                                std::optional<std::uint32_t> value);

}  // namespace benthorix::engine::tools
