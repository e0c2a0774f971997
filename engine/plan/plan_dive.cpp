#include "engine/plan/plan_dive.hpp"

#include <bit>
#include <cstdint>

#include "engine/plan/output_mark.hpp"
#include "engine/plan/run_plan.hpp"

namespace benthorix::engine::plan {

std::expected<input::PlanInput, std::string> read_plan_dive_input(const nlohmann::json& value) {
  auto plan = input::deserialize_plan_input(value);
  if (!plan) return std::unexpected(std::move(plan.error().message));
  return std::move(*plan);
}

PlanOutcome plan_dive_blocking_task(input::PlanInput plan) { return run_plan(std::move(plan)); }

namespace {

// The mark of the last value seen: rows at one stop repeat their pressures, and the mark costs a hash.
// Values are compared by their bits, so that 0.0 and -0.0 stay apart. It starts at +0.0, which the
// mark passes unchanged.
class LastMark {
 public:
  double operator()(double x) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    if (bits != bits_) {
      bits_ = bits;
      marked_ = apply_output_mark(x);
    }
    return marked_;
  }

 private:
  std::uint64_t bits_ = 0;
  double marked_ = 0.0;
};

}  // namespace

void mark_outcome(PlanOutcome& outcome) {
  LastMark n2;
  LastMark he;
  for (auto& row : outcome.steps) {
    if (!row.gas_detail) continue;
    row.gas_detail->pp_n2_bar = n2(row.gas_detail->pp_n2_bar);
    row.gas_detail->pp_he_bar = he(row.gas_detail->pp_he_bar);
  }
}

std::string plan_answer_text(PlanOutcome outcome) {
  mark_outcome(outcome);
  return plan_outcome_text(outcome);
}

}  // namespace benthorix::engine::plan
