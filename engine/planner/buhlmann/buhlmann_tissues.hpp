#pragma once

#include <array>

#include "engine/planner/buhlmann/zhl16c_coefficients.hpp"

namespace benthorix::engine::planner::buhlmann {

// Inert-gas tensions (bar) of the 16 ZHL-16C compartments in table order: 16 N2 then 16 He,
// one fixed block of 32 doubles updated in place.
struct BuhlmannTissues {
  std::array<double, kZhl16cCompartmentCount> n2_bar{};
  std::array<double, kZhl16cCompartmentCount> he_bar{};
  bool operator==(const BuhlmannTissues&) const = default;
};

}  // namespace benthorix::engine::planner::buhlmann
