#pragma once

#include <cstddef>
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

}  // namespace benthorix::engine::core
