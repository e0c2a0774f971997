#pragma once

#include <span>
#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/plan/gf_solver_output.hpp"

namespace benthorix::engine::hybrid {

// A ceiling this shallow or shallower (m) does not make a trace sample count in the score.
inline constexpr double kTraceCeilingThresholdM = 0.1;

// One sample per Bühlmann row, in order: its time, depth and ceiling against the reference's
// ceiling at the same time, interpolated linearly in time between the reference rows around it
// (the nearest row's beyond either end, 0 without reference rows). Both lists in time order.
std::vector<plan::CeilingTraceSample> ceiling_trace(std::span<const core::RuntimeRow> buhlmann_rows,
                                                    std::span<const core::RuntimeRow> reference_rows);

// Root mean square of the divergences, metres, over the samples where either ceiling is deeper
// than 0.1 m (over all samples when none is); 0 for no samples.
double rms_ceiling_divergence(std::span<const plan::CeilingTraceSample> samples);

}  // namespace benthorix::engine::hybrid
