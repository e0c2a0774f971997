#pragma once

#include <stdexcept>
#include <string>

namespace benthorix::engine::core {

// A broken invariant: a condition valid input cannot reach. Only the command and task
// boundaries catch it and answer with its message.
class InvariantViolation : public std::logic_error {
 public:
  explicit InvariantViolation(const std::string& message) : std::logic_error(message) {}
};

[[noreturn]] void invariant_failed(const std::string& message);

}  // namespace benthorix::engine::core

// Checks an invariant; `message` is the sentence that states it.
#define BENTHORIX_INVARIANT(condition, message)                               \
  do {                                                                         \
    if (!(condition)) ::benthorix::engine::core::invariant_failed(message);    \
  } while (false)
