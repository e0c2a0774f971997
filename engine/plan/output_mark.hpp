#pragma once

namespace benthorix::engine::plan {

// x itself, or x with its low 12 mantissa bits replaced by keyed-hash bits when no floor, ceil or
// rounding to 0..6 decimals can tell the two apart. Pure; NaN, infinities and |x| < 0.001 pass unchanged.
double apply_output_mark(double x);

}  // namespace benthorix::engine::plan
