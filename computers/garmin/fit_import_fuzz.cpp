// Arbitrary bytes through the import's whole path: dives, their pairs and the JSON writer. The text
// must read back as a JSON array. Each input is also tried mended, to reach the records.
#include <cstddef>
#include <cstdint>
#include <span>

#include <nlohmann/json.hpp>

#include "computers/garmin/dive_records.hpp"
#include "computers/garmin/fit/fit_fuzz_input.hpp"
#include "computers/garmin/fit_dives.hpp"
#include "engine/core/json_writer.hpp"

namespace {

namespace garmin = benthorix::computers::garmin;

void import(std::span<const std::uint8_t> bytes) {
  const auto parsed = garmin::parse_fit_dives(bytes);
  if (!parsed) return;
  const std::string text = benthorix::engine::core::write_json(garmin::fit_dive_to_pair(*parsed, 0));
  const auto back = nlohmann::json::parse(text, nullptr, false);
  if (back.is_discarded() || !back.is_array() || back.size() != parsed->dives.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  import(std::span(data, size));
  if (const auto mended = garmin::fit::mended_fit_input(std::span(data, size))) import(*mended);
  return 0;
}
