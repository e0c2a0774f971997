/*
 * Compares a recorded dive with its plan and scores how closely it was followed. The readers turn
 * JSON into steps and samples, checked_adherence refuses empty or backward-running lists, and
 * analyze_adherence does the measuring. It first fills in the depth, timing and stop figures, then
 * raises findings and the score from them, and finally adds the ordinals and ppO2 peaks. Both
 * lists must run forward in time, since several loops stop at the first later entry.
 * adherence_report_json writes the result out.
 */
#include "engine/tools/adherence.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/number_format.hpp"
#include "engine/input/record_reader.hpp"
#include "engine/input/value_readers.hpp"
#include "engine/plan/message_number.hpp"

namespace benthorix::engine::tools {
namespace {

constexpr double kWithinPlanM = 3.0;
// Working depth is this share of the plan's maximum: with a 40 m plan, both plan and dive have
// arrived at 36 m.
constexpr double kWorkingDepthShare = 0.9;
// Stops whose depths differ by less than this are one stop, which absorbs rounding in the plan's
// depths.
constexpr double kStopMergeM = 1e-6;
// A sample up to this far above or below a stop, bounds included, counts as being at it.
constexpr double kAtStopM = 1.5;
constexpr double kAscentAdvisoryMpm = 10.0;
// A swing must exceed this to count as a change of direction, so smaller depth wobble is ignored.
constexpr double kReversalM = 4.0;
constexpr double kFastDepthChangeMpm = 5.0;
constexpr double kPpo2LimitBar = 1.6;
constexpr std::size_t kSawtoothMinSamples = 20;
constexpr double kSawtoothMinDepthM = 10.0;
// Indexed by the numeric value of FindingSeverity, so the order must follow the enum.
constexpr std::array<std::string_view, 3> kSeverityNames{"info", "note", "warn"};

// Upper bounds for band_of, in ascending order; the search takes the first bound that fits.
constexpr std::array<double, 4> kAscentRateBands{10.0, 12.0, 15.0, 18.0};
constexpr std::array<double, 4> kStopShortfallBands{0.05, 0.15, 0.3, 0.5};
constexpr std::array<double, 4> kStopShapeBands{0.05, 0.12, 0.2, 0.3};
constexpr std::array<double, 4> kSetpointBands{0.05, 0.1, 0.2, 0.3};

// The band a value falls in; each band includes its upper bound.
int band_of(double value, const std::array<double, 4>& upper_bounds) {
  // With the ascent bands, 12.0 gives band 1 and 12.5 gives band 2.
  for (std::size_t i = 0; i < upper_bounds.size(); ++i) {
    if (value <= upper_bounds[i]) return static_cast<int>(i);
  }
  // Reached above the last bound, and also by NaN, which fails each comparison.
  return 4;
}

std::string fixed(double value, int decimals) { return plan::fixed_number(value, decimals); }

// An unusable ppO2 reads as absent rather than as an error, so it doesn't reject the whole step.
input::ReadResult<std::optional<double>> read_planned_ppo2(const nlohmann::json& value) {
  return is_positive_finite(value);
}

input::ReadResult<PlannedStep> deserialize_planned_step(const nlohmann::json& value) {
  using R = PlannedStep;
  using input::field;
  using input::FieldPolicy;
  static constexpr std::array<input::Field<R>, 4> kFields{
      field<&R::time, input::read_f64>("time", FieldPolicy::Required),
      field<&R::depth, input::read_f64>("depth", FieldPolicy::Required),
      field<&R::type, input::read_optional<input::read_string>>("type", FieldPolicy::MayBeLeftOff),
      field<&R::ppo2, read_planned_ppo2>("ppO2", FieldPolicy::MayBeLeftOff),
  };
  return input::read_record(value, input::RecordShape{"PlannedStep"}, kFields);
}

// Unlike a planned step, a sample reads its ppO2 with the ordinary optional number reader.
input::ReadResult<ActualSample> deserialize_actual_sample(const nlohmann::json& value) {
  using R = ActualSample;
  using input::field;
  using input::FieldPolicy;
  static constexpr std::array<input::Field<R>, 4> kFields{
      field<&R::time_min, input::read_f64>("timeMin", FieldPolicy::Required),
      field<&R::depth_m, input::read_f64>("depthM", FieldPolicy::Required),
      field<&R::ppo2_bar, input::read_optional<input::read_f64>>("ppo2Bar", FieldPolicy::MayBeLeftOff),
      field<&R::temp_c, input::read_optional<input::read_f64>>("tempC", FieldPolicy::MayBeLeftOff),
  };
  return input::read_record(value, input::RecordShape{"ActualSample"}, kFields);
}

// The text without the Unicode white space at either end.
std::string_view trim_white_space(std::string_view text) {
  // The ICU macros work on unsigned bytes and 32-bit offsets, hence the casts.
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    // A negative code point marks malformed UTF-8; trimming stops there and leaves the bytes in
    // place.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    // Moves on only after a whole white space character, so the cut can't fall inside a multi-byte
    // one.
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c = 0;
    // Bounded by begin, so text made up of white space alone, where both offsets already meet,
    // ends up empty.
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [+-] (digits [. digits*] | . digits) [(e|E) [+-] digits], the whole text.
bool is_decimal_text(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and a
  // lone sign fail.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  // Anything left over, such as a unit after the number, rejects the text.
  return i == text.size();
}

std::optional<double> parse_decimal(std::string_view text) {
  // This check comes first because from_chars would also take "inf" and "nan". It also guarantees
  // that the text isn't empty when front() is read.
  if (!is_decimal_text(text)) return std::nullopt;
  // from_chars takes no leading '+'.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (end != text.data() + text.size()) return std::nullopt;
  // A number too large for a double, such as 1e999, counts as no value.
  if (error == std::errc::result_out_of_range) return std::nullopt;
  if (error != std::errc()) return std::nullopt;
  return value;
}

double last_step_time(std::span<const PlannedStep> steps) { return steps.empty() ? 0.0 : steps.back().time; }
double last_sample_time(std::span<const ActualSample> samples) {
  return samples.empty() ? 0.0 : samples.back().time_min;
}

// Collects the plan's stops, deepest first, and measures how long the dive spent near each of them
// from arrival_min on.
std::vector<AdherenceStop> planned_stops(std::span<const PlannedStep> steps, std::span<const ActualSample> samples,
                                         double arrival_min) {
  std::vector<AdherenceStop> stops;
  for (std::size_t i = 1; i < steps.size(); ++i) {
    if (steps[i].type != "stop") continue;
    // A step's time marks its end, so its length is the gap to the step before. The loop starts at
    // 1 because the first step has no predecessor.
    const double minutes = steps[i].time - steps[i - 1].time;
    const auto same = std::find_if(stops.begin(), stops.end(), [&](const AdherenceStop& s) {
      return std::fabs(s.depth_m - steps[i].depth) < kStopMergeM;
    });
    if (same != stops.end()) {
      // Repeated stops at one depth become one entry: 2 min and 3 min at 6 m give 5 planned
      // minutes.
      same->planned_min += minutes;
    } else {
      stops.push_back(AdherenceStop{steps[i].depth, minutes, 0.0});
    }
  }
  // The stop shape calculation in analyze_adherence takes the first entry as deepest and the last
  // as shallowest.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const AdherenceStop& a, const AdherenceStop& b) { return a.depth_m > b.depth_m; });
  for (AdherenceStop& stop : stops) {
    for (std::size_t i = 1; i < samples.size(); ++i) {
      const ActualSample& b = samples[i];
      // The whole interval is credited by the depth at its end. The arrival condition keeps time
      // spent passing a stop depth on the way down out of the total.
      if (b.time_min >= arrival_min && std::fabs(b.depth_m - stop.depth_m) <= kAtStopM) {
        stop.actual_min += b.time_min - samples[i - 1].time_min;
      }
    }
  }
  return stops;
}

// A step without a ppO2 leaves the previous value in force. The result is empty when no value has
// been given by that time.
std::optional<double> last_planned_ppo2_at(std::span<const PlannedStep> steps, double time_min) {
  std::optional<double> ppo2;
  for (const PlannedStep& step : steps) {
    if (step.time > time_min) break;
    if (step.ppo2) ppo2 = step.ppo2;
  }
  return ppo2;
}

}  // namespace

// Takes a JSON number or a string holding one, so " 1.3 " reads as 1.3. Zero, negatives,
// non-finite numbers and other JSON types give no value.
std::optional<double> is_positive_finite(const nlohmann::json& value) {
  std::optional<double> number;
  if (value.is_number()) {
    number = value.get<double>();
  } else if (value.is_string()) {
    number = parse_decimal(trim_white_space(value.get_ref<const std::string&>()));
  }
  if (number && std::isfinite(*number) && *number > 0.0) return number;
  return std::nullopt;
}

input::ReadResult<std::vector<PlannedStep>> deserialize_planned_steps(const nlohmann::json& value) {
  return input::read_list<deserialize_planned_step>(value);
}

input::ReadResult<std::vector<ActualSample>> deserialize_actual_samples(const nlohmann::json& value) {
  return input::read_list<deserialize_actual_sample>(value);
}

// Holds the first depth before the plan begins and the last depth after it ends, and interpolates
// linearly between steps.
double planned_depth_at(std::span<const PlannedStep> steps, double time_min) {
  if (steps.empty()) return 0.0;
  if (time_min <= steps.front().time) return steps.front().depth;
  if (time_min >= steps.back().time) return steps.back().depth;
  for (std::size_t k = 1; k < steps.size(); ++k) {
    const PlannedStep& b = steps[k];
    if (b.time < time_min) continue;
    const PlannedStep& a = steps[k - 1];
    // Keeps a segment whose times don't run forward, or aren't numbers, out of the division below.
    if (!(b.time > a.time)) return b.depth;
    // From 30 m at 10 min to 20 m at 12 min, the depth at 11 min is 30 - 10 × 1 / 2 = 25 m.
    return a.depth + (b.depth - a.depth) * (time_min - a.time) / (b.time - a.time);
  }
  return steps.back().depth;
}

// Counts changes of direction beyond the single turn from descent to ascent that a plain dive has.
// Depths 0, 20, 10, 18, 5 turn at 20, 10 and 18, three in all, and return 2; depths 0, 30, 0
// return 0.
std::int64_t count_reversals(std::span<const double> depths_m) {
  enum class Direction { Unset, Deepening, Shallowing };
  if (depths_m.empty()) return 0;
  double reference = depths_m.front();
  std::int64_t count = 0;
  Direction direction = Direction::Unset;
  for (double x : depths_m) {
    if (direction != Direction::Shallowing && x < reference - kReversalM) {
      // The first move from Unset sets a direction without being a turn.
      if (direction != Direction::Unset) ++count;
      direction = Direction::Shallowing;
      reference = x;
    } else if (direction != Direction::Deepening && x > reference + kReversalM) {
      if (direction != Direction::Unset) ++count;
      direction = Direction::Deepening;
      reference = x;
    } else if (direction == Direction::Shallowing) {
      // The reference follows the shallowest point reached so far, so the next turn is measured
      // from there and not from where the ascent began. The deepening branch mirrors this.
      reference = std::fmin(reference, x);
    } else if (direction == Direction::Deepening) {
      reference = std::fmax(reference, x);
    }
  }
  return count == 0 ? 0 : count - 1;
}

// Puts the highest severity value first. The sort is stable, so findings of equal severity stay in
// the order they were raised.
void sort_findings_by_rank(std::vector<AdherenceFinding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const AdherenceFinding& a, const AdherenceFinding& b) {
    return static_cast<int>(a.severity) > static_cast<int>(b.severity);
  });
}

