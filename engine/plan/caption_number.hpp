#pragma once

#include <string>

namespace benthorix::engine::plan {

// A number inside an English label or caption: a whole number when within 1e-9 of one ("21"),
// otherwise with one decimal place ("6.1"). Non-finite values are written by the shared formatter.
std::string caption_number(double value);

// A depth or pressure rounded up to 0.1: values of 1e-6 or less give 0, others ceil(10 v − 1e-9) / 10.
double round_up_to_tenth(double value);

}  // namespace benthorix::engine::plan
