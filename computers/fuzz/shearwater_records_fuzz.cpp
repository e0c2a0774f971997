// Dive-log records of any length and content (a length byte, then that many bytes, repeated)
// through the record decoder and the DiveLog assembly; the written text must read back as JSON.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "computers/shearwater/dive_log.hpp"
#include "computers/shearwater/log_record.hpp"
#include "engine/core/json_writer.hpp"
#include "engine/input/json_text.hpp"

namespace shearwater = benthorix::computers::shearwater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::vector<nlohmann::json> decoded;
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = data[at] % 48;
    ++at;
    const std::size_t taken = length < size - at ? length : size - at;
    decoded.push_back(shearwater::decode_shearwater_log(input.subspan(at, taken)));
    at += taken;
  }
  const auto text = benthorix::engine::core::write_json(shearwater::assemble_dive_log(decoded));
  if (!benthorix::engine::input::parse_json_text(text)) __builtin_trap();
  for (const auto& map : decoded) {
    if (!benthorix::engine::input::parse_json_text(benthorix::engine::core::write_json(map))) __builtin_trap();
  }
  return 0;
}
