#pragma once

// Test-only: signing keys and signed offers for the updater's tests.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <string>
#include <string_view>

#include "shell/update/update_offer.hpp"

namespace benthorix::shell::update::testing {

// RFC 8032's test key 1 (section 7.1): its secret half is published, so it signs in tests only.
inline constexpr std::string_view kTestKey1Seed = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
inline constexpr std::string_view kTestKey1Public = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

struct SigningKey {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
};

inline SigningKey key_from_seed(std::string_view seed_hex) {
  if (sodium_init() < 0) std::abort();
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
  sodium_hex2bin(seed.data(), seed.size(), seed_hex.data(), seed_hex.size(), nullptr, nullptr, nullptr);
  SigningKey key;
  crypto_sign_seed_keypair(key.public_key.data(), key.secret_key.data(), seed.data());
  return key;
}

inline SigningKey test_key_1() { return key_from_seed(kTestKey1Seed); }

inline std::string base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();
  return text;
}

// The key setting of `key` in its landed format: base64 of a comment line and a key line, the
// latter base64 of "Ed", an 8-byte key id and the public key.
inline std::string key_setting(const SigningKey& key) {
  std::string line = "Ed";
  line += std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  line.append(reinterpret_cast<const char*>(key.public_key.data()), key.public_key.size());
  return base64("untrusted comment: update public key\n" + base64(line) + "\n");
}

inline std::string sign(const SigningKey& key, std::string_view message) {
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), key.secret_key.data());
  return base64(std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()));
}

// A feed answer for `offer`, signed by `key` over the fields of `signed_as`.
inline nlohmann::json signed_offer(const SigningKey& key, const UpdateTarget& target, const UpdateOffer& offer,
                                   const UpdateOffer& signed_as) {
  return {{"version", offer.version},
          {"notes", offer.notes},
          {"url", offer.url},
          {"size", offer.size},
          {"sha256", offer.sha256},
          {"signature", sign(key, signed_update_text(target, signed_as))}};
}

}  // namespace benthorix::shell::update::testing
