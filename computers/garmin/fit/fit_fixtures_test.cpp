/*
 * Checks the encoder and decoder against fixture files kept in the source tree. The first test
 * encodes each fixture, decodes the bytes again, and compares both the bytes and a text listing
 * with the stored files, or rewrites those files in update mode. The second reads one stored file
 * straight from disk, so in declaration order an update run has already refreshed it.
 */
#include "computers/garmin/fit/fit_fixtures.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "computers/garmin/fit/fit_decoder.hpp"

namespace benthorix::computers::garmin::fit::testing {
namespace {

// BENTHORIX_UPDATE_FIXTURES=1 writes the fixtures and their decoded listings instead of comparing.
bool updating() { return std::getenv("BENTHORIX_UPDATE_FIXTURES") != nullptr; }

std::filesystem::path fixture_dir() {
  return std::filesystem::path(BENTHORIX_SOURCE_DIR) / "computers/garmin/testdata/fit";
}

// A file that can't be opened yields an empty string, so a missing fixture shows up as a failed
// comparison. Binary mode keeps the bytes unchanged on every platform.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One line per message, with fields in decoded order; a timestamp of 1000 becomes "
// timestamp=@1000". The stored listings depend on this exact format, so any change to it means
// regenerating them.
std::string listing(const std::vector<FitMessage>& messages) {
  std::string out;
  for (const auto& message : messages) {
    out += message.name;
    for (const auto& f : message.fields) {
      const auto& v = f.value;
      std::string shown;
      switch (v.kind) {
        case FitValueKind::Invalid: shown = "invalid"; break;
        case FitValueKind::Timestamp: shown = fmt::format("@{}", v.unsigned_value); break;
        case FitValueKind::Unsigned: shown = fmt::format("{}", v.unsigned_value); break;
        case FitValueKind::Signed: shown = fmt::format("{}", v.signed_value); break;
        case FitValueKind::Float: shown = fmt::format("{}f", v.float_value); break;
        case FitValueKind::Text: shown = fmt::format("'{}'", v.text); break;
        case FitValueKind::Array: shown = fmt::format("[{}]", fmt::join(v.array, ",")); break;
      }
      out += fmt::format(" {}={}", f.name, shown);
    }
    out += "\n";
  }
  return out;
}

TEST(FitFixtures, RegeneratingGivesTheCommittedBytesAndTheyDecodeToTheirListings) {
  for (const auto& fixture : all_fit_fixtures()) {
    SCOPED_TRACE(fixture.name);
    const auto bytes = encode_fit(fixture.messages, fixture.options);
    const std::string as_text(bytes.begin(), bytes.end());
    const auto decoded = decode_fit(bytes);
    // Decoding comes before the update branch, so a fixture that doesn't decode is never written.
    // A failure here also ends the test for the fixtures after it.
    ASSERT_TRUE(decoded) << decoded.error();
    const auto fit_path = fixture_dir() / fixture.name;
    auto listing_path = fit_path;
    listing_path.replace_extension(".txt");
    if (updating()) {
      write_file(fit_path, as_text);
      write_file(listing_path, listing(*decoded));
      continue;
    }
    EXPECT_EQ(read_file(fit_path), as_text);
    EXPECT_EQ(read_file(listing_path), listing(*decoded));
    // Every message the encoder was given comes out, in order, with its named fields.
    ASSERT_EQ(decoded->size(), fixture.messages.size());
    for (std::size_t i = 0; i < decoded->size(); ++i) {
      EXPECT_EQ((*decoded)[i].name, fixture.messages[i].name) << i;
      for (const auto& f : fixture.messages[i].fields) {
        // Fields given only by number have no name to look up.
        if (!f.name.empty()) {
          EXPECT_NE(find_field((*decoded)[i], f.name), nullptr) << i << " " << f.name;
        }
      }
    }
  }
}

TEST(FitFixtures, EveryRecordOfTheCompressedFixtureCarriesATimestamp) {
  const auto fixture = compressed_timestamps_fixture();
  const auto bytes = read_file(fixture_dir() / fixture.name);
  const auto decoded = decode_fit(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(decoded) << decoded.error();
  std::size_t records = 0;
  // The first record is at start + 30 and each later one 3 s on, so the 101st is at start + 330.
  std::uint64_t expected = static_cast<std::uint64_t>(kFixtureStart) + 30;
  for (const auto& message : *decoded) {
    if (message.name != "record") continue;
    ++records;
    const auto* timestamp = find_field(message, "timestamp");
    ASSERT_NE(timestamp, nullptr);
    EXPECT_EQ(timestamp->kind, FitValueKind::Timestamp);
    EXPECT_EQ(timestamp->unsigned_value, expected);
    expected += 3;
  }
  EXPECT_EQ(records, 101u);
  // Only the first record spends a full timestamp; the others ride on compressed headers.
  std::size_t compressed_headers = 0;
  // The mask keeps the top three bits, matching bytes 0x80 to 0x9F: a compressed header for local
  // message 0. Payload bytes can match too, hence a lower bound below.
  for (const char byte : bytes) compressed_headers += (static_cast<std::uint8_t>(byte) & 0xE0) == 0x80;
  EXPECT_GE(compressed_headers, 100u);
}

}  // namespace
}  // namespace benthorix::computers::garmin::fit::testing
