/*
 * Decoding takes two passes over the text. The first rejects foreign bytes and misplaced "=" and
 * finds where the data ends; checks on length, padding and leftover bits follow. The second pass
 * then turns symbols into bytes without testing anything again, so it depends on those checks
 * having run.
 */
#include "shell/core/save/save_file_base64.hpp"

#include <array>
#include <fmt/format.h>

namespace benthorix::shell {
namespace {

// Symbol values end at 63, so this marker can't be mistaken for one.
constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> kSymbolValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotInAlphabet);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return values;
}();

std::string invalid_symbol(unsigned char byte, std::size_t offset) {
  return fmt::format("Invalid symbol {}, offset {}.", byte, offset);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
  // Where data may stand and where padding may: "=" only from the third place of a group on,
  // and nothing but "=" after the first one.
  std::size_t data_symbols = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool padding_seen = data_symbols != text.size();
    if (kSymbolValues[byte] != kNotInAlphabet) {
      // Data after padding blames the first "=", not the data: "AA=A" reports byte 61 at offset 2.
      if (padding_seen) return std::unexpected(invalid_symbol('=', data_symbols));
    } else if (byte == '=') {
      if (padding_seen) continue;
      if (i % 4 < 2) return std::unexpected(invalid_symbol(byte, i));
      data_symbols = i;
    } else {
      return std::unexpected(invalid_symbol(byte, i));
    }
  }
  const std::size_t tail = data_symbols % 4;
  // One leftover symbol carries 6 bits, too few for a byte.
  if (tail == 1) return std::unexpected(fmt::format("Invalid input length: {}", data_symbols));
  const std::size_t padding = text.size() - data_symbols;
  // Two leftover symbols need two "=", three need one.
  const std::size_t canonical_padding = tail == 0 ? 0 : 4 - tail;
  if (padding != canonical_padding) return std::unexpected(std::string("Invalid padding"));
  if (tail != 0) {
    const auto last = static_cast<unsigned char>(text[data_symbols - 1]);
    // Two symbols hold 12 bits for one byte, leaving 4 unused; three hold 18 for two bytes,
    // leaving 2.
    const std::uint8_t unused_bits = tail == 2 ? 0x0F : 0x03;
    if ((kSymbolValues[last] & unused_bits) != 0) {
      return std::unexpected(fmt::format("Invalid last symbol {}, offset {}.", last, data_symbols - 1));
    }
  }

  std::vector<std::uint8_t> bytes;
  // A tail adds at most two bytes to the whole groups.
  bytes.reserve(data_symbols / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (std::size_t i = 0; i < data_symbols; ++i) {
    // At most 6 bits wait here, so `bits` never exceeds 12. For "aG" the values 26 and 6 make
    // 1670; shifted right by 4 that gives 104, "h", and 6 stays for the next round.
    bits = (bits << 6) | kSymbolValues[static_cast<unsigned char>(text[i])];
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> bit_count));
      bits &= (1u << bit_count) - 1;
    }
  }
  return bytes;
}

}  // namespace benthorix::shell
