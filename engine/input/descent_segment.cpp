#include "engine/input/descent_segment.hpp"

namespace benthorix::engine::input {

std::vector<DescentSegment> default_descent_segments() { return {DescentSegment{std::nullopt, 20.0}}; }

}  // namespace benthorix::engine::input
