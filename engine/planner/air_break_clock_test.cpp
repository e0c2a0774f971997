/*
 * Drives the clock as a scheduler would, asking for a piece and then advancing by it, and checks
 * the resulting pattern of periods and breaks.
 */
#include "engine/planner/air_break_clock.hpp"

#include <gtest/gtest.h>

#include <string>

namespace benthorix::engine::planner {
namespace {

// Cuts `stops` of the given lengths into pieces and writes 'd' or 'b' per piece minute.
std::string breathe(AirBreakClock& clock, std::initializer_list<double> stops) {
  std::string pattern;
  for (const double stop : stops) {
    double remaining = stop;
    while (remaining > 1e-9) {
      const double piece = clock.next_piece(remaining);
      clock.advance(piece);
      remaining -= piece;
      // Reading on_break() after advance() still describes this piece, because the phase turns in
      // next_piece alone. Adding 0.5 rounds the length to whole minutes.
      pattern += std::string(static_cast<std::size_t>(piece + 0.5), clock.on_break() ? 'b' : 'd');
      pattern += '|';
    }
  }
  return pattern;
}

// The 28 one-minute stops split into 20, 5 and 3. A clock that restarted at each stop would never
// reach a break.
TEST(AirBreakClock, AlternatesPeriodsAcrossStopsCountingOnlyStopTime) {
  AirBreakClock clock(20.0, 5.0);
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += "d|";
  for (int i = 0; i < 5; ++i) expected += "b|";
  for (int i = 0; i < 3; ++i) expected += "d|";
  std::initializer_list<double> minutes = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                           1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(breathe(clock, minutes), expected);
}

// The 16-minute stop begins with 12 minutes already counted, so it splits into 8, 5 and 3.
TEST(AirBreakClock, CutsAStopAtThePhaseEnds) {
  AirBreakClock clock(20.0, 5.0);
  EXPECT_EQ(breathe(clock, {12.0, 16.0}), std::string(12, 'd') + "|" + std::string(8, 'd') + "|" +
                                              std::string(5, 'b') + "|" + std::string(3, 'd') + "|");
}

// Pieces shrink to the 1e-9 floor here, so 1e-6 minutes take about a thousand of them. The cap on
// the loop turns a stuck clock into a failure instead of a hang.
TEST(AirBreakClock, APhaseOfZeroLengthStillAdvances) {
  AirBreakClock clock(0.0, 0.0);
  double remaining = 1e-6;
  int pieces = 0;
  while (remaining > 1e-9 && pieces < 10000) {
    const double piece = clock.next_piece(remaining);
    EXPECT_GT(piece, 0.0);
    clock.advance(piece);
    remaining -= piece;
    ++pieces;
  }
  EXPECT_LT(pieces, 10000);
}

}  // namespace
}  // namespace benthorix::engine::planner
