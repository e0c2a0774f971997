#pragma once

// Test helpers for the plan input readers (included by *_test.cpp only).

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/input/read_error.hpp"

namespace benthorix::engine::input::testing {

// The message of reading `json_text` with Reader, or "" when the read succeeds.
template <auto Reader>
std::string read_message(const char* json_text) {
  const auto read = Reader(nlohmann::json::parse(json_text));
  return read ? std::string() : read.error().message;
}

// Reads `json_text` with Reader; the test fails when the read does.
template <auto Reader>
auto read_ok(const char* json_text) {
  auto read = Reader(nlohmann::json::parse(json_text));
  if (!read) throw std::runtime_error(std::string(json_text) + ": " + read.error().message);
  return std::move(*read);
}

}  // namespace benthorix::engine::input::testing
