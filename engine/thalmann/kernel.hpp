#pragma once

#include <cstddef>
#include <span>

#include "engine/thalmann/rates.hpp"
#include "engine/thalmann/tissues.hpp"

namespace benthorix::engine::thalmann {

// One gas of one compartment over t minutes at inspired pressure `inspired_bar` and crossover
// `crossover_bar`: exponential toward the inspired pressure, except that a tension above the
// crossover with the inspired pressure below it washes out linearly down to the crossover and
// exponentially from there. Returns the new tension in bar.
double advance_tension(double tension_bar, double inspired_bar, double crossover_bar, double t_min,
                       const GasRates& rates);

// e^(−k·t) and e^(−k_off·t) of one gas over a step of t minutes: what the exponential branch of
// the kernel multiplies by, computed once when many tensions take the same step.
struct GasDecay {
  double on = 1.0;
  double off = 1.0;
};
struct CompartmentDecay {
  GasDecay n2{};
  GasDecay he{};
};

// The decays of one gas, and of every compartment of `rates`, over t_min; one entry of `decays` per
// compartment (else an invariant failure).
GasDecay gas_decay(const GasRates& rates, double t_min);
void step_decays(std::span<const CompartmentRates> rates, double t_min, std::span<CompartmentDecay> decays);

// advance_tension with the decays of t_min given: bit for bit the same tension.
double advance_tension(double tension_bar, double inspired_bar, double crossover_bar, double t_min,
                       const GasRates& rates, const GasDecay& decay);

// Advances every compartment's N2 then He tension over t_min at constant inspired pressures and
// crossover pressure. Throws InvariantViolation when the tension lists do not match `rates`.
void step(std::span<const CompartmentRates> rates, ThalmannTissues& tissues, double t_min, double p_n2_bar,
          double p_he_bar, double crossover_bar);
// `step` on tensions held as two spans (N2, He), one entry per compartment of `rates`; the form
// above forwards here. Throws InvariantViolation when a span has another length.
void step(std::span<const CompartmentRates> rates, std::span<double> n2, std::span<double> he, double t_min,
          double p_n2_bar, double p_he_bar, double crossover_bar);

// `step` with the decays of t_min given, one per compartment.
void step(std::span<const CompartmentRates> rates, std::span<const CompartmentDecay> decays, std::span<double> n2,
          std::span<double> he, double t_min, double p_n2_bar, double p_he_bar, double crossover_bar);

// Sub-steps of a linear segment: 10 × minutes rounded half away from zero (negative or NaN as 0),
// held within [2, 30].
std::size_t sub_step_count(double duration_min);

// Segment fraction at the mid-point of sub-step j of n.
constexpr double sub_step_fraction(std::size_t j, std::size_t n) {
  const double count = static_cast<double>(n);
  return (static_cast<double>(j) / count + static_cast<double>(j + 1) / count) * 0.5;
}

// Advances the tissues over a segment along which the inspired pressures and the crossover
// change linearly, by `step` at the mid-point values of each of sub_step_count(duration) pieces.
void integrate_segment(std::span<const CompartmentRates> rates, ThalmannTissues& tissues, double p_n2_start_bar,
                       double p_he_start_bar, double p_n2_end_bar, double p_he_end_bar, double crossover_start_bar,
                       double crossover_end_bar, double duration_min);
// `integrate_segment` on tensions held as two spans; the forms on tissues and states forward here.
void integrate_segment(std::span<const CompartmentRates> rates, std::span<double> n2, std::span<double> he,
                       double p_n2_start_bar, double p_he_start_bar, double p_n2_end_bar, double p_he_end_bar,
                       double crossover_start_bar, double crossover_end_bar, double duration_min);

// `integrate_segment` with the decays of its sub-step (duration / sub_step_count(duration)) given.
void integrate_segment(std::span<const CompartmentRates> rates, std::span<const CompartmentDecay> sub_step_decays,
                       std::span<double> n2, std::span<double> he, double p_n2_start_bar, double p_he_start_bar,
                       double p_n2_end_bar, double p_he_end_bar, double crossover_start_bar, double crossover_end_bar,
                       double duration_min);

// integrate_segment with the rates of the state's own set.
void integrate_segment(ThalmannState& state, double p_n2_start_bar, double p_he_start_bar, double p_n2_end_bar,
                       double p_he_end_bar, double crossover_start_bar, double crossover_end_bar,
                       double duration_min);

}  // namespace benthorix::engine::thalmann
