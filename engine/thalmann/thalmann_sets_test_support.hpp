#pragma once

// Test support: the seven Thalmann parameter sets with their compartment counts.
#include <cstddef>

#include "engine/input/plan_enumerations.hpp"

namespace benthorix::engine::thalmann::test_support {

struct SetCase {
  input::ThalmannVariant variant;
  std::size_t compartments;
};

inline constexpr SetCase kSets[] = {
    {input::ThalmannVariant::VVal79, 9},     {input::ThalmannVariant::XValHe8023, 3},
    {input::ThalmannVariant::XValHe9023, 5}, {input::ThalmannVariant::XValHe8040, 3},
    {input::ThalmannVariant::XValHe9040, 5}, {input::ThalmannVariant::XValHe8050, 3},
    {input::ThalmannVariant::XValHe9050, 5},
};

}  // namespace benthorix::engine::thalmann::test_support
