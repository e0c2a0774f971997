#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace benthorix::shell {

// Decodes standard-alphabet base64 with canonical "=" padding and zero trailing bits; no blanks
// or line breaks are accepted, and "" decodes to no bytes. Fails with "Invalid symbol B, offset
// N.", "Invalid input length: N", "Invalid last symbol B, offset N." or "Invalid padding" (B the
// byte's decimal value, N counted from 0).
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text);

}  // namespace benthorix::shell
