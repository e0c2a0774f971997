#pragma once

#include <cstddef>
#include <span>

namespace benthorix::engine::thalmann {

// The tension-count check of require_compartment_count on tension lists held elsewhere (a fixed
// block, a span of one): throws InvariantViolation unless both spans hold exactly
// `compartment_count` entries.
void require_compartment_count(std::span<const double> n2, std::span<const double> he,
                               std::size_t compartment_count);

}  // namespace benthorix::engine::thalmann
