#pragma once

namespace benthorix::engine::planner {

// The alternation of decompression-gas periods and breaks during stops. Only stop time advances
// it; it carries over from one stop to the next.
class AirBreakClock {
 public:
  AirBreakClock(double deco_interval_min, double break_duration_min)
      : deco_interval_min_(deco_interval_min), break_duration_min_(break_duration_min) {}

  // The next piece of at most remaining_min minutes: first turns to the other phase when the
  // current one is over, then cuts at the end of the phase (each phase at least 1e-9 min long).
  // The caller breathes the piece as a break when on_break() and then calls advance(piece).
  double next_piece(double remaining_min);
  void advance(double piece_min) { elapsed_min_ += piece_min; }
  bool on_break() const { return on_break_; }

 private:
  double phase_length() const;

  double deco_interval_min_;
  double break_duration_min_;
  bool on_break_ = false;
  double elapsed_min_ = 0.0;
};

}  // namespace benthorix::engine::planner
