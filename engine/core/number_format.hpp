#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace benthorix::engine::core {

// Shortest decimal text that reads back to the same double: "30.0", "-0.0", "1e16",
// "1.5e-5", "inf", "-inf", "NaN". Exponent form when |x| >= 1e16 or 0 < |x| < 1e-4.
// Messages, found-value texts and the JSON writer all go through this one function.
std::string format_number(double value);

// Appends format_number(value) to out.
void append_number(std::string& out, double value);

// Room that write_number needs at its destination.
inline constexpr std::size_t kNumberTextMax = 32;

// Writes format_number(value) at `at`, which has kNumberTextMax bytes of room, and returns the end.
char* write_number(char* at, double value);

// write_number for the figures of one answer, which repeat: a stop's pressures, a gas's fractions,
// a depth's density. The last texts are kept by their doubles' bits, one slot per hash of them,
// and copied out again. One per writer, not shared.
class NumberTextCache {
 public:
  // As write_number: `at` has kNumberTextMax bytes of room. A kept text is copied out inline;
  // only a new figure pays for the call.
  char* write(char* at, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Entry& entry = entries_[(bits * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits)];  // the hash's top bits
    if (entry.bits == bits && entry.size != 0) {
      std::memcpy(at, entry.text, sizeof entry.text);
      return at + entry.size;
    }
    return write_and_keep(at, value, entry);
  }

 private:
  struct Entry {
    std::uint64_t bits;
    char text[23];      // every fixed text in [1e-4, 1e15): sign, "0.000" and 17 digits at most
    std::uint8_t size;  // 0 while the slot is empty
  };
  static constexpr int kSlotBits = 7;
  char* write_and_keep(char* at, double value, Entry& entry);
  std::array<Entry, std::size_t{1} << kSlotBits> entries_{};
};

}  // namespace benthorix::engine::core
