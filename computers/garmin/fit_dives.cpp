/*
 * Turns decoded FIT messages into dives. fit_file_context walks the messages once, in file order,
 * and gathers laps, gases, summaries, settings and two time-sorted indexes of records and events.
 * parse_fit_messages first counts what the dives would hold and refuses too much, then has
 * fit_samples_and_events cut one dive per lap, or one for the whole file when it has no laps. The
 * context points into the caller's messages, so those must stay in place while it is used; the
 * finished dives hold copied values only.
 */
#include "computers/garmin/fit_dives.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace benthorix::computers::garmin {

using fit::FitMessage;
using fit::FitValue;
using fit::FitValueKind;

namespace {

// Added to a FIT timestamp to give Unix seconds, so raw 0 becomes 631065600.
constexpr double kFitEpochUnixSeconds = 631065600.0;
constexpr double kDegreesPerSemicircle = 8.381903171539307e-08;  // 180 / 2^31

// Shortest decimal form that reads back as the same double: 12.5 gives "12.5", 13.0 gives "13".
std::string shortest(double number) {
  // The shortest form of a double needs at most 24 characters, so 64 cannot run out and the error
  // code in the result needs no check.
  std::array<char, 64> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  return std::string(buffer.data(), result.ptr);
}

// Field lookup for the dive reader: the first field of that name; an invalid value counts as absent.
const FitValue* field_of(const FitMessage& message, std::string_view name) {
  const FitValue* value = fit::find_field(message, name);
  // Turning invalid into null here makes the fallbacks and defaults further on treat a field
  // written as invalid like one left out.
  return value && value->kind != FitValueKind::Invalid ? value : nullptr;
}

// Empty also for a text or an array. A timestamp field comes back already moved to Unix seconds,
// which is why lap starts and record times can be compared directly.
std::optional<double> number_of(const FitMessage& message, std::string_view name) {
  const FitValue* value = field_of(message, name);
  return value ? fit_value_number(*value) : std::nullopt;
}

// A number out of range is clamped, not dropped: -5 gives 0, which differs from an absent field.
std::optional<std::uint32_t> u32_of(const FitMessage& message, std::string_view name) {
  const auto number = number_of(message, name);
  return number ? std::optional(fit_u32(*number)) : std::nullopt;
}

std::optional<double> minutes_of(const FitMessage& message, std::string_view name) {
  const auto number = number_of(message, name);
  return number ? std::optional(fit_minutes(*number)) : std::nullopt;
}

// A numeric field comes back as its decimal text, so an event stored as 57 arrives as "57", a form
// fit_event_kind knows.
std::optional<std::string> text_of(const FitMessage& message, std::string_view name) {
  const FitValue* value = field_of(message, name);
  return value ? fit_value_text(*value) : std::nullopt;
}

// Both halves must be present; a latitude alone gives no position, so the caller's fallback
// applies.
std::optional<FitPosition> position_of(const FitMessage& message, std::string_view lat, std::string_view lon) {
  const auto latitude = number_of(message, lat);
  const auto longitude = number_of(message, lon);
  if (!latitude || !longitude) return std::nullopt;
  return FitPosition{fit_degrees(*latitude), fit_degrees(*longitude)};
}

// Called for each file_id and device_info message in file order. An item once set is kept, so the
// three items may come from different messages.
void take_identity(const FitMessage& message, FitDeviceIdentity& device) {
  if (!device.serial_number) {
    // A serial number held as text has no number and leaves the item open for a later message.
    if (const auto serial = u32_of(message, "serial_number")) device.serial_number = fmt::format("{}", *serial);
  }
  if (!device.product) {
    // This preference holds within one message only: a plain product number in an earlier message
    // still wins over a product_name in a later one.
    for (const auto* name : {"product_name", "garmin_product", "product"}) {
      if (auto text = text_of(message, name)) {
        device.product = std::move(text);
        break;
      }
    }
  }
  if (!device.firmware_version) {
    if (const auto version = number_of(message, "software_version")) device.firmware_version = shortest(*version);
  }
}

// The caller passes start_time because a lap without one is never built. It is already in Unix
// seconds.
FitLap lap_of(const FitMessage& message, double start_time) {
  FitLap lap;
  lap.start_time = fit_u32(start_time);
  // Without an elapsed time the lap has length 0, and its window then covers just the second it
  // starts in.
  lap.elapsed_min = minutes_of(message, "total_elapsed_time").value_or(0.0);
  lap.message_index = u32_of(message, "message_index");
  lap.start_position = position_of(message, "start_position_lat", "start_position_long");
  lap.end_position = position_of(message, "end_position_lat", "end_position_long");
  return lap;
}

// Missing fields fall back to air (21 % oxygen, no helium), index 0, enabled and open circuit. For
// status and mode the null from field_of selects the default inside the mapping.
FitGas gas_of(const FitMessage& message) {
  FitGas gas;
  gas.message_index = u32_of(message, "message_index").value_or(0);
  gas.o2_percent = number_of(message, "oxygen_content").value_or(21.0);
  gas.he_percent = number_of(message, "helium_content").value_or(0.0);
  gas.status = fit_gas_status(field_of(message, "status"));
  gas.mode = fit_gas_mode(field_of(message, "mode"));
  return gas;
}

// Nothing gets a default here, so a missing reading stays distinguishable from zero. The reference
// index is left to fit_file_context, which uses it to decide where the summary goes.
FitSummary summary_of(const FitMessage& message) {
  FitSummary summary;
  summary.max_depth = number_of(message, "max_depth");
  summary.avg_depth = number_of(message, "avg_depth");
  summary.bottom_time_min = minutes_of(message, "bottom_time");
  summary.surface_interval_min = minutes_of(message, "surface_interval");
  summary.end_cns = number_of(message, "end_cns");
  summary.o2_toxicity = number_of(message, "o2_toxicity");
  summary.dive_number = u32_of(message, "dive_number");
  return summary;
}

// The messages sorted by timestamp, equal times in file order; those without a numeric timestamp
// are left out.
std::vector<FitTimedMessage> timed(const std::vector<const FitMessage*>& messages, bool needs_event_field) {
  std::vector<FitTimedMessage> out;
  out.reserve(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const FitMessage& message = *messages[i];
    if (needs_event_field && !field_of(message, "event")) continue;
    if (const auto time = u32_of(message, "timestamp")) {
      // The order is the place in the whole input list, counting skipped messages too. It may have
      // gaps, but it still restores file order later.
      out.push_back({*time, static_cast<std::uint32_t>(i), &message});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  return out;
}

// A closed range of Unix seconds: a lap starting at 1000 and lasting 60 s covers 1000 to 1060, so
// a record at 1060 belongs to it and one at 1061 does not.
struct Window {
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // included
};

// Two binary searches, so the index must be sorted by time. The result is a view into the index
// and must not outlive it.
std::span<const FitTimedMessage> in_window(const std::vector<FitTimedMessage>& index, Window window) {
  const auto first = std::lower_bound(index.begin(), index.end(), window.start,
                                      [](const FitTimedMessage& m, std::uint32_t t) { return m.time < t; });
  // Searching from first keeps the range empty, not reversed, when the end lies before the start,
  // as a negative elapsed time would give.
  const auto last = std::upper_bound(first, index.end(), window.end,
                                     [](std::uint32_t t, const FitTimedMessage& m) { return t < m.time; });
  return {first, last};
}

// The window's messages back in file order.
std::vector<FitTimedMessage> in_file_order(std::span<const FitTimedMessage> messages) {
  std::vector<FitTimedMessage> out(messages.begin(), messages.end());
  // Order values are unique within one index, so a plain sort gives a fixed result.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  return out;
}

// A lap has a window even when no record falls into it. Without a lap the window exists only if
// some record has a timestamp, so a whole-file dive has at least one sample.
std::optional<Window> window_of(const FitFileContext& context, const FitLap* lap) {
  if (lap) {
    // Elapsed time was stored in minutes, and multiplying back may land just below a whole second.
    // fit_u32 truncates, so without rounding a record at the lap's last second could fall out;
    // 60.7 s becomes 61.
    const double span_s = std::round(lap->elapsed_min * 60.0);
    // Adding as doubles lets fit_u32 clamp a sum beyond 32 bits, where integer addition would wrap
    // round to an early time. NaN counts as length 0.
    const double end = static_cast<double>(lap->start_time) + (std::isnan(span_s) ? 0.0 : span_s);
    return Window{lap->start_time, fit_u32(end)};
  }
  // The first timestamped record in file order sets the start, even if a later one carries an
  // earlier time; that earlier one then lies outside the window. The end is open.
  for (const FitMessage* record : context.records) {
    if (const auto time = u32_of(*record, "timestamp")) return Window{*time, 0xFFFFFFFFu};
  }
  return std::nullopt;
}

// Needs time >= start, since the unsigned difference would wrap otherwise; in_window guarantees
// it. A missing depth becomes 0, while the other readings stay empty.
FitSample sample_of(const FitMessage& record, std::uint32_t time, std::uint32_t start) {
  FitSample sample;
  sample.time_min = static_cast<double>(time - start) / 60.0;
  sample.depth = number_of(record, "depth").value_or(0.0);
  sample.temperature = number_of(record, "temperature");
  sample.po2 = number_of(record, "po2");
  sample.ndl_min = minutes_of(record, "ndl_time");
  sample.next_stop_depth = number_of(record, "next_stop_depth");
  sample.next_stop_time_min = minutes_of(record, "next_stop_time");
  sample.cns_load = number_of(record, "cns_load");
  return sample;
}

// Like sample_of, relies on the window for time >= start.
FitEvent event_of(const FitMessage& message, std::uint32_t time, std::uint32_t start) {
  FitEvent event;
  event.kind = fit_event_kind(text_of(message, "event").value_or(""));
  event.detail = text_of(message, "dive_alert");
  event.gas = u32_of(message, "gas_switched");
  // The general data field means a gas only for a gas switch, and only when gas_switched is
  // absent. Event 57 with data 2 gives gas 2; event 12 with data 4 gives no gas.
  if (!event.gas && event.kind == "diveGasSwitched") event.gas = u32_of(message, "data");
  event.time_min = static_cast<double>(time - start) / 60.0;
  return event;
}

// The first summary that references the lap's index wins; with no index or no match the file-level
// one is used. A summary is taken whole, so gaps in a matching one are not filled from the other.
// The reference points into the context.
const FitSummary& summary_for(const FitFileContext& context, const FitLap* lap) {
  if (lap && lap->message_index) {
    for (const auto& summary : context.referenced_summaries) {
      if (summary.reference_index == lap->message_index) return summary;
    }
  }
  return context.file_summary;
}

}  // namespace

std::optional<double> fit_value_number(const FitValue& value) {
  switch (value.kind) {
    case FitValueKind::Signed: return static_cast<double>(value.signed_value);
    case FitValueKind::Unsigned: return static_cast<double>(value.unsigned_value);
    case FitValueKind::Float: return value.float_value;
    case FitValueKind::Timestamp: return static_cast<double>(value.unsigned_value) + kFitEpochUnixSeconds;
    default: return std::nullopt;
  }
}

std::uint32_t fit_u32(double number) {
  // Written as a negated comparison so that NaN, for which every comparison is false, also gives
  // 0. Converting NaN or an out-of-range double to an integer is undefined, so both limits are
  // handled before the cast.
  if (!(number > 0.0)) return 0;
  if (number >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(number);
}

// A full 2^31 semicircles is 180 degrees, so 1073741824 gives 90.
double fit_degrees(double semicircles) { return semicircles * kDegreesPerSemicircle; }

double fit_minutes(double seconds) { return seconds / 60.0; }

std::optional<std::string> fit_value_text(const FitValue& value) {
  switch (value.kind) {
    case FitValueKind::Text: return value.text;
    case FitValueKind::Signed: return fmt::format("{}", value.signed_value);
    case FitValueKind::Unsigned: return fmt::format("{}", value.unsigned_value);
    case FitValueKind::Float: return shortest(value.float_value);
    // The dereference is valid because fit_value_number has a result for this kind. The text holds
    // Unix seconds, not the raw FIT value.
    case FitValueKind::Timestamp: return shortest(*fit_value_number(value));
    case FitValueKind::Array: {
      std::string text = "[";
      // The separator goes before every element but the first: {1, 2} gives "[1, 2]" and an empty
      // array "[]".
      for (std::size_t i = 0; i < value.array.size(); ++i) text += (i ? ", " : "") + shortest(value.array[i]);
      return text + "]";
    }
    case FitValueKind::Invalid: return std::nullopt;
  }
  return std::nullopt;
}

// An unknown text is passed through, while an unknown number falls back to "diving": "obstacle"
// stays "obstacle", 1 becomes "diving". Null, an array and an invalid value also give "diving".
std::string fit_dive_kind(const FitValue* sub_sport) {
  struct Row {
    std::string_view text;
    double number;
    std::string_view kind;
  };
  static constexpr std::array<Row, 6> kRows = {{{"single_gas_diving", 53, "singleGas"},
                                                {"multi_gas_diving", 54, "multiGas"},
                                                {"gauge_diving", 55, "gauge"},
                                                {"apnea_diving", 56, "apnea"},
                                                {"apnea_hunting", 57, "apneaHunting"},
                                                {"ccr_diving", 63, "ccr"}}};
  if (sub_sport && sub_sport->kind == FitValueKind::Text) {
    for (const auto& row : kRows) {
      if (row.text == sub_sport->text) return std::string(row.kind);
    }
    return sub_sport->text;
  }
  if (const auto number = sub_sport ? fit_value_number(*sub_sport) : std::nullopt) {
    for (const auto& row : kRows) {
      if (row.number == *number) return std::string(row.kind);
    }
  }
  return "diving";
}

std::string fit_gas_status(const FitValue* status) {
  // Only this one text is renamed; others, such as "disabled", pass through unchanged.
  if (status && status->kind == FitValueKind::Text) return status->text == "backup_only" ? "backupOnly" : status->text;
  // Numbers other than 0 and 2 fall through to "enabled", the same answer as for an absent field.
  if (const auto number = status ? fit_value_number(*status) : std::nullopt) {
    if (*number == 0) return "disabled";
    if (*number == 2) return "backupOnly";
  }
  return "enabled";
}

std::string fit_gas_mode(const FitValue* mode) {
  if (mode && mode->kind == FitValueKind::Text) {
    if (mode->text == "open_circuit") return "openCircuit";
    if (mode->text == "closed_circuit_diluent") return "closedCircuitDiluent";
    return mode->text;
  }
  // Number 1 alone selects the diluent; 0, other numbers and an absent field mean open circuit.
  if (const auto number = mode ? fit_value_number(*mode) : std::nullopt) {
    if (*number == 1) return "closedCircuitDiluent";
  }
  return "openCircuit";
}

// Callers pass the result of text_of, so a numeric event arrives as decimal digits. Unlisted
// events keep their text, for instance "12" or "timer".
std::string fit_event_kind(std::string_view event_text) {
  if (event_text == "dive_gas_switched" || event_text == "57") return "diveGasSwitched";
  if (event_text == "dive_alert" || event_text == "56") return "diveAlert";
  return std::string(event_text);
}

FitFileContext fit_file_context(std::span<const FitMessage> messages) {
  FitFileContext context;
  for (const FitMessage& message : messages) {
    const std::string_view kind = message.name;
    if (kind == "file_id" || kind == "device_info") {
      take_identity(message, context.device);
    } else if (kind == "session") {
      // The last session with a valid sub_sport decides the dive kind, whereas the position below
      // comes from the first session that has both coordinates.
      if (const FitValue* sub_sport = field_of(message, "sub_sport")) context.dive_kind = fit_dive_kind(sub_sport);
      if (!context.session_position) {
        context.session_position = position_of(message, "start_position_lat", "start_position_long");
      }
    } else if (kind == "lap") {
      if (const auto start = number_of(message, "start_time")) context.laps.push_back(lap_of(message, *start));
    } else if (kind == "record") {
      context.records.push_back(&message);
    } else if (kind == "event") {
      context.events.push_back(&message);
    } else if (kind == "dive_settings") {
      // Both are assigned from the same message, so the last dive_settings replaces the pair and a
      // field it lacks becomes empty.
      context.gf_low = number_of(message, "gf_low");
      context.gf_high = number_of(message, "gf_high");
    } else if (kind == "dive_gas") {
      context.gases.push_back(gas_of(message));
    } else if (kind == "dive_summary") {
      FitSummary summary = summary_of(message);
      if (const auto reference = u32_of(message, "reference_index")) {
        summary.reference_index = reference;
        context.referenced_summaries.push_back(summary);
      } else {
        // Without a reference the summary speaks for the whole file; a later one replaces an
        // earlier one completely.
        context.file_summary = summary;
      }
    }
  }
  // Sorting once here lets every lap find its messages by binary search instead of scanning the
  // file again.
  context.timed_records = timed(context.records, false);
  context.timed_events = timed(context.events, true);
  return context;
}

// Sample and event times count from the window's start in minutes. The context is only read, so
// overlapping laps can each take the same record.
std::optional<FitDive> fit_samples_and_events(const FitFileContext& context, const FitLap* lap) {
  const auto window = window_of(context, lap);
  if (!window) return std::nullopt;
  FitDive dive;
  dive.start_time = window->start;
  std::optional<FitPosition> entry;
  std::optional<FitPosition> exit;
  for (const auto& timed_record : in_file_order(in_window(context.timed_records, *window))) {
    dive.samples.push_back(sample_of(*timed_record.message, timed_record.time, window->start));
    if (auto position = position_of(*timed_record.message, "position_lat", "position_long")) {
      // First and last are meant in file order, as the samples are. A single fix serves as both
      // entry and exit.
      if (!entry) entry = position;
      exit = position;
    }
  }
  // A lap without records is no dive. The counting in parse_fit_messages applies the same rule, so
  // the two must change together.
  if (lap && dive.samples.empty()) return std::nullopt;
  for (const auto& timed_event : in_file_order(in_window(context.timed_events, *window))) {
    dive.events.push_back(event_of(*timed_event.message, timed_event.time, window->start));
  }
  const FitSummary& summary = summary_for(context, lap);
  dive.max_depth = summary.max_depth;
  dive.avg_depth = summary.avg_depth;
  dive.surface_interval_min = summary.surface_interval_min;
  dive.end_cns = summary.end_cns;
  dive.o2_toxicity = summary.o2_toxicity;
  dive.dive_number = summary.dive_number;
  // A lap's own elapsed time comes first, then the file-level bottom time, then the time of the
  // last sample in file order, which need not be the latest one.
  if (lap) {
    dive.duration_min = lap->elapsed_min;
  } else if (context.file_summary.bottom_time_min) {
    dive.duration_min = *context.file_summary.bottom_time_min;
  } else if (!dive.samples.empty()) {
    dive.duration_min = dive.samples.back().time_min;
  }
  // Entry falls back from the records to the lap's start and then to the session. Exit stops at
  // the lap's end, because the session supplies a start position only.
  dive.entry_position = entry ? entry : lap && lap->start_position ? lap->start_position : context.session_position;
  dive.exit_position = exit ? exit : lap ? lap->end_position : std::nullopt;
  dive.dive_kind = context.dive_kind;
  dive.gf_low = context.gf_low;
  dive.gf_high = context.gf_high;
  dive.gases = context.gases;
  return dive;
}

std::expected<ParsedFitFile, std::string> parse_fit_messages(std::span<const FitMessage> messages) {
  const FitFileContext context = fit_file_context(messages);
  // Count every dive's entries from the index before building any: overlapping laps could otherwise
  // make the work and the lists grow with laps × messages.
  std::uint64_t entries = 0;
  // Mirrors what fit_samples_and_events would append, using the same windows and the same rule for
  // empty laps, but takes only range sizes. Each dive adds its own copy of the gas list.
  const auto count = [&](const FitLap* lap) {
    const auto window = window_of(context, lap);
    if (!window) return;
    const std::size_t samples = in_window(context.timed_records, *window).size();
    if (lap && samples == 0) return;
    entries += samples + in_window(context.timed_events, *window).size() + context.gases.size();
  };
  if (context.laps.empty()) {
    count(nullptr);
  } else {
    for (const auto& lap : context.laps) count(&lap);
  }
  // Exactly the limit still passes. 2000 laps that each cover the same 1000 records come to
  // 2000000 entries and are refused here, before any sample is built.
  if (entries > kMaxFitDiveEntries) {
    return std::unexpected(fmt::format(
        "This FIT file is too large to import: its dives would hold {} samples, events and gases (at most {})",
        entries, kMaxFitDiveEntries));
  }
  ParsedFitFile parsed;
  parsed.device = context.device;
  // The whole-file dive is made only when no lap was kept. A file whose laps hold no records
  // yields no dives, but its device is still reported.
  if (context.laps.empty()) {
    if (auto dive = fit_samples_and_events(context, nullptr)) parsed.dives.push_back(std::move(*dive));
  } else {
    for (const auto& lap : context.laps) {
      if (auto dive = fit_samples_and_events(context, &lap)) parsed.dives.push_back(std::move(*dive));
    }
  }
  return parsed;
}

// The decoded messages live here until parse_fit_messages returns, which keeps the pointers in its
// context valid.
std::expected<ParsedFitFile, std::string> parse_fit_dives(std::span<const std::uint8_t> bytes) {
  const auto messages = fit::decode_fit(bytes);
  if (!messages) return std::unexpected(messages.error());
  return parse_fit_messages(*messages);
}

}  // namespace benthorix::computers::garmin
