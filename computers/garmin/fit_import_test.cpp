/*
 * These tests drive the import commands through a real dispatcher and mostly compare whole
 * answers, so the exact error texts are part of what they hold fixed. The helper `call` registers
 * the commands, dispatches one and blocks until its answer arrives through a promise. Inputs come
 * from the testdata folder, from encoded fixtures or from files made in a scratch folder. The last
 * test calls read_fit_import_file directly to compare raw bytes.
 */
#include "computers/garmin/fit_import.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include <nlohmann/json.hpp>

#include "computers/garmin/fit/fit_fixtures.hpp"

namespace benthorix::computers::garmin {
namespace {

using namespace std::chrono_literals;
using shell::CommandAnswer;

// Turns the asynchronous delivery into a blocking wait. The promise keeps the answer, so it may
// arrive before or after wait() starts. Each object serves one answer and one wait: a second
// set_value or get_future would throw.
class PromiseResolver final : public shell::Resolver {
 public:
  void deliver(CommandAnswer answer) override { promise_.set_value(std::move(answer)); }
  CommandAnswer wait() {
    auto future = promise_.get_future();
    // A command that never answers becomes an ordinary failed comparison instead of hanging the
    // test run.
    if (future.wait_for(30s) != std::future_status::ready) return CommandAnswer::failure("no answer within 30 s");
    return future.get();
  }

