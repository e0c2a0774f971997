/*
 * Tests key reading, version comparison, the signed text and the full acceptance of offers. The
 * acceptance test starts from one good offer and changes one aspect per case, then compares the
 * exact refusal sentence, which shows which check stopped it. Offers are signed with fixed test
 * keys, so a case can carry a valid signature over content that must still be refused. The signed
 * text is also compared literally, because signer and program have to build it byte for byte
 * alike.
 */
#include "shell/update/update_offer.hpp"

#include <gtest/gtest.h>

#include "shell/update/update_test_keys.hpp"

namespace benthorix::shell::update {
namespace {

using testing::key_from_seed;
using testing::key_setting;
using testing::signed_offer;
using testing::test_key_1;

const UpdateTarget kTarget{.target = "linux", .arch = "x86_64", .current_version = "0.2.0"};
const UpdateOffer kOffer{.version = "0.2.1",
                         .notes = "**Faster** planning",
                         .url = "https://updates.benthorix.example/benthorix-0.2.1",
                         .size = 25'400'000,
                         .sha256 = std::string(64, 'a')};

// Takes the key through its setting text, so the tests that use it also exercise read_update_key.
// EXPECT does not end the test, hence the fallback value.
UpdateKey read_key(const testing::SigningKey& key) {
  auto read = read_update_key(key_setting(key));
  EXPECT_TRUE(read) << read.error();
  return read.value_or(UpdateKey{});
}

TEST(UpdateKey, SignsRfc8032Test1AndReadsTheBuildSetting) {
  // RFC 8032 section 7.1, test 1: the public key and the signature of the empty message.
  const auto key = test_key_1();
  // The 65th character is room for the NUL that sodium_bin2hex writes, and it is removed before
  // comparing.
  std::string public_hex(65, '\0');
  sodium_bin2hex(public_hex.data(), public_hex.size(), key.public_key.data(), key.public_key.size());
  public_hex.pop_back();
  EXPECT_EQ(public_hex, testing::kTestKey1Public);
  const std::string signature = testing::sign(key, "");
  // The signature arrives as base64 text and is decoded to its 64 raw bytes, because the expected
  // value is written in hex.
  std::array<unsigned char, 64> raw{};
  sodium_base642bin(raw.data(), raw.size(), signature.data(), signature.size(), nullptr, nullptr, nullptr,
                    sodium_base64_VARIANT_ORIGINAL);
  std::string signature_hex(129, '\0');
  sodium_bin2hex(signature_hex.data(), signature_hex.size(), raw.data(), raw.size());
  signature_hex.pop_back();
  EXPECT_EQ(signature_hex,
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f05"
            "95bbe24655141438e7a100b");
  EXPECT_EQ(read_key(key).public_key, key.public_key);
  // The key setting compiled into this test must be readable as well, so a malformed one fails
  // here.
  const auto built = read_update_key(BENTHORIX_UPDATE_PUBKEY);
  EXPECT_TRUE(built) << built.error();
}

TEST(UpdateKey, RefusesOtherTexts) {
  // These fail at different stages: bad base64, no second line, a key line of 15 bytes instead of
  // 42, and one of exactly 42 bytes that does not begin with "Ed".
  const std::string cases[] = {"", "not base64!", testing::base64("one line only"),
                               testing::base64("comment\n" + testing::base64("Ed12345678short") + "\n"),
                               testing::base64("comment\n" + testing::base64(std::string(42, 'x')) + "\n")};
  for (const auto& text : cases) EXPECT_FALSE(read_update_key(text)) << text;
}

TEST(UpdateVersion, ComparesDottedVersions) {
  struct Case {
    std::string_view candidate, running;
    std::optional<bool> newer;
  };
  // The table covers numeric rather than textual order (0.10.0 after 0.9.9), missing parts counted
  // as 0, and texts that are no version on either side. The ten digits of 9999999999 exceed the
  // limit of nine per part.
  const Case cases[] = {
      {"0.2.1", "0.2.0", true}, {"0.10.0", "0.9.9", true}, {"1", "0.9", true},    {"0.2.0.1", "0.2", true},
      {"0.2.0", "0.2.0", false}, {"0.2", "0.2.0", false},  {"0.1.9", "0.2.0", false},
      {"0.2.1-beta", "0.2.0", std::nullopt}, {"", "0.2.0", std::nullopt}, {"0..1", "0.2.0", std::nullopt},
      {"v0.3", "0.2.0", std::nullopt}, {"0.3.0", "x", std::nullopt}, {"9999999999", "0", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(is_newer_version(c.candidate, c.running), c.newer) << c.candidate;
}

TEST(UpdateOffer, AcceptsOnlyANewerOfferSignedForItsFieldsAndTarget) {
  const auto key = test_key_1();
  // A second signer makes it possible to test a well-formed signature that comes from the wrong
  // key.
  const auto other_key = key_from_seed("4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb");
  const UpdateKey trusted = read_key(key);
  // Each change is applied to a fresh copy of kOffer, so cases cannot affect one another.
  const auto with = [](auto change) {
    UpdateOffer offer = kOffer;
    change(offer);
    return offer;
  };
  const auto on = [](auto change) {
    UpdateTarget target = kTarget;
    change(target);
    return target;
  };
  struct Case {
    std::string name;
    std::string body;
    std::string refusal;  // empty: accepted
  };
  // The offer that is sent and the one that is signed are separate arguments. Passing different
  // ones imitates a change after signing; passing the same one twice leaves the signature valid,
  // so another check has to refuse the offer.
  const auto body = [&](const testing::SigningKey& signer, const UpdateTarget& signed_for, const UpdateOffer& offer,
                        const UpdateOffer& signed_as) {
    return signed_offer(signer, signed_for, offer, signed_as).dump();
  };
  // Both this offer and the next are signed as they stand, so only the version comparison can turn
  // them down.
  const UpdateOffer older = with([](UpdateOffer& o) { o.version = "0.1.9"; });
  const UpdateOffer same = with([](UpdateOffer& o) { o.version = "0.2.0"; });
  const Case cases[] = {
      {"good offer", body(key, kTarget, kOffer, kOffer), ""},
      {"signature replayed under another version", body(key, kTarget, with([](UpdateOffer& o) { o.version = "0.3.0"; }), kOffer),
       "the offer of 0.3.0 is not signed by the update key"},
      {"signed for another target", body(key, on([](UpdateTarget& t) { t.target = "windows"; }), kOffer, kOffer),
       "the offer of 0.2.1 is not signed by the update key"},
      {"signed for another architecture", body(key, on([](UpdateTarget& t) { t.arch = "aarch64"; }), kOffer, kOffer),
       "the offer of 0.2.1 is not signed by the update key"},
      {"another size", body(key, kTarget, with([](UpdateOffer& o) { o.size = 25'400'001; }), kOffer),
       "the offer of 0.2.1 is not signed by the update key"},
      {"another digest", body(key, kTarget, with([](UpdateOffer& o) { o.sha256 = std::string(64, 'b'); }), kOffer),
       "the offer of 0.2.1 is not signed by the update key"},
      {"release notes changed after signing",
       body(key, kTarget, with([](UpdateOffer& o) { o.notes = "Install this [urgent fix](https://evil.example)"; }), kOffer),
       "the offer of 0.2.1 is not signed by the update key"},
      {"release notes dropped after signing", body(key, kTarget, with([](UpdateOffer& o) { o.notes = ""; }), kOffer),
       "the offer of 0.2.1 is not signed by the update key"},
      {"another package address",
       body(key, kTarget, with([](UpdateOffer& o) { o.url = "https://mirror.benthorix.example/benthorix-0.2.1"; }), kOffer),
       "the offer of 0.2.1 is not signed by the update key"},
      {"notes moved into the address under the same text",
       body(key, kTarget, with([](UpdateOffer& o) {
              // The signed text joins address and notes with a line break. This address with the
              // notes "planning" gives the same text as the plain address with the notes
              // "**Faster**\nplanning", so one signature would fit both.
              o.url += "\n**Faster**";
              o.notes = "planning";
            }), with([](UpdateOffer& o) {
              // The signed copy gets the same change, so the signature matches and the control
              // character check alone must refuse the offer.
              o.url += "\n**Faster**";
              o.notes = "planning";
            })),
       "the offer's `url` holds a control character"},
      {"another key's signature", body(other_key, kTarget, kOffer, kOffer),
       "the offer of 0.2.1 is not signed by the update key"},
      {"older version, signed", body(key, kTarget, older, older), "the offered version 0.1.9 is not newer than 0.2.0"},
      {"the running version, signed", body(key, kTarget, same, same), "the offered version 0.2.0 is not newer than 0.2.0"},
      {"not JSON", "<html>", "the feed's answer is not a JSON object"},
      {"no signature", [&] {
         // The lambda runs at once, editing the JSON after signing, so that the table holds a
         // finished body.
         auto offer = signed_offer(key, kTarget, kOffer, kOffer);
         offer.erase("signature");
         return offer.dump();
       }(), "the offer's `signature` is missing or not text"},
      {"signature not base64", [&] {
         auto offer = signed_offer(key, kTarget, kOffer, kOffer);
         // "@" is not in the base64 alphabet, so decoding fails before any length or signature
         // check.
         offer["signature"] = "@@@@";
         return offer.dump();
       }(), "the offer's `signature` is not a base64 Ed25519 signature"},
      {"size as text", [&] {
         auto offer = signed_offer(key, kTarget, kOffer, kOffer);
         // The digits are the right ones, but a JSON string is not accepted as a number.
         offer["size"] = "25400000";
         return offer.dump();
       }(), "the offer's `size` is not a positive whole number"},
      {"upper-case digest", body(key, kTarget, with([](UpdateOffer& o) { o.sha256 = std::string(64, 'A'); }),
                                 with([](UpdateOffer& o) { o.sha256 = std::string(64, 'A'); })),
       "the offer's `sha256` is not 64 lower-case hex digits"},
      {"version with a suffix", body(key, kTarget, with([](UpdateOffer& o) { o.version = "0.2.1-rc1"; }),
                                     with([](UpdateOffer& o) { o.version = "0.2.1-rc1"; })),
       "the offered version \"0.2.1-rc1\" is not a dotted version"},
  };
  // Each body is judged against the unchanged kTarget and the first key, whatever it was signed
  // for or with.
  for (const Case& c : cases) {
    const auto accepted = accept_offer(c.body, kTarget, trusted);
    if (c.refusal.empty()) {
      ASSERT_TRUE(accepted) << c.name << ": " << accepted.error();
      // The defaulted comparison covers all fields, so a value lost or altered in parsing would
      // show here.
      EXPECT_EQ(*accepted, kOffer) << c.name;
    } else {
      ASSERT_FALSE(accepted) << c.name;
      EXPECT_EQ(accepted.error(), c.refusal) << c.name;
    }
  }
}

TEST(UpdateOffer, SignedTextNamesEveryField) {
  // "ab" is no full digest, which does not matter because signed_update_text only formats its
  // input. The line break in the notes must come through unchanged, which is unambiguous only
  // because they stand last.
  const UpdateOffer offer{.version = "0.2.1", .notes = "Line one\nline two", .url = "https://u.example/p", .size = 42, .sha256 = "ab"};
  EXPECT_EQ(signed_update_text(kTarget, offer),
            "benthorix-update\nlinux\nx86_64\n0.2.1\n42\nab\nhttps://u.example/p\nLine one\nline two");
}

}  // namespace
}  // namespace benthorix::shell::update
