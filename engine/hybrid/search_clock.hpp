#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace benthorix::engine::hybrid {

// The monotonic time that a frontier search's budget reads. Every λ run reads it from its own
// thread, so a clock must be safe to call concurrently.
using SearchClock = std::function<std::chrono::steady_clock::time_point()>;

// The steady clock: the production clock of the search.
SearchClock steady_search_clock();

// Whole milliseconds from `start` to `now`, truncated; 0 when now is not after start.
std::uint64_t elapsed_whole_ms(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now);

}  // namespace benthorix::engine::hybrid
