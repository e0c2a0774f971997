#include "engine/plan/plan_services.hpp"

#include "engine/plan/level_gas_tables.hpp"

namespace benthorix::engine::plan {

const PlanServices& default_plan_services() {
  static const PlanServices services{.build_gas_tables = build_level_gas_tables};
  return services;
}

}  // namespace benthorix::engine::plan
