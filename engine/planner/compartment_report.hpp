#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <span>

namespace benthorix::engine::planner {

// One compartment's figures in a tissue report, taken at the report's ambient pressure.
struct CompartmentReport {
  std::size_t compartment = 0;      // index from 0, in the model's table order
  double half_time_min = 0.0;       // nitrogen half-time
  double n2_loading = 0.0;          // bar
  double he_loading = 0.0;          // bar
  double m_value = 0.0;             // bar
  double saturation_percent = 0.0;  // (n2 + he) / M × 100
  bool is_leading = false;          // highest saturation_percent of the report
  double gf_percent = 0.0;          // (n2 + he − P_amb) / (M − P_amb) × 100
  bool is_controlling = false;      // highest gf_percent of the report
  bool operator==(const CompartmentReport&) const = default;
};

// The members of one row, in key byte order, for a tree or a text sink (see core::JsonTreeFields).
template <class Fields>
void compartment_report_fields(Fields& out, const CompartmentReport& report) {
  out.field("compartment", report.compartment);
  out.field("gfPercent", report.gf_percent);
  out.field("halfTimeMin", report.half_time_min);
  out.field("heLoading", report.he_loading);
  out.field("isControlling", report.is_controlling);
  out.field("isLeading", report.is_leading);
  out.field("mValue", report.m_value);
  out.field("n2Loading", report.n2_loading);
  out.field("saturationPercent", report.saturation_percent);
}

// The JSON object of one row: keys "compartment", "halfTimeMin", "n2Loading", "heLoading",
// "mValue", "saturationPercent", "isLeading", "gfPercent", "isControlling".
nlohmann::json compartment_report_json(const CompartmentReport& report);

// A JSON array of the rows in report order; an empty report gives [].
nlohmann::json compartment_reports_json(std::span<const CompartmentReport> reports);

}  // namespace benthorix::engine::planner
