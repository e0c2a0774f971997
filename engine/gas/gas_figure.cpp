/*
 * Gives each confidence level of a gas figure its lowercase name.
 */
#include "engine/gas/gas_figure.hpp"

namespace benthorix::engine::gas {

std::string_view gas_figure_confidence_name(GasFigureConfidence confidence) {
  switch (confidence) {
    case GasFigureConfidence::Derived:
      return "derived";
    case GasFigureConfidence::Estimated:
      return "estimated";
    case GasFigureConfidence::Bounded:
      return "bounded";
  }
  // Reached only by a value outside the three enumerators.
  return "derived";
}

}  // namespace benthorix::engine::gas
