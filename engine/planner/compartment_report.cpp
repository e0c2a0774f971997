/*
 * Builds JSON trees from tissue rows: the list function calls the row function, which hands a sink
 * over its object to the shared field template, so the keys are defined in one place.
 */
#include "engine/planner/compartment_report.hpp"

#include "engine/core/json_writer.hpp"

namespace benthorix::engine::planner {

nlohmann::json compartment_report_json(const CompartmentReport& report) {
  nlohmann::json object = nlohmann::json::object();
  core::JsonTreeFields out(object);
  compartment_report_fields(out, report);
  return object;
}

nlohmann::json compartment_reports_json(std::span<const CompartmentReport> reports) {
  nlohmann::json array = nlohmann::json::array();
  for (const auto& report : reports) array.push_back(compartment_report_json(report));
  return array;
}

}  // namespace benthorix::engine::planner
