#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace benthorix::engine::plan {

// Why a plan comes back without a schedule.
enum class UnresolvableKind : std::uint8_t { NoBreathableGas, DecoNeverClears, NoDecoModeUnsupported, InvalidRequest };

// "NoBreathableGas", "DecoNeverClears", "NoDecoModeUnsupported", "InvalidRequest".
std::string_view unresolvable_kind_name(UnresolvableKind kind);

// The reason, the diver's message explaining it, and the depth it refers to (null when absent).
struct UnresolvableReason {
  UnresolvableKind reason = UnresolvableKind::InvalidRequest;
  std::string detail{};
  std::optional<double> depth_m{};
  bool operator==(const UnresolvableReason&) const = default;
};

nlohmann::json unresolvable_reason_json(const UnresolvableReason& reason);

// Adds "unresolvable" with the reason's object.
void write_unresolvable(nlohmann::json& object, const UnresolvableReason& reason);

}  // namespace benthorix::engine::plan
