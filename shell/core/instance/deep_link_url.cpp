/*
 * Parses text as a URL and writes it back in one normalized form, or returns nothing when it is
 * invalid or has one of the special schemes. parse_deep_link_url cleans the input, reads the
 * scheme, splits the rest into authority, path, query and fragment, and joins the encoded parts
 * into the href. Each part has its own set of bytes to percent-encode. Host and path go through
 * helpers of their own, and no state is kept between calls.
 */
#include "shell/core/instance/deep_link_url.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fmt/format.h>
#include <vector>

namespace benthorix::shell {
namespace {

using ByteSet = bool (*)(unsigned char);

// The sets build on each other: query adds to the control set, path to query and userinfo to path,
// so a byte added to one also reaches the later ones. The fragment set extends only the control
// set. None of them contains %, so escapes already in the input are kept and not encoded twice.
bool in_c0_control_set(unsigned char c) { return c < 0x20 || c > 0x7E; }
bool in_fragment_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(unsigned char c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_path_set(unsigned char c) {
  return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}
bool in_userinfo_set(unsigned char c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= ']') ||
         c == '|';
}

void append_encoded(std::string& out, std::string_view text, ByteSet set) {
  for (const char byte : text) {
    // The cast matters where char is signed: a byte such as 0xC3 would otherwise be negative.
    // Encoding runs per byte, so é becomes %C3%A9.
    const auto c = static_cast<unsigned char>(byte);
    if (set(c)) {
      out += fmt::format("%{:02X}", c);
    } else {
      out.push_back(byte);
    }
  }
}

bool is_forbidden_host_byte(unsigned char c) {
  // The explicit length of 17 is needed because the list starts with a NUL, at which a plain C
  // string would end.
  constexpr std::string_view forbidden{"\0\t\n\r #/:<>?@[\\]^|", 17};
  return forbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the first text is lowered, so the second must be passed in lower case.
bool equals_ascii_case_insensitive(std::string_view text, std::string_view lower_text) {
  return text.size() == lower_text.size() &&
         std::equal(text.begin(), text.end(), lower_text.begin(), [](char a, char b) { return lower(a) == b; });
}

// An IPv6 address between brackets, in its shortest form ("::" for the first longest run of zeros).
std::optional<std::string> parse_ipv6(std::string_view input) {
  // Pieces fill from the left as they are read. compress remembers the index just after the "::",
  // and the pieces read after it are moved to the right end once the input is used up.
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  // Reading past the end gives NUL, so looking one character ahead needs no bounds check.
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto at_end = [&] { return p >= input.size(); };
  if (at(p) == ':') {
    // An address may start with "::" but not with a single colon.
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (!at_end()) {
    // Eight pieces are already stored and text remains, so the address is too long; this also
    // keeps later writes inside the array.
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      // A second "::" would leave the lengths of the two gaps undecided.
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !at_end() && hex_value(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex_value(at(p)));
      ++p, ++length;
    }
    if (!at_end() && at(p) == '.') {
      if (length == 0) return std::nullopt;
      // The digits were read as hexadecimal, so the position goes back to read them again as a
      // decimal IPv4 part. That tail fills two pieces, hence the limit of 6.
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (!at_end()) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (at_end() || !is_digit(at(p))) return std::nullopt;
        while (!at_end() && is_digit(at(p))) {
          const unsigned number = static_cast<unsigned>(at(p) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            // A leading zero is refused: "0" passes, "01" does not. Checking against 255 after
            // each digit also keeps the number from overflowing.
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (!at_end() && at(p) == ':') {
      ++p;
      // A single colon at the end promises a piece that never comes.
      if (at_end()) return std::nullopt;
    } else if (!at_end()) {
      return std::nullopt;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // For ::1 compress is 1 and piece is 2, so one swap moves the 1 from index 1 to index 7 and
    // leaves zeros before it.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece, --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }

  std::optional<std::size_t> run_start;
  // Starting at 1 means that a lone zero is written as 0 and only runs of two or more are
  // shortened. The strict comparison below keeps the first of equally long runs.
  std::size_t run_length = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > run_length) run_start = i, run_length = j - i;
    i = j == i ? i + 1 : j;
  }
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (run_start && i == *run_start) {
      // In the middle, the previous piece has already written one colon, so one more completes the
      // "::"; at the start both are needed.
      out += i == 0 ? "::" : ":";
      i += run_length - 1;
      continue;
    }
    out += fmt::format("{:x}", address[i]);
    if (i != 7) out += ':';
  }
  return out + "]";
}

std::optional<std::string> parse_host(std::string_view input) {
  if (input.starts_with('[')) {
    // The size check refuses a lone "[" or a missing closing bracket before the brackets are cut
    // off.
    if (!input.ends_with(']') || input.size() < 2) return std::nullopt;
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (std::ranges::any_of(input, [](char c) { return is_forbidden_host_byte(static_cast<unsigned char>(c)); })) {
    return std::nullopt;
  }
  std::string host;
  // A host is not lowered, and bytes outside ASCII are percent-encoded. An empty host is accepted
  // and gives "//" with nothing after it.
  append_encoded(host, input, in_c0_control_set);
  return host;
}

// Appends the path segments of `text` (the part after a "/", up to "?" or "#"), resolving "."
// and ".." as the parser does.
void parse_path(std::string_view text, std::vector<std::string>& path) {
  std::size_t start = 0;
  for (;;) {
    // Empty text still runs through once and adds one empty segment, which is how a path of just
    // "/" is kept.
    const std::size_t end = std::min(text.find('/', start), text.size());
    const bool ends_with_slash = end < text.size();
    std::string segment;
    append_encoded(segment, text.substr(start, end - start), in_path_set);
    // The comparison comes after encoding, which leaves % alone, so escaped dots such as %2E%2e
    // are recognized too.
    const bool is_double_dot = segment == ".." || equals_ascii_case_insensitive(segment, ".%2e") ||
                               equals_ascii_case_insensitive(segment, "%2e.") ||
                               equals_ascii_case_insensitive(segment, "%2e%2e");
    const bool is_single_dot = segment == "." || equals_ascii_case_insensitive(segment, "%2e");
    if (is_double_dot) {
      // Going above the root is ignored. A dot segment at the very end leaves an empty segment to
      // keep the slash: a/.. gives "/", while a/../b gives "/b".
      if (!path.empty()) path.pop_back();
      if (!ends_with_slash) path.emplace_back();
    } else if (is_single_dot) {
      if (!ends_with_slash) path.emplace_back();
    } else {
      path.push_back(std::move(segment));
    }
    if (!ends_with_slash) return;
    start = end + 1;
  }
}

bool is_special_scheme(std::string_view scheme) {
  constexpr std::array<std::string_view, 6> kSpecial{"ftp", "file", "http", "https", "ws", "wss"};
  return std::ranges::find(kSpecial, scheme) != kSpecial.end();
}

}  // namespace

// Accepts only well-formed UTF-8: the lead byte gives the length, and each following byte must
// have the form 10xxxxxx and adds six bits. Empty text is valid.
bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07;
    } else {
      return false;
    }
    // Checked before the following bytes are read, so a character cut off at the end fails without
    // reading past the text.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    constexpr std::array<std::uint32_t, 5> kShortest{0, 0, 0x80, 0x800, 0x10000};
    // The table, indexed by length, holds the smallest code that needs that many bytes. C0 80
    // decodes to 0, below 0x80, and is refused as overlong; surrogates and codes above 0x10FFFF
    // are refused too.
    if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<DeepLinkUrl> parse_deep_link_url(std::string_view raw) {
  // Leading and trailing C0 controls and spaces go, and so do tabs and line breaks anywhere.
  while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
  while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
  std::string input;
  std::ranges::copy_if(raw, std::back_inserter(input), [](char c) { return c != '\t' && c != '\n' && c != '\r'; });
  // The later steps split only at ASCII characters, so they never cut a checked multi-byte
  // character in two.
  if (!is_valid_utf8(input)) return std::nullopt;

  std::size_t p = 0;
  if (input.empty() || !is_alpha(input[0])) return std::nullopt;
  std::string scheme;
  while (p < input.size() && (is_alpha(input[p]) || is_digit(input[p]) || input[p] == '+' || input[p] == '-' ||
                              input[p] == '.')) {
    scheme.push_back(lower(input[p++]));
  }
  if (p == input.size() || input[p] != ':') return std::nullopt;
  // URLs with these schemes follow other parsing rules, which this parser does not implement.
  if (is_special_scheme(scheme)) return std::nullopt;
  ++p;

  const std::string_view rest = std::string_view(input).substr(p);
  // Query and fragment are cut off first, so a slash or @ inside them cannot be taken for part of
  // the path or authority.
  const std::size_t hierarchy_end = std::min(rest.find_first_of("?#"), rest.size());
  std::optional<std::string> host;
  std::string userinfo;
  std::string port;
  std::string opaque_path;
  std::vector<std::string> path;
  std::size_t path_from = 0;
  bool has_opaque_path = false;

  if (rest.starts_with("//")) {
    const std::size_t authority_end = std::min(rest.find_first_of("/?#", 2), rest.size());
    std::string_view authority = rest.substr(2, authority_end - 2);
    // The last @ ends the credentials, so in a@b@host the user name is a@b and is written as
    // a%40b. An @ with nothing after it is invalid.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      const std::string_view credentials = authority.substr(0, at);
      const auto colon = credentials.find(':');
      std::string username, password;
      append_encoded(username, credentials.substr(0, colon), in_userinfo_set);
      if (colon != std::string_view::npos) append_encoded(password, credentials.substr(colon + 1), in_userinfo_set);
      authority.remove_prefix(at + 1);
      if (authority.empty()) return std::nullopt;
      if (!username.empty() || !password.empty()) {
        userinfo = username + (password.empty() ? "" : ":" + password) + "@";
      }
    }
    // A ":" inside brackets belongs to an IPv6 address, not to the port.
    std::size_t port_colon = std::string_view::npos;
    bool inside_brackets = false;
    for (std::size_t i = 0; i < authority.size() && port_colon == std::string_view::npos; ++i) {
      if (authority[i] == '[') inside_brackets = true;
      if (authority[i] == ']') inside_brackets = false;
      if (authority[i] == ':' && !inside_brackets) port_colon = i;
    }
    const std::string_view host_text = authority.substr(0, port_colon);
    if (port_colon != std::string_view::npos) {
      if (host_text.empty()) return std::nullopt;
      const std::string_view digits = authority.substr(port_colon + 1);
      if (!std::ranges::all_of(digits, is_digit)) return std::nullopt;
      if (!digits.empty()) {
        // Leading zeros go first, so 0080 becomes 80 and 000 becomes 0. Refusing more than five
        // digits before std::stoul keeps it from throwing on a huge number.
        const std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
        if (significant.size() > 5 || (!significant.empty() && std::stoul(std::string(significant)) > 65535)) {
          return std::nullopt;
        }
        port = significant.empty() ? "0" : std::string(significant);
      }
    }
    host = parse_host(host_text);
    if (!host) return std::nullopt;
    path_from = authority_end;
    if (path_from < hierarchy_end) parse_path(rest.substr(path_from + 1, hierarchy_end - path_from - 1), path);
  } else if (rest.starts_with('/')) {
    parse_path(rest.substr(1, hierarchy_end - 1), path);
  } else {
    // Without a leading slash, as in mailto:user, the text is one opaque piece: dots are not
    // resolved and spaces inside it stay.
    has_opaque_path = true;
    append_encoded(opaque_path, rest.substr(0, hierarchy_end), in_c0_control_set);
  }

  std::string href = scheme + ":";
  if (host) {
    href += "//" + userinfo + *host;
    if (!port.empty()) href += ":" + port;
  }
  if (has_opaque_path) {
    href += opaque_path;
  } else {
    if (!host && path.size() > 1 && path.front().empty()) href += "/.";
    for (const auto& segment : path) href += "/" + segment;
  }
  const std::string_view tail = rest.substr(hierarchy_end);
  const std::size_t hash = tail.find('#');
  if (tail.starts_with('?')) {
    href += "?";
    // hash counts from the "?", so ?a#b has hash 2 and a query of one character. An empty query or
    // fragment still keeps its "?" or "#".
    append_encoded(href, tail.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1),
                   in_query_set);
  }
  if (hash != std::string_view::npos) {
    href += "#";
    append_encoded(href, tail.substr(hash + 1), in_fragment_set);
  }
  return DeepLinkUrl{std::move(scheme), std::move(href)};
}

}  // namespace benthorix::shell
