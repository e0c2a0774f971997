/*
 * Sets single members on a JSON object for the result records, writing an absent optional as null
 * so that the key is still present.
 */
#include "engine/plan/json_fields.hpp"

namespace benthorix::engine::plan {

// Assignment replaces a value already stored under the key. The string_view is copied into a
// std::string, so the caller's key need not outlive the call.
void write_optional_text_field(nlohmann::json& object, std::string_view key, const std::optional<std::string>& text) {
  object[std::string(key)] = optional_json(text);
}

void write_optional_index_field(nlohmann::json& object, std::string_view key, std::optional<std::size_t> index) {
  object[std::string(key)] = optional_json(index);
}

void write_optional_number_field(nlohmann::json& object, std::string_view key, std::optional<double> number) {
  object[std::string(key)] = optional_json(number);
}

void write_optional_bool_field(nlohmann::json& object, std::string_view key, std::optional<bool> flag) {
  object[std::string(key)] = optional_json(flag);
}

// Starting from array() makes an empty span come out as [] rather than null.
void write_index_list_field(nlohmann::json& object, std::string_view key, std::span<const std::size_t> indices) {
  nlohmann::json array = nlohmann::json::array();
  for (const std::size_t index : indices) array.push_back(index);
  object[std::string(key)] = std::move(array);
}

void write_count_field(nlohmann::json& object, std::string_view key, std::uint32_t count) {
  object[std::string(key)] = count;
}

}  // namespace benthorix::engine::plan
