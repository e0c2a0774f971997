#include "engine/planner/buhlmann/zhl16c.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/core/invariant_reasons.hpp"
#include "engine/core/quantity.hpp"
#include "engine/core/water.hpp"
#include "engine/planner/buhlmann/mixed_coefficients.hpp"
#include "engine/planner/gradient_factor.hpp"
#include "engine/planner/leading_compartments.hpp"
#include "engine/planner/surface_pressure.hpp"

namespace benthorix::engine::planner::buhlmann {
namespace {

constexpr std::size_t kCount = kZhl16cCompartmentCount;

struct RateTable {
  std::array<double, kCount> n2_k;             // ln 2 / half-time, per minute
  std::array<double, kCount> he_k;
  std::array<double, kCount> n2_one_minute;    // 2^(−1 / half-time)
  std::array<double, kCount> he_one_minute;
  std::array<double, kCount> n2_inverse_k;     // 1 / k, the quotient the Schreiner update takes
  std::array<double, kCount> he_inverse_k;
};

RateTable make_rate_table() {
  RateTable table{};
  for (std::size_t i = 0; i < kCount; ++i) {
    const auto& row = kZhl16cCoefficients[i];
    table.n2_k[i] = kLn2 / row.n2_half_time_min;
    table.he_k[i] = kLn2 / row.he_half_time_min;
    table.n2_one_minute[i] = std::exp2(-1.0 / row.n2_half_time_min);
    table.he_one_minute[i] = std::exp2(-1.0 / row.he_half_time_min);
    table.n2_inverse_k[i] = 1.0 / table.n2_k[i];
    table.he_inverse_k[i] = 1.0 / table.he_k[i];
  }
  return table;
}

const RateTable& rates() {
  static const RateTable table = make_rate_table();
  return table;
}

double air_nitrogen_bar(double surface_bar) {
  return std::fmax(surface_bar - core::kAlveolarWaterVapourBar, 0.0) * kAirNitrogenFraction;
}

// e^(−kt) of every compartment for the last duration integrated on this thread. Ascent legs
// between stops and descent steps repeat their durations, and the same exponent gives the same
// factor, so the 32 exponentials of a segment are taken again only when its duration changes.
struct DecayFactors {
  double time_min = std::numeric_limits<double>::quiet_NaN();
  std::array<double, kCount> n2{};
  std::array<double, kCount> he{};
};

const DecayFactors& decay_factors(const RateTable& table, double time_min) {
  thread_local DecayFactors last;
  if (last.time_min != time_min) {
    for (std::size_t i = 0; i < kCount; ++i) {
      last.n2[i] = std::exp(-table.n2_k[i] * time_min);
      last.he[i] = std::exp(-table.he_k[i] * time_min);
    }
    last.time_min = time_min;
  }
  return last;
}

// Two doubles in one register; the operators work lane by lane with the rounding of the scalar ones.
typedef double Pair __attribute__((vector_size(16)));
typedef std::int64_t PairMask __attribute__((vector_size(16)));

constexpr std::size_t kPairCount = kCount / 2;
static_assert(kCount % 2 == 0);

// Per lane: `when_set` where the mask is set (all ones), else `otherwise`.
Pair select(PairMask mask, Pair when_set, Pair otherwise) {
  return std::bit_cast<Pair>((std::bit_cast<PairMask>(when_set) & mask) | (std::bit_cast<PairMask>(otherwise) & ~mask));
}

// P ← Pi + R(t − 1/k) − (Pi − P − R/k)·e^(−kt) for the tensions of one gas, two compartments at a
// time, each lane with the operations in this order; 1/k and e^(−kt) come from the tables.
void schreiner(std::array<double, kCount>& tensions, double inspired_start, double rate,
               const std::array<double, kCount>& k, const std::array<double, kCount>& inverse_k, double time_min,
               const std::array<double, kCount>& decay) {
  const Pair start = {inspired_start, inspired_start};
  const Pair r = {rate, rate};
  const Pair t = {time_min, time_min};
  for (std::size_t j = 0; j < kPairCount; ++j) {
    Pair tension;
    Pair kk;
    Pair ik;
    Pair factor;
    std::memcpy(&tension, &tensions[2 * j], sizeof tension);
    std::memcpy(&kk, &k[2 * j], sizeof kk);
    std::memcpy(&ik, &inverse_k[2 * j], sizeof ik);
    std::memcpy(&factor, &decay[2 * j], sizeof factor);
    const Pair next = start + r * (t - ik) - (start - tension - r / kk) * factor;
    std::memcpy(&tensions[2 * j], &next, sizeof next);
  }
}

// The a and b coefficients of both gases, two compartments to a pair, in table order.
struct CoefficientPairs {
  std::array<Pair, kPairCount> n2_a;
  std::array<Pair, kPairCount> n2_b;
  std::array<Pair, kPairCount> he_a;
  std::array<Pair, kPairCount> he_b;
};

const CoefficientPairs& coefficient_pairs() {
  static const CoefficientPairs pairs = [] {
    CoefficientPairs table{};
    for (std::size_t j = 0; j < kPairCount; ++j) {
      const auto& first = kZhl16cCoefficients[2 * j];
      const auto& second = kZhl16cCoefficients[2 * j + 1];
      table.n2_a[j] = Pair{first.n2_a, second.n2_a};
      table.n2_b[j] = Pair{first.n2_b, second.n2_b};
      table.he_a[j] = Pair{first.he_a, second.he_a};
      table.he_b[j] = Pair{first.he_b, second.he_b};
    }
    return table;
  }();
  return pairs;
}

}  // namespace

BuhlmannTissues Zhl16c::initial_state(double surface_bar) const {
  BuhlmannTissues tissues{};
  tissues.n2_bar.fill(air_nitrogen_bar(model_surface_pressure(surface_bar)));
  return tissues;
}

void Zhl16c::surface_interval(BuhlmannTissues& tissues, double time_min, double surface_bar) const {
  if (!(time_min > 0.0)) return;
  const double pp_n2 = air_nitrogen_bar(surface_bar);
  core::PartialPressureBar::invariant(pp_n2, core::reason::kInertAirAtSurface);
  core::PpO2Bar::invariant(kAirOxygenFraction * surface_bar, core::reason::kPpO2AirAtSurface);
  core::AmbientPressureBar::invariant(surface_bar, core::reason::kSurfaceIsAmbient);
  step(tissues, time_min, pp_n2, 0.0, surface_bar);
}

void Zhl16c::step(BuhlmannTissues& tissues, double time_min, double pp_n2_bar, double pp_he_bar,
                  double /*ambient_bar*/) const {
  const RateTable& table = rates();
  if (time_min == 1.0) {
    for (std::size_t i = 0; i < kCount; ++i) {
      tissues.n2_bar[i] = pp_n2_bar + (tissues.n2_bar[i] - pp_n2_bar) * table.n2_one_minute[i];
      tissues.he_bar[i] = pp_he_bar + (tissues.he_bar[i] - pp_he_bar) * table.he_one_minute[i];
    }
    return;
  }
  for (std::size_t i = 0; i < kCount; ++i) {
    const auto& row = kZhl16cCoefficients[i];
    tissues.n2_bar[i] = pp_n2_bar + (tissues.n2_bar[i] - pp_n2_bar) * std::exp2(-time_min / row.n2_half_time_min);
    tissues.he_bar[i] = pp_he_bar + (tissues.he_bar[i] - pp_he_bar) * std::exp2(-time_min / row.he_half_time_min);
  }
}

void Zhl16c::integrate_segment(BuhlmannTissues& tissues, double time_min, const SegmentPressures& start,
                               const SegmentPressures& end) const {
  // Mend: the rate would divide by a zero, negative or non-finite duration.
  if (!(time_min > 0.0) || !std::isfinite(time_min)) return;
  const RateTable& table = rates();
  const double n2_rate = (end.pp_n2_bar - start.pp_n2_bar) / time_min;
  const double he_rate = (end.pp_he_bar - start.pp_he_bar) / time_min;
  const DecayFactors& decay = decay_factors(table, time_min);
  schreiner(tissues.n2_bar, start.pp_n2_bar, n2_rate, table.n2_k, table.n2_inverse_k, time_min, decay.n2);
  schreiner(tissues.he_bar, start.pp_he_bar, he_rate, table.he_k, table.he_inverse_k, time_min, decay.he);
}

double Zhl16c::ceiling_pressure(const BuhlmannTissues& tissues, double gf, double surface_bar) const {
  const double floor_bar = model_surface_pressure(surface_bar);
  const double g = sanitize_gradient_factor(gf);
  // Two compartments at a time, each lane with the operations of mixed_coefficients and of the
  // tolerated pressure in their order, so each lane's result is that compartment's own double.
  const CoefficientPairs& pairs = coefficient_pairs();
  const Pair gv = {g, g};
  const Pair one = {1.0, 1.0};
  const Pair empty_bar = {kEmptyTissueBar, kEmptyTissueBar};
  std::array<double, kCount> tolerated;
  for (std::size_t j = 0; j < kPairCount; ++j) {
    Pair p_n2;
    Pair p_he;
    std::memcpy(&p_n2, &tissues.n2_bar[2 * j], sizeof p_n2);
    std::memcpy(&p_he, &tissues.he_bar[2 * j], sizeof p_he);
    const Pair total = p_n2 + p_he;
    const PairMask is_empty = total < empty_bar;
    const Pair a = select(is_empty, pairs.n2_a[j], (pairs.n2_a[j] * p_n2 + pairs.he_a[j] * p_he) / total);
    const Pair b = select(is_empty, pairs.n2_b[j], (pairs.n2_b[j] * p_n2 + pairs.he_b[j] * p_he) / total);
    const Pair pressure = (p_n2 + p_he - a * gv) / (gv / b + one - gv);
    std::memcpy(&tolerated[2 * j], &pressure, sizeof pressure);
  }
  double ceiling = floor_bar;
  for (const double pressure : tolerated) {
    // A NaN compartment counts as the floor (the comparison is false). The running maximum starts
    // at the positive floor, so no signed zero can tie, and a comparison gives what fmax gives
    // without its library call.
    if (pressure > ceiling) ceiling = pressure;
  }
  return ceiling;
}

std::optional<double> Zhl16c::ceiling_depth(const BuhlmannTissues& tissues, double gf, double surface_bar,
                                            double bar_per_metre) const {
  const double depth = std::fmax((ceiling_pressure(tissues, gf, surface_bar) - surface_bar) / bar_per_metre, 0.0);
  if (depth > kFirstStopThresholdM && std::isfinite(depth)) return depth;
  return std::nullopt;
}

std::vector<CompartmentReport> Zhl16c::tissue_report(const BuhlmannTissues& tissues, double ambient_bar,
                                                     double /*surface_bar*/) const {
  std::vector<CompartmentReport> report(kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    const double p_n2 = tissues.n2_bar[i];
    const double p_he = tissues.he_bar[i];
    const double total = p_n2 + p_he;
    const auto [a, b] = mixed_coefficients(i, p_n2, p_he);
    const double m_value = a + ambient_bar / b;
    CompartmentReport& row = report[i];
    row.compartment = i;
    row.half_time_min = kZhl16cCoefficients[i].n2_half_time_min;
    row.n2_loading = p_n2;
    row.he_loading = p_he;
    row.m_value = m_value;
    row.saturation_percent = m_value > 1e-12 ? total / m_value * 100.0 : 0.0;
    row.gf_percent = m_value - ambient_bar > 0.001 ? (total - ambient_bar) / (m_value - ambient_bar) * 100.0 : 0.0;
  }
  mark_leading_and_controlling(report);
  return report;
}

}  // namespace benthorix::engine::planner::buhlmann
