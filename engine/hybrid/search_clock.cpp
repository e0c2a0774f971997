/*
 * Supplies the search's time source and turns two of its readings into elapsed milliseconds.
 */
#include "engine/hybrid/search_clock.hpp"

namespace benthorix::engine::hybrid {

SearchClock steady_search_clock() {
  return [] { return std::chrono::steady_clock::now(); };
}

std::uint64_t elapsed_whole_ms(std::chrono::steady_clock::time_point start,
                               std::chrono::steady_clock::time_point now) {
  // Without this, a negative difference would wrap to a huge unsigned count.
  if (now <= start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

}  // namespace benthorix::engine::hybrid
