#pragma once

namespace benthorix::engine::planner {

// A gradient factor (a fraction: 0.3 is 30 %) made safe to use: not finite gives 1.0; a value
// <= 0 becomes the smallest positive normal double and a value > 2 becomes 2.
double sanitize_gradient_factor(double gf);

// The gradient factor at depth_m on a line from gf_low at the first stop to gf_high at the
// surface; gf_high throughout when there is no first stop (first_stop_m <= 0). Sanitised.
double gradient_factor_at_depth(double depth_m, double first_stop_m, double gf_low, double gf_high);

}  // namespace benthorix::engine::planner
