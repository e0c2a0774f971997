/*
 * Decides whether an update offer from the feed may be used, and reads the public key that
 * decision rests on. accept_offer parses the JSON, checks the form of each field, compares
 * versions and last verifies the signature over text rebuilt from the parsed values. The form
 * checks also support the signature, because they keep line breaks out of the fields before the
 * notes. Each refusal returns its own sentence, and the first failed check decides which.
 */
#include "shell/update/update_offer.hpp"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sodium.h>
#include <vector>

namespace benthorix::shell::update {

namespace {

constexpr std::size_t kKeyIdBytes = 8;
constexpr std::string_view kKeyAlgorithm = "Ed";

std::optional<std::vector<unsigned char>> decode_base64(std::string_view text) {
  // Four base64 characters carry three bytes, and the extra three cover an incomplete last group.
  // A 42-byte key line is 56 characters long and gets a 45-byte buffer.
  std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // With an end pointer given, decoding stops at the first foreign character without failing, so
  // the end must be compared with the end of the text. No characters are ignored, so a line break
  // inside is refused too.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The dotted decimal parts of a version, each below a billion; nothing for any other text.
std::optional<std::vector<std::uint32_t>> version_parts(std::string_view text) {
  std::vector<std::uint32_t> parts;
  std::size_t start = 0;
  for (;;) {
    // When no dot is left, find returns npos and min turns it into the text's length, which marks
    // the last part.
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view digits = text.substr(start, dot - start);
    // Nine digits reach at most 999999999, which fits 32 bits, so the conversion below cannot
    // overflow. The empty check refuses "", "0..1" and a trailing dot as in "1.".
    if (digits.empty() || digits.size() > 9 || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    std::uint32_t part = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), part);
    parts.push_back(part);
    if (dot == text.size()) return parts;
    start = dot + 1;
  }
}

// Capitals are refused because PackageFile::install compares this text directly with lower-case
// hex.
bool is_sha256_hex(std::string_view text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::expected<std::string, std::string> text_field(const nlohmann::json& offer, const char* name) {
  const auto found = offer.find(name);
  if (found == offer.end() || !found->is_string()) {
    return std::unexpected(fmt::format("the offer's `{}` is missing or not text", name));
  }
  return found->get<std::string>();
}

}  // namespace

std::expected<UpdateKey, std::string> read_update_key(std::string_view setting) {
  if (sodium_init() < 0) return std::unexpected(std::string("the signature library could not start"));
  const auto file = decode_base64(setting);
  if (!file) return std::unexpected(std::string("the update public key is not base64 text"));
  const std::string text(file->begin(), file->end());
  const std::size_t first_end = text.find('\n');
  if (first_end == std::string::npos) return std::unexpected(std::string("the update public key has no key line"));
  // Without a second line break, find returns npos; the length is then still far larger than the
  // text, and substr stops at its end.
  std::string line = text.substr(first_end + 1, text.find('\n', first_end + 1) - first_end - 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const auto key = decode_base64(line);
  // The size is tested first, 2 + 8 + 32 = 42 bytes, so that comparing the prefix and copying the
  // key stay within the data.
  if (!key || key->size() != kKeyAlgorithm.size() + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES ||
      !std::equal(kKeyAlgorithm.begin(), kKeyAlgorithm.end(), key->begin())) {
    return std::unexpected(std::string("the update public key's line is not an Ed25519 key"));
  }
  UpdateKey read;
  // The last 32 bytes are the key itself; the key id before them is skipped without being
  // compared.
  std::copy(key->end() - crypto_sign_PUBLICKEYBYTES, key->end(), read.public_key.begin());
  return read;
}

std::string signed_update_text(const UpdateTarget& target, const UpdateOffer& offer) {
  return fmt::format("benthorix-update\n{}\n{}\n{}\n{}\n{}\n{}\n{}", target.target, target.arch, offer.version,
                     offer.size, offer.sha256, offer.url, offer.notes);
}

std::optional<bool> is_newer_version(std::string_view candidate, std::string_view running) {
  auto a = version_parts(candidate);
  auto b = version_parts(running);
  if (!a || !b) return std::nullopt;
  const std::size_t length = std::max(a->size(), b->size());
  // Vectors compare part by part, and a shorter one that matches so far counts as smaller. Padding
  // makes 0.2 equal to 0.2.0, while 0.10.0 still beats 0.9.9 because 10 is greater than 9.
  a->resize(length, 0);
  b->resize(length, 0);
  return *a > *b;
}

std::expected<UpdateOffer, std::string> accept_offer(std::string_view body, const UpdateTarget& target,
                                                     const UpdateKey& key) {
  // Exceptions are switched off, so malformed text gives a discarded value that fails the object
  // check below.
  const nlohmann::json offer = nlohmann::json::parse(body, nullptr, false);
  if (!offer.is_object()) return std::unexpected(std::string("the feed's answer is not a JSON object"));
  UpdateOffer read;
  for (auto [name, field] : {std::pair{"version", &read.version}, std::pair{"url", &read.url},
                             std::pair{"sha256", &read.sha256}}) {
    auto value = text_field(offer, name);
    if (!value) return std::unexpected(value.error());
    *field = std::move(*value);
  }
  // A missing or null `notes` leaves the empty default, and the signature must then cover empty
  // notes.
  if (const auto notes = offer.find("notes"); notes != offer.end() && !notes->is_null()) {
    if (!notes->is_string()) return std::unexpected(std::string("the offer's `notes` is not text"));
    read.notes = notes->get<std::string>();
  }
  const auto size = offer.find("size");
  // The parser marks only non-negative integers as unsigned, so text, fractions and negative
  // numbers stop here and the 64-bit read loses nothing.
  if (size == offer.end() || !size->is_number_unsigned() || size->get<std::uint64_t>() == 0) {
    return std::unexpected(std::string("the offer's `size` is not a positive whole number"));
  }
  read.size = size->get<std::uint64_t>();
  // A line break in the address could shift the notes into it under the same signature.
  if (std::ranges::any_of(read.url, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
    return std::unexpected(std::string("the offer's `url` holds a control character"));
  }
  if (!is_sha256_hex(read.sha256)) return std::unexpected(std::string("the offer's `sha256` is not 64 lower-case hex digits"));
  auto signature_text = text_field(offer, "signature");
  if (!signature_text) return std::unexpected(signature_text.error());
  const auto signature = decode_base64(*signature_text);
  // The verify call receives only a pointer and assumes 64 bytes, so the length has to be settled
  // here.
  if (!signature || signature->size() != crypto_sign_BYTES) {
    return std::unexpected(std::string("the offer's `signature` is not a base64 Ed25519 signature"));
  }
  // A correct signature does not excuse an old version, so an earlier signed offer cannot bring
  // about a downgrade.
  const auto newer = is_newer_version(read.version, target.current_version);
  if (!newer) return std::unexpected(fmt::format("the offered version \"{}\" is not a dotted version", read.version));
  if (!*newer) {
    return std::unexpected(fmt::format("the offered version {} is not newer than {}", read.version, target.current_version));
  }
  // Platform and architecture come from the caller's target, not from the feed, so an offer signed
  // for another target yields a different text and fails.
  const std::string message = signed_update_text(target, read);
  // sodium_init may be called repeatedly and returns 1 when the library is already running, so
  // only a negative result is an error.
  if (sodium_init() < 0 ||
      crypto_sign_verify_detached(signature->data(), reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size(), key.public_key.data()) != 0) {
    return std::unexpected(fmt::format("the offer of {} is not signed by the update key", read.version));
  }
  return read;
}

}  // namespace benthorix::shell::update
