#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/quantity.hpp"
#include "engine/core/water.hpp"
#include "engine/input/read_error.hpp"

// The inputs of the consumption commands: a simple profile of segments, one gas supply and how
// the diver breathes, with the envelope that decides whether they are computed as validated
// quantities or as raw numbers.
namespace benthorix::engine::gas {

// One stretch of the dive at a constant depth; start times are taken as given, never summed.
struct DiveSegment {
  double start_time_min = 0.0;
  double depth_m = 0.0;
  double duration_min = 0.0;
  bool operator==(const DiveSegment&) const = default;
};

// The whole gas supply as one volume.
struct Tank {
  double size_l = 0.0;
  double start_pressure_bar = 0.0;
  bool operator==(const Tank&) const = default;
};

struct BreathingConfig {
  double sac_l_per_min = 0.0;
  double surface_pressure_bar = 0.0;  // used only without an altitude
  core::WaterType water_type = core::WaterType::Salt;
  std::optional<double> altitude_m{};
  bool operator==(const BreathingConfig&) const = default;
};

// Object or array form; the water type in the tools' lower-case names only.
input::ReadResult<DiveSegment> read_dive_segment(const nlohmann::json& value);
input::ReadResult<std::vector<DiveSegment>> read_dive_segments(const nlohmann::json& value);
input::ReadResult<Tank> read_tank(const nlohmann::json& value);
input::ReadResult<BreathingConfig> read_breathing_config(const nlohmann::json& value);

struct ValidatedSegment {
  core::RuntimeMinutes start_time;
  core::DepthMeters depth;
  core::SegmentDurationMinutes duration;
  bool operator==(const ValidatedSegment&) const = default;
};

// Every segment as validated quantities, in order, or the first segment's first error.
std::expected<std::vector<ValidatedSegment>, core::QuantityError> validate_dive_segments(
    std::span<const DiveSegment> segments);

// The altitude's pressure when an altitude is given, else the configured surface pressure (bar).
double resolve_surface_pressure(const BreathingConfig& config);

// The validated values of an input inside the envelope.
struct ConsumptionEnvelope {
  std::vector<ValidatedSegment> segments;
  core::CylinderVolumeLitres size;
  core::CylinderPressureBar start_pressure;
  core::SurfaceGasConsumptionLitresPerMinute sac;
  core::SurfacePressureBar surface_pressure;
};

// The validated values, or nothing when any value is outside the envelope (the caller then
// computes over the raw numbers). `reserve_fraction` is absent for the commands without one.
std::optional<ConsumptionEnvelope> check_consumption_envelope(std::span<const DiveSegment> segments, const Tank& tank,
                                                              const BreathingConfig& config, double surface_bar,
                                                              std::optional<double> reserve_fraction);

// Surface-equivalent litres the segments use; segments without duration add nothing.
core::VolumeLitres segment_gas_volume(std::span<const ValidatedSegment> segments,
                                      core::SurfaceGasConsumptionLitresPerMinute sac,
                                      core::SurfacePressureBar surface_pressure, core::WaterType water);

// The same sum over raw segments, with no invariant: the unchecked path's volume, a negative
// depth counting as 0.
double unchecked_gas_volume_l(std::span<const DiveSegment> segments, double sac_l_per_min, double surface_bar,
                              core::WaterType water);

// Gas breathed per minute at `depth_m`, L/min: (bar per metre × depth + Ps) ÷ Ps × SAC, a
// negative depth counting as 0. With `checked` (the validated path) the ambient pressure and the
// rate are invariants.
double breathing_rate_l_per_min(double depth_m, double sac_l_per_min, double surface_bar, core::WaterType water,
                                bool checked);

}  // namespace benthorix::engine::gas
