#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/water.hpp"
#include "engine/input/read_error.hpp"

// The fixed options of a plan configuration. Each enumerator's JSON name is its C++ name; the
// name tables list them in declared order, the order an unknown-name error lists them in.
namespace benthorix::engine::input {

enum class DecoAlgorithm : std::uint8_t {
  Buhlmann = 0,
  VpmB = 1,
  Thalmann = 2,
  HybridMaxCeiling = 3,
  HybridFrontier = 4,
  ThalmannGfSolver = 5,
};
inline constexpr std::array<std::string_view, 6> kDecoAlgorithmNames{
    "Buhlmann", "VpmB", "Thalmann", "HybridMaxCeiling", "HybridFrontier", "ThalmannGfSolver"};

// Parameter set of the Thalmann model; its number indexes the parameter-set table.
enum class ThalmannVariant : std::uint8_t {
  VVal79 = 0,
  XValHe8023 = 1,
  XValHe9023 = 2,
  XValHe8040 = 3,
  XValHe9040 = 4,
  XValHe8050 = 5,
  XValHe9050 = 6,
};
inline constexpr std::array<std::string_view, 7> kThalmannVariantNames{
    "VVal79", "XValHe8023", "XValHe9023", "XValHe8040", "XValHe9040", "XValHe8050", "XValHe9050"};

// Committed fixes the first stop when the ascent leaves the bottom; Continuous follows the
// ceiling upward at every stop.
enum class FirstStopPolicy : std::uint8_t { Committed = 0, Continuous = 1 };
inline constexpr std::array<std::string_view, 2> kFirstStopPolicyNames{"Committed", "Continuous"};

// The water type is the engine core's; the plan input spells its names capitalised.
using core::WaterType;
inline constexpr std::array<std::string_view, 3> kWaterTypeNames{"Salt", "Fresh", "En13319"};

// Kind of rebreather of a closed-circuit plan (not the loop model `LoopMode`).
enum class CcrLoopKind : std::uint8_t { Closed = 0, SemiClosed = 1, ManualCmf = 2 };
inline constexpr std::array<std::string_view, 3> kCcrLoopKindNames{"Closed", "SemiClosed", "ManualCmf"};

// The diver's work rate for the metabolic oxygen use of a rebreather plan.
enum class Workload : std::uint8_t { Rest = 0, Moderate = 1, Effort = 2, Extreme = 3 };
inline constexpr std::array<std::string_view, 4> kWorkloadNames{"Rest", "Moderate", "Effort", "Extreme"};

constexpr std::string_view to_string(DecoAlgorithm v) { return kDecoAlgorithmNames[static_cast<std::size_t>(v)]; }
constexpr std::string_view to_string(ThalmannVariant v) {
  return kThalmannVariantNames[static_cast<std::size_t>(v)];
}
constexpr std::string_view to_string(FirstStopPolicy v) {
  return kFirstStopPolicyNames[static_cast<std::size_t>(v)];
}
// Not to_string: WaterType is the core's, and its other spelling ("salt") belongs to the tools.
constexpr std::string_view water_type_name(WaterType v) { return kWaterTypeNames[static_cast<std::size_t>(v)]; }
constexpr std::string_view to_string(CcrLoopKind v) { return kCcrLoopKindNames[static_cast<std::size_t>(v)]; }
constexpr std::string_view to_string(Workload v) { return kWorkloadNames[static_cast<std::size_t>(v)]; }

// Readers of the enumeration values under the plan input's enumeration rule (enum_reader.hpp):
// a name as a string or as the single key of an object holding null.
ReadResult<DecoAlgorithm> deserialize_deco_algorithm(const nlohmann::json& value);
ReadResult<ThalmannVariant> deserialize_thalmann_variant(const nlohmann::json& value);
ReadResult<FirstStopPolicy> deserialize_first_stop_policy(const nlohmann::json& value);
ReadResult<WaterType> deserialize_water_type(const nlohmann::json& value);
ReadResult<CcrLoopKind> deserialize_ccr_loop_kind(const nlohmann::json& value);
ReadResult<Workload> deserialize_workload(const nlohmann::json& value);

// The parameter set named exactly `name`, else the unknown-variant error listing the seven names;
// shared with the diving tools' inputs.
ReadResult<ThalmannVariant> thalmann_variant_from_name(std::string_view name);

}  // namespace benthorix::engine::input
