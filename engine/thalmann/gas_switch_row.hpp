#pragma once

#include <vector>

#include "engine/core/runtime_row.hpp"
#include "engine/gas/resolved_gas.hpp"
#include "engine/input/loop_mode.hpp"
#include "engine/thalmann/model.hpp"
#include "engine/thalmann/tissues.hpp"

namespace benthorix::engine::thalmann {

// Appends one GasSwitch row at time_min and depth_m (metres, stored as passed) to `rows`; the
// tensions are read, not advanced. With a gas the row carries its label, ppO2 at the row's ambient
// pressure and "OC"; without one it repeats the last row's label, ppO2 and mode ("CC" and no gas
// on an empty runtime). The ceiling is the last row's. With include_tissues the row carries the
// model's report at the row's ambient pressure against the clamped surface pressure. An ambient
// pressure or ppO2 that is not valid throws InvariantViolation.
void append_segment(std::vector<core::RuntimeRow>& rows, const ThalmannModel& model, const ThalmannTissues& tissues,
                    const input::LoopMode& loop_mode, bool include_tissues, double surface_bar,
                    double bar_per_metre, double cns_percent, double otu, double time_min, double depth_m,
                    const gas::ResolvedGas* gas);

}  // namespace benthorix::engine::thalmann
