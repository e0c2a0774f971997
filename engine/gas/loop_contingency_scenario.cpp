/*
 * Gives contingency kinds and loop continuations their fixed text names.
 */
#include "engine/gas/loop_contingency_scenario.hpp"

namespace benthorix::engine::gas {

std::string_view contingency_kind_name(ContingencyKind kind) {
  return kind == ContingencyKind::SemiClosed ? "semiClosed" : "manualLoop";
}

std::string_view loop_continuation_name(LoopContinuation continuation) {
  switch (continuation) {
    case LoopContinuation::AbortAscend:
      return "abortAscend";
    case LoopContinuation::CompleteProfile:
      return "completeProfile";
    case LoopContinuation::ExitThenAscend:
      return "exitThenAscend";
  }
  // The switch has no default, so a value matching none of its cases ends here and is named like
  // an abort.
  return "abortAscend";
}

}  // namespace benthorix::engine::gas
