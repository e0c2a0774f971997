/*
 * Computes SipHash-2-4 over a message of any length: whole eight-byte words are absorbed first,
 * then one closing word made of the leftover bytes and the length.
 */
#include "engine/plan/siphash.hpp"

namespace benthorix::engine::plan {
namespace {

// Reads exactly eight bytes, highest first, so the result is the same on machines of either byte
// order.
std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

std::uint64_t siphash24(const std::array<std::uint8_t, 16>& key, std::span<const std::uint8_t> message) {
  SipState s = sip_keyed(key);
  const std::size_t full = message.size() / 8 * 8;
  for (std::size_t i = 0; i < full; i += 8) s.absorb(load_le64(message.data() + i));
  // The length modulo 256 takes the top byte and at most seven tail bytes fill the rest, so they
  // never overlap. For 10 bytes, bytes 8 and 9 land in bits 0 to 15 under a top byte of 10.
  std::uint64_t last = static_cast<std::uint64_t>(message.size() & 0xff) << 56;
  for (std::size_t i = full; i < message.size(); ++i) {
    last |= static_cast<std::uint64_t>(message[i]) << (8 * (i - full));
  }
  return s.finish(last);
}

}  // namespace benthorix::engine::plan
