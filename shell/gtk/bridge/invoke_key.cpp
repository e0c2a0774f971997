/*
 * Draws the invoke key from the kernel's random source as hex text and compares candidates with
 * it.
 */
#include "shell/gtk/bridge/invoke_key.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace benthorix::shell::bridge {

std::expected<InvokeKey, std::string> InvokeKey::draw() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // continues at `filled` until all 32 are there; otherwise the rest of the key would stay zero.
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("cannot draw the invoke key: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    // High half first: the byte 0x3f becomes "3f".
    text.push_back(kHex[b >> 4]);
    text.push_back(kHex[b & 0x0f]);
  }
  return InvokeKey(std::move(text));
}

bool InvokeKey::matches(std::string_view candidate) const {
  // Equal lengths also keep candidate[i] in range below.
  if (candidate.size() != text_.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    // Differences are collected without leaving the loop early, so the time does not reveal the
    // first wrong character.
    difference |= static_cast<unsigned char>(text_[i] ^ candidate[i]);
  }
  return difference == 0;
}

}  // namespace benthorix::shell::bridge
