/*
 * Puts the first character of a UTF-8 string in upper case with ICU and copies the rest byte for
 * byte. That character goes from UTF-8 to UTF-16, through the case mapping and back, and the text
 * is returned as it came if a step fails.
 */
#include "engine/plan/capitalize_first.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>

namespace benthorix::engine::plan {

std::string capitalize_first(std::string_view text) {
  // ICU counts in 32-bit signed integers, and U8_NEXT reads a byte without checking for an empty
  // range.
  if (text.empty() || text.size() > static_cast<std::size_t>(INT32_MAX)) return std::string(text);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t offset = 0;
  UChar32 first = 0;
  // Moves offset past the character, by 2 for "é", and sets first negative for malformed UTF-8.
  U8_NEXT(bytes, offset, length, first);
  if (first < 0 || !u_isalpha(first)) return std::string(text);

  // The full mapping can be several characters ("ß" -> "SS"), so map the one character as a string.
  std::array<UChar, 2> source{};
  std::int32_t source_length = 0;
  // Writes one or two units, which is why source holds two.
  U16_APPEND_UNSAFE(source.data(), source_length, first);
  std::array<UChar, 8> upper{};
  UErrorCode status = U_ZERO_ERROR;
  const auto upper_length =
      u_strToUpper(upper.data(), static_cast<std::int32_t>(upper.size()), source.data(), source_length, "", &status);
  if (U_FAILURE(status) || upper_length > static_cast<std::int32_t>(upper.size())) return std::string(text);

  std::array<char, 32> utf8{};
  std::int32_t utf8_length = 0;
  u_strToUTF8(utf8.data(), static_cast<std::int32_t>(utf8.size()), &utf8_length, upper.data(), upper_length, &status);
  if (U_FAILURE(status)) return std::string(text);

  std::string result(utf8.data(), static_cast<std::size_t>(utf8_length));
  // The offset counts bytes of the input, not of the result: for "ßx" it is 2, giving "SS" and
  // then "x".
  result.append(text.substr(static_cast<std::size_t>(offset)));
  return result;
}

}  // namespace benthorix::engine::plan
