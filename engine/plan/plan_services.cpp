#include "engine/plan/plan_services.hpp"

#include "engine/plan/level_gas_tables.hpp"
#include "engine/planner/buhlmann/zhl16c.hpp"
#include "engine/planner/plan_with_model.hpp"

namespace benthorix::engine::plan {

const PlanServices& default_plan_services() {
  static const PlanServices services{
      .plan_buhlmann =
          [](input::PlanInput input) {
            return planner::plan_with_model(planner::buhlmann::Zhl16c{}, input).outcome;
          },
      .build_gas_tables = build_level_gas_tables,
  };
  return services;
}

}  // namespace benthorix::engine::plan
