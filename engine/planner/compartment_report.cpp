#include "engine/planner/compartment_report.hpp"

namespace benthorix::engine::planner {

nlohmann::json compartment_report_json(const CompartmentReport& report) {
  nlohmann::json object = nlohmann::json::object();
  object["compartment"] = report.compartment;
  object["halfTimeMin"] = report.half_time_min;
  object["n2Loading"] = report.n2_loading;
  object["heLoading"] = report.he_loading;
  object["mValue"] = report.m_value;
  object["saturationPercent"] = report.saturation_percent;
  object["isLeading"] = report.is_leading;
  object["gfPercent"] = report.gf_percent;
  object["isControlling"] = report.is_controlling;
  return object;
}

nlohmann::json compartment_reports_json(std::span<const CompartmentReport> reports) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& report : reports) array.push_back(compartment_report_json(report));
  return array;
}

}  // namespace benthorix::engine::planner
