#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

namespace benthorix::engine::plan {

// SipHash-2-4 of `message` under a 128-bit key given as 16 bytes (k0 little-endian first).
std::uint64_t siphash24(const std::array<std::uint8_t, 16>& key, std::span<const std::uint8_t> message);

// The SipHash state after keying, kept so that a fixed key is set up once (at compile time).
struct SipState {
  std::uint64_t v0, v1, v2, v3;

  constexpr void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  constexpr void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  }

  // The last block (the length byte on top of the tail bytes) and the finalization rounds.
  constexpr std::uint64_t finish(std::uint64_t last) {
    absorb(last);
    v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

constexpr SipState sip_keyed(const std::array<std::uint8_t, 16>& key) {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  for (int i = 7; i >= 0; --i) {
    k0 = (k0 << 8) | key[static_cast<std::size_t>(i)];
    k1 = (k1 << 8) | key[static_cast<std::size_t>(i) + 8];
  }
  return {k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
}

// siphash24 of the eight bytes of `word` in little-endian order, from the keyed state.
constexpr std::uint64_t siphash24_word(SipState keyed, std::uint64_t word) {
  keyed.absorb(word);
  return keyed.finish(std::uint64_t{8} << 56);
}

}  // namespace benthorix::engine::plan
