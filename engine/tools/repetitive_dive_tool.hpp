#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/input/plan_input.hpp"
#include "engine/input/read_error.hpp"
#include "engine/tools/tool_dive.hpp"

// What a finished dive still costs after a surface interval: the next dive's limit against a fresh
// one, the oxygen clocks, and the most loaded compartment against its surfacing limit.
namespace benthorix::engine::tools {

struct RepetitiveDiveInput {
  PreviousDive previous{};
  double surface_interval_min = 0.0;
  NextDive next{};
  ToolAlgorithm algorithm = ToolAlgorithm::Buhlmann;
  double gf_low = 0.0;   // percent; not looked at for thalmann
  double gf_high = 0.0;  // percent
  std::optional<input::ThalmannVariant> thalmann_variant{};  // none: VVal79
  WaterType water_type = WaterType::Salt;
  std::optional<double> altitude_m{};  // none: 0 m
};

struct RepetitiveLoading {
  double cns_after_dive_percent = 0.0;  // at the end of the previous dive
  double cns_now_percent = 0.0;         // after the interval
  double otu = 0.0;                     // not reduced by the interval
  double leading_loading_percent = 0.0;  // of the surfacing limit, at the end of the interval
};

struct RepetitiveDiveResult {
  RepetitiveLoading loading{};
  std::optional<std::uint32_t> next_ndl_min{};   // none: beyond the cap
  std::optional<std::uint32_t> fresh_ndl_min{};
  std::uint32_t cap_min = plan::kNdlSearchCapMin;
};

// An object or an array of the nine values in declared order (the optional ones may be null).
input::ReadResult<RepetitiveDiveInput> deserialize_repetitive_dive_input(const nlohmann::json& value);

// The oxygen clocks and the leading loading of a series request (the previous dive in
// precedingDives, the next one placed by startOffsetMin), from the planner's replay of the
// request's model. Surfacing limit: P + gfHigh × (M − P) for ZHL-16C, M for Thalmann.
std::expected<RepetitiveLoading, std::string> repetitive_loading(const input::PlanInput& series);

// The checks in order (previous dive and interval, next dive, model settings), the previous dive
// planned, both limit searches, then the loading. The first failing message ends it.
std::expected<RepetitiveDiveResult, std::string> repetitive_dive_task(const RepetitiveDiveInput& in);

// Limits as JSON integers or null; no warnings key.
nlohmann::ordered_json repetitive_dive_result_json(const RepetitiveDiveResult& result);

}  // namespace benthorix::engine::tools
