/*
 * Advances the nitrogen and helium tensions of the compartments through time at constant or
 * linearly changing inspired pressure. Both gases go through one routine that is exponential
 * except while a tension above the crossover falls towards an inspired pressure below it, where it
 * is linear. The public step functions check list lengths once and then run unchecked loops.
 * Segments are split into short constant-pressure steps, and decay factors can be computed
 * beforehand to save exponentials.
 */
#include "engine/thalmann/kernel.hpp"

#include <cmath>
#include <limits>

#include "engine/core/invariant.hpp"
#include "engine/thalmann/tension_spans.hpp"

namespace benthorix::engine::thalmann {
namespace {

// Clamps into [low, high]; bounds that are out of order or NaN are a broken invariant, and a NaN
// value stays NaN.
double clamp_checked(double value, double low, double high) {
  // Also fires for a negative or NaN step time, since the call below uses t_min as the upper
  // bound.
  BENTHORIX_INVARIANT(low <= high, "min > max, or either was NaN");
  if (value < low) value = low;
  if (value > high) value = high;
  return value;
}

// The kernel of one gas: `decay(off)` gives e^(−r·t) for r = k_off (off) or k.
template <class Decay>
double advance(double tension_bar, double inspired_bar, double crossover_bar, double t_min, const GasRates& rates,
               Decay&& decay) {
  const double p = tension_bar;
  const double pi = inspired_bar;
  const double x = crossover_bar;
  // Linear washout needs the inspired pressure below the crossover and the tension above it.
  // Otherwise the gap to the inspired pressure decays exponentially, at k_off when the tension is
  // falling and at k when it is rising.
  if (pi >= x || x >= p) return decay(p > pi) * (p - pi) + pi;
  // This is the slope the exponential has at the crossover, so the rate does not jump where the
  // two phases meet.
  const double slope = -rates.k_off * (x - pi);
  const double linear = t_min * slope + p;
  // With p = 3, pi = 1, x = 2 and k_off = 0.1, five minutes give 3 - 0.5 = 2.5, still above the
  // crossover, so the whole step is linear.
  if (linear > x) return linear;
  // Over 20 minutes the same values cross at (2 - 3) / -0.1 = 10 minutes. The threshold avoids
  // dividing by a vanishing slope.
  const double crossing = std::fabs(slope) > 1e-15 ? (x - p) / slope : t_min;
  // Rounding can push the crossing slightly outside the step; clamping keeps the remaining time
  // from turning negative.
  const double tc = clamp_checked(crossing, 0.0, t_min);
  // The remaining time starts from the crossover: 10 minutes leave e^-1 × 1 + 1, about 1.368 bar.
  // A precomputed decay cannot serve here because it covers the full t_min.
  return std::exp(-rates.k_off * (t_min - tc)) * (x - pi) + pi;
}

// The kernel proper, on spans whose lengths were checked.
void step_checked(std::span<const CompartmentRates> rates, std::span<double> n2, std::span<double> he, double t_min,
                  double p_n2_bar, double p_he_bar, double crossover_bar) {
  // Each gas is compared with the crossover by its own tension, so in one compartment nitrogen may
  // fall linearly while helium decays exponentially.
  for (std::size_t i = 0; i < rates.size(); ++i) {
    n2[i] = advance_tension(n2[i], p_n2_bar, crossover_bar, t_min, rates[i].n2);
    he[i] = advance_tension(he[i], p_he_bar, crossover_bar, t_min, rates[i].he);
  }
}

void step_checked(std::span<const CompartmentRates> rates, std::span<const CompartmentDecay> decays,
                  std::span<double> n2, std::span<double> he, double t_min, double p_n2_bar, double p_he_bar,
                  double crossover_bar) {
  for (std::size_t i = 0; i < rates.size(); ++i) {
    n2[i] = advance_tension(n2[i], p_n2_bar, crossover_bar, t_min, rates[i].n2, decays[i].n2);
    he[i] = advance_tension(he[i], p_he_bar, crossover_bar, t_min, rates[i].he, decays[i].he);
  }
}

void require_decay_count(std::span<const CompartmentDecay> decays, std::size_t compartment_count) {
  BENTHORIX_INVARIANT(decays.size() == compartment_count, "one step decay per compartment of the set");
}

}  // namespace

double advance_tension(double tension_bar, double inspired_bar, double crossover_bar, double t_min,
                       const GasRates& rates) {
  // Just one exponential is evaluated, and none when the step is linear. At equal pressures the
  // choice of rate does not matter because the gap is zero.
  return advance(tension_bar, inspired_bar, crossover_bar, t_min, rates,
                 [&](bool off) { return std::exp(-(off ? rates.k_off : rates.k) * t_min); });
}

// The decay must come from these same rates and this t_min. The rates are still needed for the
// linear phase and for the part of a step after a crossing.
double advance_tension(double tension_bar, double inspired_bar, double crossover_bar, double t_min,
                       const GasRates& rates, const GasDecay& decay) {
  return advance(tension_bar, inspired_bar, crossover_bar, t_min, rates,
                 [&](bool off) { return off ? decay.off : decay.on; });
}

GasDecay gas_decay(const GasRates& rates, double t_min) {
  return {std::exp(-rates.k * t_min), std::exp(-rates.k_off * t_min)};
}

void step_decays(std::span<const CompartmentRates> rates, double t_min, std::span<CompartmentDecay> decays) {
  // The caller supplies the storage, already sized to one entry per compartment; nothing is
  // resized here.
  require_decay_count(decays, rates.size());
  for (std::size_t i = 0; i < rates.size(); ++i) decays[i] = {gas_decay(rates[i].n2, t_min), gas_decay(rates[i].he, t_min)};
}

void step(std::span<const CompartmentRates> rates, std::span<const CompartmentDecay> decays, std::span<double> n2,
          std::span<double> he, double t_min, double p_n2_bar, double p_he_bar, double crossover_bar) {
  require_compartment_count(n2, he, rates.size());
  // Only the count can be checked; factors computed for another step length would pass and give
  // wrong tensions.
  require_decay_count(decays, rates.size());
  step_checked(rates, decays, n2, he, t_min, p_n2_bar, p_he_bar, crossover_bar);
}

void step(std::span<const CompartmentRates> rates, ThalmannTissues& tissues, double t_min, double p_n2_bar,
          double p_he_bar, double crossover_bar) {
  step(rates, std::span<double>(tissues.n2), std::span<double>(tissues.he), t_min, p_n2_bar, p_he_bar,
       crossover_bar);
}

void step(std::span<const CompartmentRates> rates, std::span<double> n2, std::span<double> he, double t_min,
          double p_n2_bar, double p_he_bar, double crossover_bar) {
  require_compartment_count(n2, he, rates.size());
  step_checked(rates, n2, he, t_min, p_n2_bar, p_he_bar, crossover_bar);
}

std::size_t sub_step_count(double duration_min) {
  // Aims at one sub-step per 0.1 minute: 1.2 minutes give 12 steps of 0.1, while 5 minutes would
  // give 50 and are held to 30.
  const double rounded = std::round(10.0 * duration_min);
  std::size_t n = 0;
  // Converting a double too large for size_t is undefined, so such values are replaced before the
  // cast. A NaN fails both comparisons and leaves n at 0.
  if (rounded >= static_cast<double>(std::numeric_limits<std::size_t>::max())) {
    n = std::numeric_limits<std::size_t>::max();
  } else if (rounded > 0.0) {
    n = static_cast<std::size_t>(rounded);
  }
  // Short, zero, negative and NaN durations thus get two steps, which also keeps the callers from
  // dividing by zero.
  if (n < 2) return 2;
  if (n > 30) return 30;
  return n;
}

void integrate_segment(std::span<const CompartmentRates> rates, ThalmannTissues& tissues, double p_n2_start_bar,
                       double p_he_start_bar, double p_n2_end_bar, double p_he_end_bar, double crossover_start_bar,
                       double crossover_end_bar, double duration_min) {
  integrate_segment(rates, std::span<double>(tissues.n2), std::span<double>(tissues.he), p_n2_start_bar,
                    p_he_start_bar, p_n2_end_bar, p_he_end_bar, crossover_start_bar, crossover_end_bar, duration_min);
}

void integrate_segment(std::span<const CompartmentRates> rates, std::span<double> n2, std::span<double> he,
                       double p_n2_start_bar, double p_he_start_bar, double p_n2_end_bar, double p_he_end_bar,
                       double crossover_start_bar, double crossover_end_bar, double duration_min) {
  require_compartment_count(n2, he, rates.size());
  const std::size_t n = sub_step_count(duration_min);
  const double dt = duration_min / static_cast<double>(n);
  for (std::size_t j = 0; j < n; ++j) {
    // One fraction places both inspired pressures and the crossover at the same point of the
    // segment; they are then held constant for the sub-step.
    const double f = sub_step_fraction(j, n);
    const double p_n2 = (p_n2_end_bar - p_n2_start_bar) * f + p_n2_start_bar;
    const double p_he = (p_he_end_bar - p_he_start_bar) * f + p_he_start_bar;
    const double crossover = (crossover_end_bar - crossover_start_bar) * f + crossover_start_bar;
    // Sub-steps must run in order, since each starts from the tensions the previous one left in
    // the spans.
    step_checked(rates, n2, he, dt, p_n2, p_he, crossover);
  }
}

void integrate_segment(std::span<const CompartmentRates> rates, std::span<const CompartmentDecay> sub_step_decays,
                       std::span<double> n2, std::span<double> he, double p_n2_start_bar, double p_he_start_bar,
                       double p_n2_end_bar, double p_he_end_bar, double crossover_start_bar, double crossover_end_bar,
                       double duration_min) {
  require_compartment_count(n2, he, rates.size());
  // The factors must be built for duration_min divided by sub_step_count(duration_min), not for
  // the whole segment. For 1.2 minutes that means step_decays with 0.1 minute.
  require_decay_count(sub_step_decays, rates.size());
  const std::size_t n = sub_step_count(duration_min);
  const double dt = duration_min / static_cast<double>(n);
  for (std::size_t j = 0; j < n; ++j) {
    const double f = sub_step_fraction(j, n);
    const double p_n2 = (p_n2_end_bar - p_n2_start_bar) * f + p_n2_start_bar;
    const double p_he = (p_he_end_bar - p_he_start_bar) * f + p_he_start_bar;
    const double crossover = (crossover_end_bar - crossover_start_bar) * f + crossover_start_bar;
    step_checked(rates, sub_step_decays, n2, he, dt, p_n2, p_he, crossover);
  }
}

void integrate_segment(ThalmannState& state, double p_n2_start_bar, double p_he_start_bar, double p_n2_end_bar,
                       double p_he_end_bar, double crossover_start_bar, double crossover_end_bar,
                       double duration_min) {
  // The variant stored in the state selects the rates, so the tissues must hold as many
  // compartments as that set.
  integrate_segment(rates_for(state.variant), state.tissues, p_n2_start_bar, p_he_start_bar, p_n2_end_bar,
                    p_he_end_bar, crossover_start_bar, crossover_end_bar, duration_min);
}

}  // namespace benthorix::engine::thalmann
