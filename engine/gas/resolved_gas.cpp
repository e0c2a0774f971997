/*
 * Turns planned gases into engine records and converts between gas fractions and their text
 * labels. Planned percentages and ppO2 ceilings are forced into usable ranges on the way in, so
 * bad numbers yield a defined value instead of an error. Labels are built from whole percentages,
 * and the same rounding decides whether two mixes share one, which keeps comparison and text in
 * agreement. Reading a label goes the other way: trim, try the known forms in turn, and fall back
 * to air. Switch depths of diluents are limited separately, on planned gases rather than on engine
 * records.
 */
#include "engine/gas/resolved_gas.hpp"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace benthorix::engine::gas {
namespace {

using input::GasCircuitLimits;
using input::PlannedGas;

double fraction_from_percent(double percent) {
  const double fraction = percent / 100.0;
  // This comes before the clamp, which would otherwise turn positive infinity into pure gas. A
  // finite 120 % still becomes 1.0.
  if (!std::isfinite(fraction)) return 0.0;
  return std::fmin(std::fmax(fraction, 0.0), 1.0);
}

GasCircuitLimits resolve_limits(const std::optional<GasCircuitLimits>& planned) {
  if (!planned) return {};
  GasCircuitLimits limits = *planned;
  // Only a ceiling that is present is clamped; the rest of the limits pass through as planned.
  if (limits.max_ppo2) limits.max_ppo2 = clamp_max_ppo2(*limits.max_ppo2);
  return limits;
}

std::uint32_t whole_percent(double fraction) {
  const double percent = std::round(fraction * 100.0);
  // NaN and out-of-range values must be caught before the cast, whose result would be undefined
  // for them.
  if (std::isnan(percent) || percent <= 0.0) return 0;
  if (percent >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(percent);
}

// A plain decimal number: optional sign, digits with an optional fraction, optional exponent.
// A number beyond the double range is not a label's number.
std::optional<double> parse_decimal(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." alone does
  // not.
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return std::nullopt;
  }
  // The scan must reach the end of the text. It also shuts out "inf" and "nan", which from_chars
  // would accept.
  if (i != text.size()) return std::nullopt;
  // from_chars takes no leading '+'.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A well-formed number can still fail here: "1e400" is reported as out of range.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The White_Space code points.
bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes the code point of a well-formed UTF-8 sequence of `length` bytes at `p`.
char32_t decode_utf8(const unsigned char* p, std::size_t length) {
  if (length == 1) return p[0];
  // The shift leaves only the lead byte's payload bits, five for a two-byte sequence. For C2 A0
  // that gives 2, then 2 * 64 + 32 = 0xA0.
  char32_t c = p[0] & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (p[k] & 0x3F);
  return c;
}

// Zero marks a byte that cannot start a sequence, and trimming stops there.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

std::string_view trim_unicode_space(std::string_view text) {
  while (!text.empty()) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = utf8_length(p[0]);
    if (n == 0 || n > text.size() || !is_unicode_space(decode_utf8(p, n))) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    // Finds the start of the last character by stepping back over at most three continuation
    // bytes, as UTF-8 sequences have up to four bytes.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           is_continuation(static_cast<unsigned char>(text[start])))
      --start;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data() + start);
    const std::size_t n = utf8_length(p[0]);
    // A length that disagrees with the bytes found means a malformed tail, which is left in place
    // and not decoded.
    if (n != text.size() - start || !is_unicode_space(decode_utf8(p, n))) break;
    text.remove_suffix(n);
  }
  return text;
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

double clamp_max_ppo2(double max_ppo2_bar) {
  // The finiteness test comes first, so negative infinity also gives 3.0 and not the tiny lower
  // bound.
  if (!std::isfinite(max_ppo2_bar) || max_ppo2_bar > 3.0) return 3.0;
  if (max_ppo2_bar <= 0.0) return std::numeric_limits<double>::min();
  return max_ppo2_bar;
}

ResolvedGas gas_from_planned(const PlannedGas& planned) {
  ResolvedGas gas;
  gas.id = planned.id;
  gas.color = planned.color;
  gas.fo2 = fraction_from_percent(planned.o2_percent);
  gas.fhe = fraction_from_percent(planned.he_percent);
  gas.switch_depth_m = planned.switch_depth_m;
  gas.tank_size_l = planned.tank_size_l;
  gas.working_pressure_bar = planned.working_pressure_bar;
  gas.volume_multiplier = planned.volume_multiplier;
  gas.max_ppo2 = planned.max_ppo2 ? clamp_max_ppo2(*planned.max_ppo2) : default_max_ppo2(planned.use_type);
  gas.limits_oc = resolve_limits(planned.limits_oc);
  gas.limits_ccr = resolve_limits(planned.limits_ccr);
  gas.use_type = planned.use_type;
  return gas;
}

std::vector<ResolvedGas> gases_from_planned(std::span<const PlannedGas> planned) {
  std::vector<ResolvedGas> gases;
  gases.reserve(planned.size());
  for (const auto& gas : planned) gases.push_back(gas_from_planned(gas));
  return gases;
}

std::vector<PlannedGas> clamp_gas_switch_depths(std::span<const PlannedGas> planned, double surface_bar,
                                                double bar_per_metre) {
  std::vector<PlannedGas> gases(planned.begin(), planned.end());
  for (auto& gas : gases) {
    // Written as a negated comparison so that a NaN percentage is skipped too; it also keeps zero
    // out of the division below.
    if (!input::is_diluent(gas.use_type) || !(gas.o2_percent > 0.0)) continue;
    // The loop's own limit takes precedence, then the gas's ceiling, then 1.1 bar.
    double limit_bar = 1.1;
    if (gas.limits_ccr && gas.limits_ccr->max_ppo2) {
      limit_bar = *gas.limits_ccr->max_ppo2;
    } else if (gas.max_ppo2) {
      limit_bar = *gas.max_ppo2;
    }
    // The limit divided by the oxygen fraction is the highest ambient pressure allowed: 1.1 / 0.21
    // is about 5.24 bar. Taking off the surface pressure and dividing by bar per metre gives the
    // depth.
    double mod_m = (limit_bar / (gas.o2_percent / 100.0) - surface_bar) / bar_per_metre;
    mod_m = std::isnan(mod_m) ? 0.0 : std::fmax(mod_m, 0.0);
    // A trace of oxygen can make the quotient overflow; such a depth limits nothing.
    if (std::isinf(mod_m)) continue;
    // The small addition keeps a depth such as 41.9999999999, short of 42 only by rounding, from
    // losing a whole metre.
    if (mod_m > 0.0) mod_m = std::floor(mod_m + 1e-9);
    if (gas.switch_depth_m) {
      // Only ever lowers a planned depth to the limit; a shallower one stays.
      gas.switch_depth_m = std::fmin(*gas.switch_depth_m, mod_m);
    } else if (gas.offboard_diluent) {
      gas.switch_depth_m = mod_m;
    }
  }
  return gases;
}

std::string gas_label(double fo2, double fhe) {
  const std::uint32_t o2 = whole_percent(fo2);
  const std::uint32_t he = whole_percent(fhe);
  if (he == 0 && o2 == 21) return "air";
  if (he == 0 && o2 == 100) return "100%";
  // Laid out by hand: the planner labels every row and segment, and a format call costs more.
  constexpr std::ptrdiff_t kDigits = 10;  // of a 32-bit unsigned number at most
  // Room for two numbers and one separator. No terminator is needed, since the string is built
  // from a pointer range.
  char text[2 * kDigits + 1];
  char* at = std::to_chars(text, text + kDigits, o2).ptr;
  if (he != 0) {
    *at++ = '/';
    at = std::to_chars(at, at + kDigits, he).ptr;
  } else {
    *at++ = '%';
  }
  return std::string(text, at);
}

bool has_same_label(double fo2_a, double fhe_a, double fo2_b, double fhe_b) {
  return whole_percent(fo2_a) == whole_percent(fo2_b) && whole_percent(fhe_a) == whole_percent(fhe_b);
}

const std::string& GasLabelCache::operator()(double fo2, double fhe) {
  // Fractions are matched exactly, so two mixes with the same label may hold separate entries. NaN
  // equals nothing, so such a mix is laid out anew on each call.
  for (std::size_t i = 0; i < count_; ++i) {
    if (entries_[i].fo2 == fo2 && entries_[i].fhe == fhe) return entries_[i].label;
  }
  Entry& entry = count_ < kEntries ? entries_[count_++] : entries_[next_++ % kEntries];
  // Free entries are filled first; after that they are replaced in turn, oldest first, whatever
  // their recent use.
  entry.fo2 = fo2;
  entry.fhe = fhe;
  entry.label = gas_label(fo2, fhe);
  return entry.label;
}

GasFractions parse_gas_label(std::string_view label) {
  constexpr GasFractions kAir{0.21, 0.0};
  const std::string_view text = trim_unicode_space(label);
  if (equals_ascii_case_insensitive(text, "air")) return kAir;
  if (!text.empty() && text.back() == '%') {
    // A failed number falls through to the slash form and then to air. The value is not clamped:
    // "150%" gives 1.5.
    if (const auto x = parse_decimal(text.substr(0, text.size() - 1))) return {*x / 100.0, 0.0};
  }
  if (const auto slash = text.find('/'); slash != std::string_view::npos) {
    const auto a = parse_decimal(text.substr(0, slash));
    // Everything after the first slash must be one number, so "18/45/10" reads as air.
    const auto b = parse_decimal(text.substr(slash + 1));
    if (a && b) return {*a / 100.0, *b / 100.0};
  }
  return kAir;
}

}  // namespace benthorix::engine::gas
