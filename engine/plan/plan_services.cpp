#include "engine/plan/plan_services.hpp"

namespace benthorix::engine::plan {

const PlanServices& default_plan_services() {
  static const PlanServices services{};
  return services;
}

}  // namespace benthorix::engine::plan
