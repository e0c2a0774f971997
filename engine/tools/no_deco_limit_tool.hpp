#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/read_error.hpp"
#include "engine/tools/tool_dive.hpp"
#include "engine/tools/tool_types.hpp"

// How long one may stay at one depth on one gas and still ascend without a stop, found with the
// planner's own trial dives, fresh and after a previous dive.
namespace benthorix::engine::tools {

struct NoDecoLimitInput {
  double depth_m = 0.0;
  GasMix gas{};
  ToolAlgorithm algorithm = ToolAlgorithm::Buhlmann;
  double gf_low = 0.0;   // percent; not looked at for thalmann
  double gf_high = 0.0;  // percent
  std::optional<input::ThalmannVariant> thalmann_variant{};  // none: VVal79
  WaterType water_type = WaterType::Salt;
  std::optional<double> altitude_m{};  // none: 0 m
  std::optional<PreviousWithInterval> previous{};
};

struct NoDecoLimitResult {
  std::optional<std::uint32_t> ndl_min{};        // none: no stop even beyond the cap
  std::uint32_t cap_min = plan::kNdlSearchCapMin;
  std::optional<std::uint32_t> fresh_ndl_min{};  // the same dive as the first of the day
  std::optional<std::uint32_t> limiting_compartment{};  // from 1, of the search that gave ndl_min
  double ppo2_bar = 0.0;
  std::vector<ToolWarning> warnings{};  // the mix evaluation's at the depth
};

// An object or an array of the nine values in declared order (the optional ones may be null).
input::ReadResult<NoDecoLimitInput> deserialize_no_deco_limit_input(const nlohmann::json& value);

// The checks in order (dive, previous dive, model settings), the fresh search, the series search
// after a previous dive, then the mix evaluation at 1.4 bar. Fails with the first check's message
// or when the previous dive cannot be planned; nothing is planned after a failed check.
std::expected<NoDecoLimitResult, std::string> no_deco_limit_task(const NoDecoLimitInput& in);

// Limits and the compartment as JSON integers or null.
nlohmann::ordered_json no_deco_limit_result_json(const NoDecoLimitResult& result);

}  // namespace benthorix::engine::tools
