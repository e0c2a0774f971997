// Arbitrary bytes through the dive reader: dives or one error text, with work and lists bounded by
// the entry limit (the preset's time and memory limits fail a slow or bloated input). Each input is
// also tried mended, to reach the records behind the container checks.
#include <cstddef>
#include <cstdint>
#include <span>

#include "computers/garmin/fit/fit_fuzz_input.hpp"
#include "computers/garmin/fit_dives.hpp"

namespace {

namespace garmin = benthorix::computers::garmin;

void parse(std::span<const std::uint8_t> bytes) {
  const auto parsed = garmin::parse_fit_dives(bytes);
  if (!parsed) return;
  std::size_t entries = 0;
  for (const auto& dive : parsed->dives) entries += dive.samples.size() + dive.events.size() + dive.gases.size();
  if (entries > garmin::kMaxFitDiveEntries) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  parse(std::span(data, size));
  if (const auto mended = garmin::fit::mended_fit_input(std::span(data, size))) parse(*mended);
  return 0;
}
