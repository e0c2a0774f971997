/*
 * Joins a handbook base address and a page path into one URL. The path is first trimmed of Unicode
 * white space, which takes a small UTF-8 decoder that works from either end of the text, and is
 * then percent-encoded byte by byte. The check for a base address reuses the encoder: a base is
 * acceptable when encoding would not change it. Malformed UTF-8 is not an error here; it stops the
 * trimming and is encoded like other bytes.
 */
#include "shell/gtk/help/handbook_url.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace benthorix::shell::help {

namespace {

// Both ends belong to the range, so a single code point has first equal to last.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// The code points with the Unicode White_Space property.
constexpr std::array<CodePointRange, 10> kWhiteSpace{{
    {0x0009, 0x000D},
    {0x0020, 0x0020},
    {0x0085, 0x0085},
    {0x00A0, 0x00A0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};

bool is_white_space(char32_t c) {
  return std::ranges::any_of(kWhiteSpace, [c](const CodePointRange& r) { return c >= r.first && c <= r.last; });
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// The well-formed UTF-8 sequence starting at `at`, or nothing.
std::optional<Decoded> decode(std::string_view text, std::size_t at) {
  // `at` must be below the text's size.
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return Decoded{lead, 1};
  const std::size_t length = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  // The shift leaves the lead byte's payload bits. For E2 80 83 the length is 3 and the mask 0x0F,
  // giving 2; the next bytes make it 0x80 and then 0x2003, a white-space code point.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[at + i]);
    if (!is_continuation(byte)) return std::nullopt;
    c = (c << 6) | (byte & 0x3F);
  }
  // Indexed by length, this is the smallest value that needs that many bytes. C0 A0 decodes to
  // 0x20 in two bytes, below 0x80, so it is refused and not taken for a space.
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kShortest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return Decoded{c, length};
}

// The length of the white-space code point starting at `at`, or 0.
std::size_t leading_space(std::string_view text, std::size_t at) {
  const auto decoded = decode(text, at);
  return decoded && is_white_space(decoded->code_point) ? decoded->length : 0;
}

// The length of the white-space code point ending just before `end`, or 0.
std::size_t trailing_space(std::string_view text, std::size_t end) {
  // `end` must be above zero. The walk back over continuation bytes covers at most four bytes, the
  // longest UTF-8 sequence.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  // The sequence must fill the gap exactly: for a space followed by a stray 0x80, the space has
  // length 1 but the gap is 2, so nothing is trimmed.
  return leading_space(text, start) == end - start ? end - start : 0;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The characters a URL path holds as they are: unreserved, sub-delims, ":", "@" and "/".
bool is_path_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@/").find(c) != std::string_view::npos;
}

}  // namespace

// The result is a view into `text` and must not outlive it. Text that is all white space gives an
// empty view.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t length = leading_space(text, begin);
    if (length == 0) break;
    begin += length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = trailing_space(text, end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

std::string encode_url_path(std::string_view path) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    // An existing escape is kept, so "%20" does not become "%2520", while the lone percent sign in
    // "100%" becomes "%25". The two digits after a kept sign pass as path characters on the next
    // rounds.
    const bool is_escape = c == '%' && i + 2 < path.size() && is_hex(path[i + 1]) && is_hex(path[i + 2]);
    if (is_path_char(c) || is_escape) {
      encoded += c;
      continue;
    }
    // Plain char may be signed, and a negative value would give a bad index into the digits.
    const auto byte = static_cast<unsigned char>(c);
    encoded += '%';
    encoded += kHexDigits[byte >> 4];
    encoded += kHexDigits[byte & 0x0F];
  }
  return encoded;
}

std::string handbook_url(std::string_view base, std::string_view path) {
  const std::string_view trimmed = trim_white_space(path);
  std::string url(base);
  if (trimmed.empty() || trimmed == "/") return url;
  if (!trimmed.starts_with('/')) url += '/';
  url += encode_url_path(trimmed);
  return url;
}

bool is_handbook_base(std::string_view base) {
  constexpr std::string_view kScheme = "https://";
  if (!base.starts_with(kScheme) || base.ends_with('/')) return false;
  const std::string_view rest = base.substr(kScheme.size());
  const std::string_view host = rest.substr(0, rest.find('/'));
  const bool is_host = !host.empty() && std::ranges::all_of(host, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
  });
  // The comparison refuses characters such as "?" and "#" that encoding would change. A valid
  // escape survives encoding, so percent signs need their own test.
  return is_host && encode_url_path(rest) == rest && rest.find('%') == std::string_view::npos;
}

}  // namespace benthorix::shell::help
