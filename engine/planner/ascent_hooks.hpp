#pragma once

namespace benthorix::engine::planner {

// Where models differ in what the scheduler does around them. A model states its own by a
// `static constexpr AscentHooks kAscentHooks`; models without one get these defaults.
struct AscentHooks {
  // On open circuit, air breaks without a break gas are refused (warning and no breaks) rather
  // than kept as a mere cutting of stop rows breathed on the stop gas.
  bool oc_air_breaks_need_break_gas = true;
  // A stop row breathed on the break gas describes the break gas in its gas detail, rather than
  // the stop's breathed gas.
  bool break_rows_detail_break_gas = true;
};

template <class Model>
constexpr AscentHooks ascent_hooks_of() {
  if constexpr (requires { Model::kAscentHooks; }) {
    return Model::kAscentHooks;
  } else {
    return AscentHooks{};
  }
}

}  // namespace benthorix::engine::planner
