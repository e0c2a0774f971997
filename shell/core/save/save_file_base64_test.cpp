/*
 * One table drives the decoder through accepted texts and each kind of rejection, comparing the
 * whole result: the exact bytes or the exact message. Messages are matched to the letter, so
 * changing their wording, or the order in which the decoder checks, fails cases here.
 */
#include "shell/core/save/save_file_base64.hpp"

#include <gtest/gtest.h>

namespace benthorix::shell {
namespace {

TEST(SaveFileBase64, DecodesCanonicalTextAndNamesTheFirstFault) {
  using Bytes = std::vector<std::uint8_t>;
  struct Case {
    std::string_view text;
    // Holds either outcome, so a single comparison covers success and failure alike.
    std::expected<Bytes, std::string> expected;
  };
  // Near pairs mark the limits of the last-symbol check. In "AAB=" the B is 1 and sets one of the
  // two unused bits, while the E of "AAE=" is 4, leaves them zero and yields the bytes 0 and 1.
  // Likewise Q is 16, so "AQ==" gives the single byte 1.
  const Case cases[] = {
      {"", Bytes{}},
      {"AAA=", Bytes{0, 0}},
      {"AA==", Bytes{0}},
      {"AAAA", Bytes{0, 0, 0}},
      {"aGVsbG8=", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"/+8=", Bytes{0xFF, 0xEF}},
      {"JVBERi0xLjQK", Bytes{'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'}},
      // Padding missing or not canonical.
      {"AAA", std::unexpected("Invalid padding")},
      {"AA", std::unexpected("Invalid padding")},
      {"AA=", std::unexpected("Invalid padding")},
      {"AAA==", std::unexpected("Invalid padding")},
      // Characters outside the alphabet, blanks and line breaks included.
      {"AA\nA", std::unexpected("Invalid symbol 10, offset 2.")},
      {"AAAA AAA", std::unexpected("Invalid symbol 32, offset 4.")},
      {"-_8=", std::unexpected("Invalid symbol 45, offset 0.")},
      {"AAA\xC3\xA9", std::unexpected("Invalid symbol 195, offset 3.")},
      // "=" where no padding may stand.
      {"A===", std::unexpected("Invalid symbol 61, offset 1.")},
      {"====", std::unexpected("Invalid symbol 61, offset 0.")},
      {"AA=A", std::unexpected("Invalid symbol 61, offset 2.")},
      {"AA==AAAA", std::unexpected("Invalid symbol 61, offset 2.")},
      {"AAAA=", std::unexpected("Invalid symbol 61, offset 4.")},
      // A group of one symbol.
      {"A", std::unexpected("Invalid input length: 1")},
      {"AAAAA", std::unexpected("Invalid input length: 5")},
      // Bits of the last symbol that encode no byte.
      {"AB==", std::unexpected("Invalid last symbol 66, offset 1.")},
      {"AAB=", std::unexpected("Invalid last symbol 66, offset 2.")},
      {"AAE=", Bytes{0, 1}},
      {"AQ==", Bytes{1}},
  };
  for (const Case& c : cases) {
    // The text is printed on a mismatch, since the cases have no names, and the loop goes on to
    // the remaining ones.
    EXPECT_EQ(decode_base64(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace benthorix::shell
