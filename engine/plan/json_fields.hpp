#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace benthorix::engine::plan {

// The value, or JSON null when absent: the "null when absent" members of the result records.
template <class T>
nlohmann::json optional_json(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// Field writers shared by the result records; each sets `key` on `object`.
void write_optional_text_field(nlohmann::json& object, std::string_view key, const std::optional<std::string>& text);
void write_optional_index_field(nlohmann::json& object, std::string_view key, std::optional<std::size_t> index);
void write_optional_number_field(nlohmann::json& object, std::string_view key, std::optional<double> number);
void write_optional_bool_field(nlohmann::json& object, std::string_view key, std::optional<bool> flag);
void write_index_list_field(nlohmann::json& object, std::string_view key, std::span<const std::size_t> indices);
void write_count_field(nlohmann::json& object, std::string_view key, std::uint32_t count);

}  // namespace benthorix::engine::plan
