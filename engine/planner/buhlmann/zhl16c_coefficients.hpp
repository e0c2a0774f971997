#pragma once

#include <array>
#include <cstddef>

namespace benthorix::engine::planner::buhlmann {

// One compartment of ZHL-16C: half-times in minutes, a in bar, b dimensionless.
struct Zhl16cCompartment {
  double n2_half_time_min;
  double he_half_time_min;
  double n2_a;
  double n2_b;
  double he_a;
  double he_b;
};

inline constexpr std::size_t kZhl16cCompartmentCount = 16;

// ZHL-16C, compartment 1b variant (the first compartment has the 5-minute N2 half-time).
// The last He half-time is 240.0 min exactly.
inline constexpr std::array<Zhl16cCompartment, kZhl16cCompartmentCount> kZhl16cCoefficients{{
    {5.0, 1.88, 1.1696, 0.5578, 1.6189, 0.477},
    {8.0, 3.02, 1.0, 0.6514, 1.383, 0.5747},
    {12.5, 4.72, 0.8618, 0.7222, 1.1919, 0.6527},
    {18.5, 6.99, 0.7562, 0.7825, 1.0458, 0.7223},
    {27.0, 10.21, 0.62, 0.8126, 0.922, 0.7582},
    {38.3, 14.48, 0.5043, 0.8434, 0.8205, 0.7957},
    {54.3, 20.53, 0.441, 0.8693, 0.7305, 0.8279},
    {77.0, 29.11, 0.4, 0.891, 0.6502, 0.8553},
    {109.0, 41.2, 0.375, 0.9092, 0.595, 0.8757},
    {146.0, 55.19, 0.35, 0.9222, 0.5545, 0.8903},
    {187.0, 70.69, 0.3295, 0.9319, 0.5333, 0.8997},
    {239.0, 90.34, 0.3065, 0.9403, 0.5189, 0.9073},
    {305.0, 115.29, 0.2835, 0.9477, 0.5181, 0.9122},
    {390.0, 147.42, 0.261, 0.9544, 0.5176, 0.9171},
    {498.0, 188.24, 0.248, 0.9602, 0.5172, 0.9217},
    {635.0, 240.0, 0.2327, 0.9653, 0.5119, 0.9267},
}};

inline constexpr double kLn2 = 0.6931471805599453;

// Fractions of air the tissue model assumes (air saturation and surface intervals).
inline constexpr double kAirNitrogenFraction = 0.7902;
inline constexpr double kAirOxygenFraction = 0.2098;

// Below this total inert tension (bar) a compartment uses the N2 coefficients alone.
inline constexpr double kEmptyTissueBar = 1e-12;

// A first-stop ceiling this shallow or shallower (m) counts as no ceiling.
inline constexpr double kFirstStopThresholdM = 0.1;

}  // namespace benthorix::engine::planner::buhlmann
