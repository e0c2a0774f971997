/*
 * Turns the tensions of one parameter set into report rows, then marks two of them. tissue_report
 * checks the list lengths, fills one row per compartment and passes the finished rows to
 * mark_thalmann_leading_and_controlling, which needs both percentages in place. The marking reads
 * nothing but the rows.
 */
#include "engine/thalmann/tissue_report.hpp"

#include <cstddef>

namespace benthorix::engine::thalmann {

std::vector<planner::CompartmentReport> tissue_report(std::span<const ThalmannCompartment> rows,
                                                      const ThalmannTissues& tissues, double ambient_bar,
                                                      double reference_bar) {
  require_compartment_count(tissues, rows.size());
  std::vector<planner::CompartmentReport> report(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double total = tissues.n2[i] + tissues.he[i];
    const double m_value = rows[i].m_value_intercept + rows[i].m_value_slope * (ambient_bar - reference_bar);
    planner::CompartmentReport& row = report[i];
    row.compartment = i;
    row.half_time_min = rows[i].n2_half_time_min;
    row.n2_loading = tissues.n2[i];
    row.he_loading = tissues.he[i];
    row.m_value = m_value;
    // An M-value at zero, below it or barely above it reports 0 instead of being divided by.
    row.saturation_percent = m_value > 1e-12 ? total / m_value * 100.0 : 0.0;
    // With total 3.0, M-value 3.61 and ambient 2.0 this is 1.0 / 1.61, about 62 percent. A total
    // below ambient gives a negative figure.
    row.gf_percent = m_value - ambient_bar > 0.001 ? (total - ambient_bar) / (m_value - ambient_bar) * 100.0 : 0.0;
  }
  mark_thalmann_leading_and_controlling(report);
  return report;
}

void mark_thalmann_leading_and_controlling(std::span<planner::CompartmentReport> report) {
  if (report.empty()) return;
  std::size_t leading = 0;
  std::size_t controlling = 0;
  for (std::size_t i = 0; i < report.size(); ++i) {
    report[i].is_leading = false;
    report[i].is_controlling = false;
    if (!(report[leading].saturation_percent > report[i].saturation_percent)) leading = i;
    if (!(report[controlling].gf_percent > report[i].gf_percent)) controlling = i;
  }
  report[leading].is_leading = true;
  report[controlling].is_controlling = true;
}

}  // namespace benthorix::engine::thalmann
