/*
 * Adds fields to a result object owned by the caller, turning enumerators into their names and
 * absent values into null. The object keeps insertion order, so the order of the calls is the
 * order of the members in the text.
 */
#include "engine/tools/tool_result_fields.hpp"

#include <string>

namespace benthorix::engine::tools {

void write_limit_status_field(nlohmann::ordered_json& out, std::string_view key, LimitStatus status) {
  out[std::string(key)] = std::string(limit_status_name(status));
}

nlohmann::ordered_json tool_warning_json(const ToolWarning& warning) {
  nlohmann::ordered_json object;
  object["severity"] = std::string(plan::warning_severity_name(warning.severity));
  object["message"] = warning.message;
  object["code"] = std::string(plan::warning_code_name(warning.code));
  return object;
}

void write_tool_warnings_field(nlohmann::ordered_json& out, std::span<const ToolWarning> warnings) {
  // Made as an array from the start, so that an empty list gives [] and not null.
  auto list = nlohmann::ordered_json::array();
  for (const auto& warning : warnings) list.push_back(tool_warning_json(warning));
  out["warnings"] = std::move(list);
}

void write_optional_number_field(nlohmann::ordered_json& out, std::string_view key, std::optional<double> value) {
  if (value) {
    out[std::string(key)] = *value;
  } else {
    // The key is written even without a value, so a reader of the result finds it either way.
    out[std::string(key)] = nullptr;
  }
}

void write_optional_count_field(nlohmann::ordered_json& out, std::string_view key,
                                std::optional<std::uint32_t> value) {
  if (value) {
    out[std::string(key)] = *value;
  } else {
    out[std::string(key)] = nullptr;
  }
}

}  // namespace benthorix::engine::tools
