#include "engine/plan/plan_outcome.hpp"

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::plan {
namespace {

// The member list, in key byte order (see core::JsonTreeFields).
template <class Fields>
void plan_outcome_fields(Fields& out, const PlanOutcome& outcome) {
  if (outcome.gf_solver_output) write_gf_solver_output(out.target(), *outcome.gf_solver_output);
  if (outcome.hybrid_output) write_hybrid_output(out.target(), *outcome.hybrid_output);
  if (outcome.level_times) {
    nlohmann::json levels = nlohmann::json::array();
    for (const auto& level : *outcome.level_times) levels.push_back(level_resolution_json(level));
    out.tree("levelTimes", std::move(levels));
  }
  if (outcome.series) out.tree("series", series_summary_json(*outcome.series));
  core::write_runtime_rows(out.target(), "steps", outcome.steps);
  write_plan_summary(out.target(), "summary", outcome.summary);
  write_plan_warnings_field(out.target(), outcome.warnings);
}

// Bytes of answer text per row and per gas, over-estimated so that a plan's answer grows the buffer
// rarely: rows take about 330 bytes, a cylinder's ledger about 1.5 kB per phase.
std::size_t answer_size_estimate(const PlanOutcome& outcome) {
  std::size_t bytes = 4096 + 400 * outcome.steps.size();
  for (const auto& entry : outcome.summary.gas_ledger) bytes += 1024 + 1600 * entry.phases.size();
  if (outcome.gf_solver_output) bytes += 400 * outcome.gf_solver_output->thalmann_steps.size() + 16384;
  return bytes;
}

}  // namespace

void write_plan_warnings_field(nlohmann::json& object, const std::vector<PlanWarning>& warnings) {
  object["warnings"] = write_plan_warnings(warnings);
}

nlohmann::json write_plan_outcome(const PlanOutcome& outcome) {
  nlohmann::json object = nlohmann::json::object();
  core::JsonTreeFields out(object);
  plan_outcome_fields(out, outcome);
  return object;
}

std::string plan_outcome_text(const PlanOutcome& outcome) {
  core::JsonTextWriter writer(answer_size_estimate(outcome));
  core::JsonTextFields out(writer);
  writer.begin_object();
  plan_outcome_fields(out, outcome);
  writer.end_object();
  return writer.take();
}

}  // namespace benthorix::engine::plan