namespace {

std::string lowered(std::string_view entry) {
  std::string text(entry);
  // The entry name opens one part of the message and stands mid-sentence in another, where
  // "Planned step" becomes "planned step".
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// A time that is not a number, or before the one of the entry ahead of it.
std::optional<std::string> time_order_problem(std::string_view entry, std::string_view list, double time_min,
                                              std::optional<double> previous_min, std::size_t number) {
  if (!std::isfinite(time_min))
    return fmt::format("{} {} has no time: the {} must run forward in time.", entry, number, list);
  // Equal times are accepted, and the first entry has nothing to be compared with.
  if (!previous_min || time_min >= *previous_min) return std::nullopt;
  return fmt::format("{} {} is at {} min, before {} {} at {} min: the {} must run forward in time.", entry, number,
                     core::format_number(time_min), lowered(entry), number - 1, core::format_number(*previous_min),
                     list);
}

}  // namespace

// Reports just the first problem found: empty lists first, then the plan's times, then the dive's.
// The analysis afterwards can rely on two non-empty lists in time order.
std::expected<AdherenceReport, std::string> checked_adherence(std::span<const PlannedStep> planned,
                                                              std::span<const ActualSample> actual) {
  if (planned.empty())
    return std::unexpected("The plan has no steps to compare the dive with. Plan the dive and try again.");
  if (actual.empty())
    return std::unexpected("The dive has no samples to compare with the plan. Download the dive and try again.");
  for (std::size_t i = 0; i < planned.size(); ++i) {
    // Messages count entries from 1, while the loop counts from 0.
    if (auto problem = time_order_problem("Planned step", "plan's steps", planned[i].time,
                                          i == 0 ? std::nullopt : std::optional(planned[i - 1].time), i + 1))
      return std::unexpected(std::move(*problem));
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (auto problem = time_order_problem("Sample", "dive's samples", actual[i].time_min,
                                          i == 0 ? std::nullopt : std::optional(actual[i - 1].time_min), i + 1))
      return std::unexpected(std::move(*problem));
  }
  return analyze_adherence(planned, actual);
}

AdherenceReport analyze_adherence(std::span<const PlannedStep> planned, std::span<const ActualSample> actual) {
  AdherenceReport report;

  double planned_max_m = 0.0;
  // Starting from 0 with fmax, a NaN depth is passed over and the maximum can't be negative.
  for (const auto& step : planned) planned_max_m = std::fmax(planned_max_m, step.depth);
  double actual_max_m = 0.0;
  for (const auto& sample : actual) actual_max_m = std::fmax(actual_max_m, sample.depth_m);
  report.max_depth_delta_m = actual_max_m - planned_max_m;

  const double working_depth_m = kWorkingDepthShare * planned_max_m;
  const auto planned_arrival =
      std::find_if(planned.begin(), planned.end(), [&](const PlannedStep& s) { return s.depth >= working_depth_m; });
  const auto actual_arrival =
      std::find_if(actual.begin(), actual.end(), [&](const ActualSample& s) { return s.depth_m >= working_depth_m; });
  // If the dive didn't reach working depth there is no arrival to compare, and the delay keeps its
  // initial value.
  if (planned_arrival != planned.end() && actual_arrival != actual.end()) {
    report.descent_delay_min = actual_arrival->time_min - planned_arrival->time;
  }
  // Without an arrival, stop time is counted from minute 0.
  const double stop_timing_from_min = actual_arrival != actual.end() ? actual_arrival->time_min : 0.0;

  // Depths are compared only while both plan and dive are running: for a 60 min plan and a 50 min
  // dive, up to minute 50.
  const double window_end_min = std::fmin(last_step_time(planned), last_sample_time(actual));
  std::size_t compared = 0;
  std::size_t within = 0;
  double deviation_sum_m = 0.0;
  for (const auto& sample : actual) {
    if (sample.time_min > window_end_min) break;
    const double deviation_m = std::fabs(sample.depth_m - planned_depth_at(planned, sample.time_min));
    ++compared;
    deviation_sum_m += deviation_m;
    if (deviation_m <= kWithinPlanM) ++within;
  }
  // Guards the divisions; with no sample in the window both fields keep their initial values.
  if (compared > 0) {
    report.mean_depth_deviation_m = deviation_sum_m / static_cast<double>(compared);
    report.within_plan_fraction = static_cast<double>(within) / static_cast<double>(compared);
  }
  report.runtime_delta_min = last_sample_time(actual) - last_step_time(planned);

  for (std::size_t i = 1; i < actual.size(); ++i) {
    const double dt = actual[i].time_min - actual[i - 1].time_min;
    // Samples with the same time have no rate and would divide by zero.
    if (!(dt > 0.0)) continue;
    // Positive while ascending: from 20 m to 14 m in half a minute is 12 m/min.
    const double rate = (actual[i - 1].depth_m - actual[i].depth_m) / dt;
    if (rate > report.peak_ascent_rate_mpm) report.peak_ascent_rate_mpm = rate;
  }

  report.stops = planned_stops(planned, actual, stop_timing_from_min);

  // Findings, in the order they are raised; sorted by rank at the end.
  auto& findings = report.differences;
  const auto add = [&](std::string id, FindingSeverity severity, std::string title, std::string detail) {
    findings.push_back(AdherenceFinding{std::move(id), severity, std::move(title), std::move(detail)});
  };
  // A delay strictly between -1.5 and 1.5 min raises no finding in either direction.
  if (report.descent_delay_min >= 1.5) {
    add("descent_late", FindingSeverity::Note, "Reached depth later than planned",
        fmt::format("You arrived at working depth about {} min later than the plan - a slower descent shortens usable "
                    "bottom time and shifts the whole schedule.",
                    fixed(report.descent_delay_min, 1)));
  } else if (report.descent_delay_min <= -1.5) {
    add("descent_fast", FindingSeverity::Info, "Descended faster than planned",
        fmt::format("You reached working depth about {} min earlier than planned - extra time deep adds inert-gas "
                    "loading.",
                    fixed(std::fabs(report.descent_delay_min), 1)));
  }
  if (report.max_depth_delta_m >= 2.0) {
    add("depth_exceeded", FindingSeverity::Warn, "Went deeper than planned",
        fmt::format("Your maximum depth was {} m past the plan ({} m vs {} m planned), increasing decompression "
                    "obligation.",
                    fixed(report.max_depth_delta_m, 1), fixed(actual_max_m, 0), fixed(planned_max_m, 0)));
  }
  if (report.peak_ascent_rate_mpm > kAscentAdvisoryMpm) {
    add("ascent_fast", FindingSeverity::Warn, "Ascent was fast in places",
        fmt::format("Your ascent peaked near {} m/min. Keeping ascents to ~9-10 m/min gives tissues time to off-gas.",
                    fixed(report.peak_ascent_rate_mpm, 0)));
  }
  if (report.within_plan_fraction < 0.8) {
    // The text gives the complement of the fraction, so 0.75 within the plan reads as 25 percent
    // off it.
    add("off_plan", FindingSeverity::Note, "Time spent off the planned depth",
        fmt::format("About {}% of the dive was more than {} m off the planned depth (mean {} m).",
                    fixed((1.0 - report.within_plan_fraction) * 100.0, 0), fixed(kWithinPlanM, 0),
                    fixed(report.mean_depth_deviation_m, 1)));
  }
  if (last_step_time(planned) > 0.0 && report.runtime_delta_min <= -2.0) {
    add("runtime_short", FindingSeverity::Warn, "Surfaced earlier than the plan",
        fmt::format("The dive was {} min shorter than planned - check that no decompression was cut.",
                    fixed(std::fabs(report.runtime_delta_min), 0)));
  }
  // Points into report.stops, which must not grow or be reordered until the score has used these.
  std::vector<const AdherenceStop*> short_stops;
  for (const AdherenceStop& stop : report.stops) {
    // More than one minute must be missing: for 3 planned minutes, 1.9 is short and 2.0 is not.
    // Stops planned for less than a minute aren't judged.
    if (!(stop.planned_min >= 1.0 && stop.actual_min < stop.planned_min - 1.0)) continue;
    short_stops.push_back(&stop);
    const std::string depth = fixed(stop.depth_m, 0);
    add("stop_short_" + depth, FindingSeverity::Warn, depth + " m stop was short",
        fmt::format("Planned {} min at {} m, but about {} min was recorded there.", fixed(stop.planned_min, 0), depth,
                    fixed(stop.actual_min, 0)));
  }
  // Has to come after all other findings, because it stands for none of them having been raised.
  if (findings.empty()) {
    add("on_plan", FindingSeverity::Info, "Actual dive tracked the plan closely",
        "Depth, timing, and ascent all stayed close to the planned profile. Nicely flown.");
  }

  // Only these enter the score; an early descent, a short runtime and the ordinals do not.
  double score = 100.0;
  // Each deduction has its own cap. A mean deviation of 2 m costs 8, a delay of 3 min costs 9 and
  // 1 m of extra depth costs 4, leaving 79. The inner fmax keeps a negative figure from adding
  // points.
  score -= std::fmin(4.0 * std::fmax(report.mean_depth_deviation_m, 0.0), 30.0);
  score -= std::fmin(3.0 * std::fmax(report.descent_delay_min, 0.0), 20.0);
  score -= std::fmin(4.0 * std::fmax(report.max_depth_delta_m, 0.0), 20.0);
  if (report.peak_ascent_rate_mpm > kAscentAdvisoryMpm) {
    score -= std::fmin(2.0 * (report.peak_ascent_rate_mpm - kAscentAdvisoryMpm), 20.0);
  }
  // The cap of 15 applies to each stop separately, so several short stops add up. A stop held 2 of
  // 5 minutes costs 9.
  for (const AdherenceStop* stop : short_stops) score -= std::fmin(3.0 * (stop->planned_min - stop->actual_min), 15.0);
  report.adherence_score = std::round(std::fmax(score, 0.0));

  if (findings.size() >= 2) sort_findings_by_rank(findings);

  double shortfall_min = 0.0;
  double actual_stop_min = 0.0;
  for (const AdherenceStop& stop : report.stops) {
    report.stop_planned_min += stop.planned_min;
    // Extra time at one stop doesn't make up for another: with 3 and 5 min planned and 6 and 4 min
    // spent, the shortfall is 1 and the held time is 7.
    shortfall_min += std::fmax(stop.planned_min - stop.actual_min, 0.0);
    actual_stop_min += stop.actual_min;
  }
  report.stop_held_min = report.stop_planned_min - shortfall_min;
  // Without planned stop time this is 0 / 0, a NaN; the conditions below on planned time keep it
  // from being used.
  const double shortfall_share = shortfall_min / report.stop_planned_min;
  // The shape is judged when at least 85 percent of the stop time was held, as missing time would
  // distort the shares. The last two conditions protect the divisions.
  if (report.stops.size() >= 3 && shortfall_share <= 0.15 && report.stop_planned_min > 0.0 && actual_stop_min > 0.0) {
    const double middle_m = (report.stops.front().depth_m + report.stops.back().depth_m) / 2.0;
    double deep_planned_min = 0.0;
    double deep_actual_min = 0.0;
    for (const AdherenceStop& stop : report.stops) {
      // A stop exactly on the middle isn't deep: of 9, 6 and 3 m only 9 m counts, while of 12, 9,
      // 6 and 3 m both 12 and 9 do.
      if (!(stop.depth_m > middle_m)) continue;
      deep_planned_min += stop.planned_min;
      deep_actual_min += stop.actual_min;
    }
    const double planned_share = deep_planned_min / report.stop_planned_min;
    const double actual_share = deep_actual_min / actual_stop_min;
    report.planned_deep_stop_percent = 100.0 * planned_share;
    report.actual_deep_stop_percent = 100.0 * actual_share;
    // Only a surplus of deep time counts. A planned share of 0.40 against an actual 0.50 gives
    // 0.10, which is band 1.
    report.stop_shape_ordinal = band_of(std::fmax(actual_share - planned_share, 0.0), kStopShapeBands);
  }
  if (report.peak_ascent_rate_mpm != 0.0) {
    report.ascent_rate_ordinal = band_of(report.peak_ascent_rate_mpm, kAscentRateBands);
  }
  // Below one planned minute in total the ordinal stays empty, since a share of so little time
  // says little.
  if (!(report.stop_planned_min < 1.0)) report.stop_shortfall_ordinal = band_of(shortfall_share, kStopShortfallBands);

  if (actual.size() >= kSawtoothMinSamples && actual_max_m >= kSawtoothMinDepthM) {
    std::vector<double> sample_depths;
    for (const auto& sample : actual) sample_depths.push_back(sample.depth_m);
    std::vector<double> step_depths;
    for (const auto& step : planned) step_depths.push_back(step.depth);
    // Turns that the plan itself contains aren't held against the dive, and a dive with fewer
    // turns than its plan gives 0.
    report.sawtooth_oscillations = std::max<std::int64_t>(count_reversals(sample_depths) - count_reversals(step_depths), 0);
    report.is_sawtooth_profile = *report.sawtooth_oscillations >= 3;
  }

  if (!planned.empty() && !actual.empty()) {
    std::size_t ppo2_samples = 0;
    std::size_t setpoint_compared = 0;
    double setpoint_sum_bar = 0.0;
    for (std::size_t i = 0; i < actual.size(); ++i) {
      const ActualSample& sample = actual[i];
      if (!sample.ppo2_bar) continue;
      // Counts every sample with a ppO2, including those skipped below; the coverage test after
      // the loop compares the two counts.
      ++ppo2_samples;
      const auto planned_ppo2 = last_planned_ppo2_at(planned, sample.time_min);
      if (!planned_ppo2) continue;
      // A sample taken while the depth changes fast says more about the loop's lag than its keeping.
      if (i > 0) {
        const double dt = sample.time_min - actual[i - 1].time_min;
        if (dt > 0.0 && std::fabs(sample.depth_m - actual[i - 1].depth_m) / dt > kFastDepthChangeMpm) continue;
      }
      ++setpoint_compared;
      setpoint_sum_bar += std::fabs(*sample.ppo2_bar - *planned_ppo2);
    }
    // At least half of the ppO2 samples must have been comparable: of 10 samples 5 are enough, 4
    // are not.
    if (setpoint_compared > 0 && !(0.5 * static_cast<double>(ppo2_samples) > static_cast<double>(setpoint_compared))) {
      report.mean_setpoint_deviation_bar = setpoint_sum_bar / static_cast<double>(setpoint_compared);
      report.setpoint_stability_ordinal = band_of(*report.mean_setpoint_deviation_bar, kSetpointBands);
    }
  }

  for (const auto& sample : actual) {
    // value_or starts the maximum at the first reading, and the field stays empty when there is
    // none.
    if (sample.ppo2_bar) report.peak_ppo2_bar = std::fmax(report.peak_ppo2_bar.value_or(*sample.ppo2_bar), *sample.ppo2_bar);
  }
  for (const auto& step : planned) {
    if (step.ppo2) report.planned_peak_ppo2_bar = std::fmax(report.planned_peak_ppo2_bar.value_or(*step.ppo2), *step.ppo2);
  }
  // A measured peak takes precedence, and the plan's peak stands in when the dive has no ppO2 at
  // all. With neither, the flag stays empty.
  const auto peak = report.peak_ppo2_bar ? report.peak_ppo2_bar : report.planned_peak_ppo2_bar;
  // A peak of exactly 1.6 bar isn't over the limit.
  if (peak) report.is_ppo2_exceeded = *peak > kPpo2LimitBar;
  return report;
}

// The JSON type keeps insertion order, so the order of these assignments is the order of the keys
// in the output.
nlohmann::ordered_json adherence_report_json(const AdherenceReport& report) {
  // Empty values are written as null, so a key is present whether or not its figure could be
  // worked out.
  const auto optional = [](const auto& value) -> nlohmann::ordered_json {
    if (value) return *value;
    return nullptr;
  };
  nlohmann::ordered_json out;
  out["adherenceScore"] = report.adherence_score;
  out["descentDelayMin"] = report.descent_delay_min;
  out["maxDepthDeltaM"] = report.max_depth_delta_m;
  out["meanDepthDeviationM"] = report.mean_depth_deviation_m;
  out["withinPlanFraction"] = report.within_plan_fraction;
  out["runtimeDeltaMin"] = report.runtime_delta_min;
  out["peakAscentRateMpm"] = report.peak_ascent_rate_mpm;
  auto stops = nlohmann::ordered_json::array();
  for (const AdherenceStop& stop : report.stops) {
    nlohmann::ordered_json row;
    row["depthM"] = stop.depth_m;
    row["plannedMin"] = stop.planned_min;
    row["actualMin"] = stop.actual_min;
    stops.push_back(std::move(row));
  }
  out["stops"] = std::move(stops);
  auto differences = nlohmann::ordered_json::array();
  for (const AdherenceFinding& finding : report.differences) {
    nlohmann::ordered_json row;
    row["id"] = finding.id;
    row["severity"] = std::string(kSeverityNames[static_cast<std::size_t>(finding.severity)]);
    row["title"] = finding.title;
    row["detail"] = finding.detail;
    differences.push_back(std::move(row));
  }
  out["differences"] = std::move(differences);
  out["ascentRateOrdinal"] = optional(report.ascent_rate_ordinal);
  out["stopPlannedMin"] = report.stop_planned_min;
  out["stopHeldMin"] = report.stop_held_min;
  out["stopShortfallOrdinal"] = optional(report.stop_shortfall_ordinal);
  out["stopShapeOrdinal"] = optional(report.stop_shape_ordinal);
  out["plannedDeepStopPercent"] = optional(report.planned_deep_stop_percent);
  out["actualDeepStopPercent"] = optional(report.actual_deep_stop_percent);
  out["sawtoothOscillations"] = optional(report.sawtooth_oscillations);
  out["sawtoothProfile"] = optional(report.is_sawtooth_profile);
  out["sawtoothReversalM"] = kReversalM;
  out["meanSetpointDeviationBar"] = optional(report.mean_setpoint_deviation_bar);
  out["setpointStabilityOrdinal"] = optional(report.setpoint_stability_ordinal);
  out["peakPpo2Bar"] = optional(report.peak_ppo2_bar);
  out["plannedPeakPpo2Bar"] = optional(report.planned_peak_ppo2_bar);
  out["ppo2LimitBar"] = kPpo2LimitBar;
  out["ppo2Exceeded"] = optional(report.is_ppo2_exceeded);
  return out;
}

}  // namespace benthorix::engine::tools
