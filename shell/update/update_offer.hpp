#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace benthorix::shell::update {

// What an update is built for: the platform ("linux"), the processor architecture, and the
// version that runs now.
struct UpdateTarget {
  std::string target;
  std::string arch;
  std::string current_version;
};

// An update the feed offers, well formed, newer than the running version and signed for it.
struct UpdateOffer {
  std::string version;
  std::string notes;  // "" when the feed gives none
  std::string url;    // where the package lies
  std::uint64_t size = 0;
  std::string sha256;  // of the package, 64 lower-case hex digits
  bool operator==(const UpdateOffer&) const = default;
};

// The Ed25519 public key that update packages are signed with.
struct UpdateKey {
  std::array<unsigned char, 32> public_key{};
};

// Reads the update key setting: base64 of a two-line key text whose second line is base64 of
// "Ed", an 8-byte key id and the 32-byte public key. Fails with a sentence saying what is wrong.
std::expected<UpdateKey, std::string> read_update_key(std::string_view setting);

// The text an offer's signature covers, every field the program shows or acts on:
// "benthorix-update\n{target}\n{arch}\n{version}\n{size}\n{sha256}\n{url}\n{notes}". The notes come
// last and no earlier field holds a line break, so no two offers share a text.
std::string signed_update_text(const UpdateTarget& target, const UpdateOffer& offer);

// Whether `candidate` is a later dotted decimal version ("0.2.1") than `running`; missing parts
// count as 0. Nothing when either is not such a version.
std::optional<bool> is_newer_version(std::string_view candidate, std::string_view running);

// Reads the feed's JSON offer {version, notes, url, size, sha256, signature}: accepted only when
// well formed (a `url` without control characters), newer than the running version, and signed by
// `key` for exactly these fields and this target. The error says why it is refused.
std::expected<UpdateOffer, std::string> accept_offer(std::string_view body, const UpdateTarget& target,
                                                     const UpdateKey& key);

}  // namespace benthorix::shell::update
