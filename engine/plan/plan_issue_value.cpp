// PlanIssue's copy, move and destruction, in a file of their own: over 73 kinds they are most of
// the catalogue's build, and here they compile beside its other files.
#include <new>
#include <type_traits>
#include <utility>

#include "engine/plan/plan_issue.hpp"

namespace benthorix::engine::plan {

static_assert(std::is_nothrow_move_constructible_v<PlanIssueVariant> &&
              std::is_nothrow_move_assignable_v<PlanIssueVariant>);
PlanIssue::PlanIssue() = default;
PlanIssue::PlanIssue(const PlanIssue& other) = default;
PlanIssue::PlanIssue(PlanIssue&& other) noexcept = default;
PlanIssue::~PlanIssue() = default;

// The variant's own assignments visit every pair of kinds (73 x 73 instantiations); a move is a
// destruction and a move construction, both noexcept, and a copy goes through a temporary.
PlanIssue& PlanIssue::operator=(PlanIssue&& other) noexcept {
  if (this != &other) {
    this->~PlanIssue();
    ::new (static_cast<void*>(this)) PlanIssue(std::move(other));
  }
  return *this;
}

PlanIssue& PlanIssue::operator=(const PlanIssue& other) {
  if (this != &other) *this = PlanIssue(other);
  return *this;
}

}  // namespace benthorix::engine::plan
