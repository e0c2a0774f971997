#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "computers/garmin/fit/fit_decoder.hpp"

namespace benthorix::computers::garmin {

// The value as a number: integers and floats as they are, a timestamp as Unix seconds; nothing for
// a text, an array or an invalid value.
std::optional<double> fit_value_number(const fit::FitValue& value);
// A number clamped to 0 ... 4294967295 and truncated toward zero (NaN gives 0).
std::uint32_t fit_u32(double number);
double fit_degrees(double semicircles);
double fit_minutes(double seconds);
// A text unchanged; an enumeration's name or a number in decimal otherwise; nothing for invalid.
std::optional<std::string> fit_value_text(const fit::FitValue& value);

// The mappings of enumerated values, taking either the profile name or the number. Null means the
// field is absent.
std::string fit_dive_kind(const fit::FitValue* sub_sport);
std::string fit_gas_status(const fit::FitValue* status);
std::string fit_gas_mode(const fit::FitValue* mode);
std::string fit_event_kind(std::string_view event_text);

struct FitDeviceIdentity {
  std::optional<std::string> serial_number;
  std::optional<std::string> product;
  std::optional<std::string> firmware_version;
  bool operator==(const FitDeviceIdentity&) const = default;
};

struct FitPosition {
  double latitude = 0.0;   // degrees
  double longitude = 0.0;  // degrees
  bool operator==(const FitPosition&) const = default;
};

struct FitGas {
  std::uint32_t message_index = 0;
  double o2_percent = 21.0;
  double he_percent = 0.0;
  std::string status = "enabled";
  std::string mode = "openCircuit";
  bool operator==(const FitGas&) const = default;
};

struct FitLap {
  std::uint32_t start_time = 0;  // Unix seconds
  double elapsed_min = 0.0;
  std::optional<std::uint32_t> message_index;
  std::optional<FitPosition> start_position;
  std::optional<FitPosition> end_position;
  bool operator==(const FitLap&) const = default;
};

struct FitSummary {
  std::optional<double> max_depth;  // metres
  std::optional<double> avg_depth;
  std::optional<double> bottom_time_min;
  std::optional<double> surface_interval_min;
  std::optional<double> end_cns;      // percent
  std::optional<double> o2_toxicity;  // OTU
  std::optional<std::uint32_t> dive_number;
  std::optional<std::uint32_t> reference_index;
  bool operator==(const FitSummary&) const = default;
};

struct FitSample {
  double time_min = 0.0;
  double depth = 0.0;  // metres
  std::optional<double> temperature;  // °C
  std::optional<double> po2;          // bar
  std::optional<double> ndl_min;
  std::optional<double> next_stop_depth;  // metres
  std::optional<double> next_stop_time_min;
  std::optional<double> cns_load;  // percent
  bool operator==(const FitSample&) const = default;
};

struct FitEvent {
  std::string kind;
  std::optional<std::string> detail;
  std::optional<std::uint32_t> gas;
  double time_min = 0.0;
  bool operator==(const FitEvent&) const = default;
};

struct FitDive {
  std::uint32_t start_time = 0;  // Unix seconds
  double duration_min = 0.0;
  std::string dive_kind;
  std::optional<double> gf_low;
  std::optional<double> gf_high;
  std::optional<double> max_depth;
  std::optional<double> avg_depth;
  std::optional<double> surface_interval_min;
  std::optional<double> end_cns;
  std::optional<double> o2_toxicity;
  std::optional<std::uint32_t> dive_number;
  std::optional<FitPosition> entry_position;
  std::optional<FitPosition> exit_position;
  std::vector<FitSample> samples;
  std::vector<FitEvent> events;
  std::vector<FitGas> gases;
  bool operator==(const FitDive&) const = default;
};

struct ParsedFitFile {
  std::vector<FitDive> dives;
  FitDeviceIdentity device;
  bool operator==(const ParsedFitFile&) const = default;
};

// A record or event with a numeric timestamp, at its place in the file.
struct FitTimedMessage {
  std::uint32_t time = 0;   // Unix seconds
  std::uint32_t order = 0;  // position among its kind, in file order
  const fit::FitMessage* message = nullptr;
};

// What one pass over a file's messages gathers; the messages themselves stay with the caller.
struct FitFileContext {
  std::vector<FitLap> laps;
  std::vector<FitSummary> referenced_summaries;
  FitSummary file_summary;
  std::vector<FitGas> gases;
  std::vector<const fit::FitMessage*> records;
  std::vector<const fit::FitMessage*> events;
  std::optional<double> gf_low;
  std::optional<double> gf_high;
  std::string dive_kind = "diving";
  std::optional<FitPosition> session_position;
  FitDeviceIdentity device;
  // Timestamped records, and timestamped events with an `event` field, sorted by time; equal times
  // keep file order.
  std::vector<FitTimedMessage> timed_records;
  std::vector<FitTimedMessage> timed_events;
};

// Entries (samples, events and each dive's copy of the file's gases) above which a file is refused.
inline constexpr std::uint64_t kMaxFitDiveEntries = 1'000'000;

// The dives of one whole FIT file and the device that wrote it, or the decoder's error text, or the
// too-large text. A file that decodes but holds no dive gives an empty list.
std::expected<ParsedFitFile, std::string> parse_fit_dives(std::span<const std::uint8_t> bytes);

// The same over messages already decoded (which must outlive nothing beyond the call).
std::expected<ParsedFitFile, std::string> parse_fit_messages(std::span<const fit::FitMessage> messages);

// The one pass over the messages, in file order.
FitFileContext fit_file_context(std::span<const fit::FitMessage> messages);

// One dive cut out of the context, for a lap or (null) for the whole file; nothing when the window
// holds no dive.
std::optional<FitDive> fit_samples_and_events(const FitFileContext& context, const FitLap* lap);

}  // namespace benthorix::computers::garmin