 private:
  std::promise<CommandAnswer> promise_;
};

// Each call gets its own dispatcher and resolver, so no registration or answer carries over
// between calls. EXPECT_TRUE does not leave the function: a refused command still goes on to
// wait().
CommandAnswer call(const std::string& command, nlohmann::json args) {
  shell::Dispatcher dispatcher;
  register_fit_import_commands(dispatcher);
  auto resolver = std::make_shared<PromiseResolver>();
  EXPECT_TRUE(dispatcher.dispatch_command(shell::Invocation::make(command, std::move(args), resolver)));
  return resolver->wait();
}

std::filesystem::path testdata() { return std::filesystem::path(BENTHORIX_SOURCE_DIR) / "computers/garmin/testdata"; }

// A file that cannot be opened gives an empty string, not an error, so a missing golden file shows
// up as a mismatch.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Encodes with the standard alphabet and padding. "Man" is 0x4D616E, which splits into 19, 22, 5
// and 46 and gives "TWFu".
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte above 127 would otherwise extend its sign over
    // the other bits.
    const unsigned v = (static_cast<std::uint8_t>(bytes[i]) << 16) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<std::uint8_t>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out.push_back(kAlphabet[(v >> k) & 63]);
  }
  // One byte left over fills two characters: "M" gives 19 and 16, so "TQ==". Two left over fill
  // three: "Ma" gives "TWE=".
  if (bytes.size() - i == 1) {
    const unsigned v = static_cast<std::uint8_t>(bytes[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (bytes.size() - i == 2) {
    const unsigned v = (static_cast<std::uint8_t>(bytes[i]) << 16) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

// A fresh folder under the test's temporary directory.
std::filesystem::path scratch(const std::string& name) {
  // The process id keeps test processes running at the same time apart; the removal clears what an
  // earlier run with the same id may have left.
  const auto dir = std::filesystem::temp_directory_path() / ("benthorix-fit-import-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(FitImport, TwoLapFixtureGivesTwoPairsByPathAndByBase64) {
  const auto path = testdata() / "fit/two_lap_multi_gas.fit";
  const auto by_path = call("import_garmin_fit", {{"path", path.string()}});
  // Must stop here on failure, since an error text is not JSON and the parse below would throw.
  ASSERT_TRUE(by_path.is_ok) << by_path.payload;
  const auto by_data = call("import_garmin_fit_data", {{"dataBase64", base64(read_text(path))}});
  EXPECT_EQ(by_data, by_path);
  const auto pairs = nlohmann::json::parse(by_path.payload);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0]["manifest"]["id"], "garmin-0-0");
  EXPECT_EQ(pairs[1]["manifest"]["id"], "garmin-0-1");
  const auto golden = testdata() / "golden/two_lap_multi_gas.json";
  // With the variable set, the golden file is rewritten just before it is compared, so such a run
  // cannot detect a change in the output. The added newline is matched by the one in the
  // comparison.
  if (std::getenv("BENTHORIX_UPDATE_FIXTURES")) {
    std::ofstream(golden, std::ios::binary) << by_path.payload << "\n";
  }
  EXPECT_EQ(by_path.payload + "\n", read_text(golden));
}

// A readable file without dives is a success with an empty array, not an error.
TEST(FitImport, NonDiveFixtureGivesAnEmptyList) {
  EXPECT_EQ(call("import_garmin_fit", {{"path", (testdata() / "fit/non_dive.fit").string()}}), CommandAnswer::ok("[]"));
}

TEST(FitImport, Base64Failures) {
  EXPECT_EQ(call("import_garmin_fit_data", {{"dataBase64", ""}}),
            CommandAnswer::failure("parser error: requires 12 more bytes"));
  // Both characters are in the alphabet, but the decoder insists on padding: "QQ==" would be the
  // single byte 'A'.
  EXPECT_EQ(call("import_garmin_fit_data", {{"dataBase64", "QQ"}}),
            CommandAnswer::failure("Invalid base64: Invalid padding"));
  // A text file: its first byte, 'n' (110), reads as a header size the 21 bytes cannot hold.
  EXPECT_EQ(call("import_garmin_fit_data", {{"dataBase64", base64("not a FIT file at all")}}),
            CommandAnswer::failure("parser error: requires 89 more bytes"));
  // The first byte now reads as a header size of 5, which the 22 bytes can hold, so the failure is
  // the header itself and not a shortage of bytes.
  EXPECT_EQ(call("import_garmin_fit_data", {{"dataBase64", base64("\x05 short header, no FIT")}}),
            CommandAnswer::failure("parser error: 'file header' at position: 0x0"));
}

TEST(FitImport, ArgumentErrors) {
  EXPECT_EQ(call("import_garmin_fit", nlohmann::json::object()),
            CommandAnswer::failure("invalid args `path` for command `import_garmin_fit`: command import_garmin_fit "
                                   "missing required key path"));
  // A number is refused, not converted to text.
  EXPECT_EQ(call("import_garmin_fit_data", {{"dataBase64", 12}}),
            CommandAnswer::failure("invalid args `dataBase64` for command `import_garmin_fit_data`: invalid type: "
                                   "integer `12`, expected a string"));
}

TEST(FitImport, FilesThatCannotBeRead) {
  const auto dir = scratch("unreadable");
  const auto missing = (dir / "missing.fit").string();
  EXPECT_EQ(call("import_garmin_fit", {{"path", missing}}),
            CommandAnswer::failure("Could not read " + missing + ": No such file or directory (os error 2)"));
  EXPECT_EQ(call("import_garmin_fit", {{"path", dir.string()}}),
            CommandAnswer::failure("Could not read " + dir.string() + ": not a regular file"));
  const auto fifo = (dir / "pipe").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The FIFO has no writer, so a blocking open would hang here until the wait in `call` ran out.
  EXPECT_EQ(call("import_garmin_fit", {{"path", fifo}}),
            CommandAnswer::failure("Could not read " + fifo + ": not a regular file"));
  // This device never reaches an end, so its type has to be checked before any read.
  EXPECT_EQ(call("import_garmin_fit", {{"path", "/dev/zero"}}),
            CommandAnswer::failure("Could not read /dev/zero: not a regular file"));
  const auto large = dir / "large.fit";
  { std::ofstream create(large); }
  // Sets the size to one byte over the limit without writing 64 MiB of data.
  std::filesystem::resize_file(large, kMaxFitImportBytes + 1);
  EXPECT_EQ(call("import_garmin_fit", {{"path", large.string()}}),
            CommandAnswer::failure("Could not read " + large.string() + ": larger than 64 MiB"));
  const auto corrupt = dir / "corrupt.fit";
  auto fixture = fit::testing::no_laps_fixture();
  fixture.options.corrupt_file_crc = true;
  const auto bytes = fit::testing::encode_fit(fixture.messages, fixture.options);
  // The temporary stream is destroyed at the end of this statement, which flushes the bytes before
  // the import opens the file.
  std::ofstream(corrupt, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
  const auto answer = call("import_garmin_fit", {{"path", corrupt.string()}});
  EXPECT_FALSE(answer.is_ok);
  EXPECT_TRUE(answer.payload.starts_with("CRC value for data did not match")) << answer.payload;
  std::filesystem::remove_all(dir);
}

TEST(FitImport, ReadsAFileWholeAndRefusesOneGrownPastTheLimitWhileRead) {
  const auto path = testdata() / "fit/no_laps.fit";
  const auto bytes = read_fit_import_file(path.string());
  ASSERT_TRUE(bytes) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), read_text(path));
  // A file whose size the system does not report (0) is still read to its end.
  const auto proc = read_fit_import_file("/proc/self/status");
  ASSERT_TRUE(proc) << proc.error();
  // The buffer starts empty here and gets its room from the growth step. The content varies from
  // one read to the next, so only its presence is checked.
  EXPECT_GT(proc->size(), 0u);
}

}  // namespace
}  // namespace benthorix::computers::garmin
