#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "engine/thalmann/parameter_set.hpp"

namespace benthorix::engine::thalmann {

inline constexpr double kLn2 = 0.6931471805599453;

// Per-minute rates of one gas: uptake k = ln 2 / half-time, washout k_off = SDR × k.
struct GasRates {
  double k;
  double k_off;
  bool operator==(const GasRates&) const = default;
};

struct CompartmentRates {
  GasRates n2;
  GasRates he;
  bool operator==(const CompartmentRates&) const = default;
};

constexpr GasRates gas_rates(double half_time_min, double sdr) {
  const double k = kLn2 / half_time_min;
  return {k, sdr * k};
}

constexpr CompartmentRates compartment_rates(const ThalmannCompartment& row) {
  return {gas_rates(row.n2_half_time_min, row.n2_sdr), gas_rates(row.he_half_time_min, row.he_sdr)};
}

template <std::size_t N>
constexpr std::array<CompartmentRates, N> rates_of(const std::array<ThalmannCompartment, N>& rows) {
  std::array<CompartmentRates, N> rates{};
  for (std::size_t i = 0; i < N; ++i) rates[i] = compartment_rates(rows[i]);
  return rates;
}

// Built when the program is, so the kernels run on constants.
inline constexpr auto kVVal79Rates = rates_of(kVVal79Compartments);
inline constexpr auto kXValHe8023Rates = rates_of(kXValHe8023Compartments);
inline constexpr auto kXValHe9023Rates = rates_of(kXValHe9023Compartments);
inline constexpr auto kXValHe8040Rates = rates_of(kXValHe8040Compartments);
inline constexpr auto kXValHe9040Rates = rates_of(kXValHe9040Compartments);
inline constexpr auto kXValHe8050Rates = rates_of(kXValHe8050Compartments);
inline constexpr auto kXValHe9050Rates = rates_of(kXValHe9050Compartments);

// The rates of the seven sets in ThalmannVariant order, row for row as kThalmannParameterSets.
inline constexpr std::array<std::span<const CompartmentRates>, 7> kThalmannRates{
    kVVal79Rates, kXValHe8023Rates, kXValHe9023Rates, kXValHe8040Rates,
    kXValHe9040Rates, kXValHe8050Rates, kXValHe9050Rates,
};

// The rates of a variant (VVal-79's for a value outside the seven).
constexpr std::span<const CompartmentRates> rates_for(input::ThalmannVariant variant) {
  return kThalmannRates[variant_index(variant)];
}

}  // namespace benthorix::engine::thalmann
