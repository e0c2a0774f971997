#pragma once

#include <string>

namespace benthorix::engine::plan {

// A number in fixed-point notation with exactly `decimals` digits after the point, rounded by
// fmt from the exact binary value ("1.73" for 1.734 with 2). A value that is not finite is
// written as the shared number formatter writes it ("NaN", "inf", "-inf").
std::string fixed_number(double value, int decimals);

}  // namespace benthorix::engine::plan
