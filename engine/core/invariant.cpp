/*
 * Turns a failed invariant into a thrown InvariantViolation carrying its message.
 */
#include "engine/core/invariant.hpp"

namespace benthorix::engine::core {

void invariant_failed(const std::string& message) { throw InvariantViolation(message); }

}  // namespace benthorix::engine::core
