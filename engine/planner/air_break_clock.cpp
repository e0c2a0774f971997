/*
 * Cuts stop time into pieces that end where a decompression period or a break ends. Each call to
 * next_piece expects the previous piece to have been passed to advance.
 */
#include "engine/planner/air_break_clock.hpp"

#include <cmath>

namespace benthorix::engine::planner {

double AirBreakClock::phase_length() const { return on_break_ ? break_duration_min_ : deco_interval_min_; }

double AirBreakClock::next_piece(double remaining_min) {
  // The 1e-9 margin lets a phase end although summed pieces fall a hair short of its length.
  if (elapsed_min_ + 1e-9 >= std::fmax(phase_length(), 1e-9)) {
    elapsed_min_ = 0.0;
    on_break_ = !on_break_;
  }
  // With 12 of 20 minutes gone and 16 asked for, the piece is 8. The floor keeps a zero-length
  // phase from returning empty pieces forever.
  const double rest = std::fmax(phase_length() - elapsed_min_, 1e-9);
  return std::fmin(remaining_min, rest);
}

}  // namespace benthorix::engine::planner
