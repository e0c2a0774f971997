/*
 * Names the reasons for a missing schedule and writes a reason as JSON, with the kind as its text
 * name and an absent depth as an optional number field.
 */
#include "engine/plan/unresolvable_reason.hpp"

#include "engine/core/invariant.hpp"
#include "engine/plan/json_fields.hpp"

namespace benthorix::engine::plan {

// The names are part of the output. They are string literals, so the returned view stays valid.
std::string_view unresolvable_kind_name(UnresolvableKind kind) {
  switch (kind) {
    case UnresolvableKind::NoBreathableGas: return "NoBreathableGas";
    case UnresolvableKind::DecoNeverClears: return "DecoNeverClears";
    case UnresolvableKind::NoDecoModeUnsupported: return "NoDecoModeUnsupported";
    case UnresolvableKind::InvalidRequest: return "InvalidRequest";
  }
  // Reached when the value is none of the enumerators, as a cast integer can be. Leaving out a
  // default lets the compiler warn about an enumerator without a name.
  core::invariant_failed("an UnresolvableKind holds one of its four values");
}

nlohmann::json unresolvable_reason_json(const UnresolvableReason& reason) {
  nlohmann::json object = nlohmann::json::object();
  object["reason"] = unresolvable_kind_name(reason.reason);
  object["detail"] = reason.detail;
  write_optional_number_field(object, "depthM", reason.depth_m);
  return object;
}

void write_unresolvable(nlohmann::json& object, const UnresolvableReason& reason) {
  object["unresolvable"] = unresolvable_reason_json(reason);
}

}  // namespace benthorix::engine::plan
