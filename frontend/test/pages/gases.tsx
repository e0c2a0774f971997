// A test page: the Gases section of the reference trimix plan (18/45, EAN50 from 21 m, oxygen from
// 6 m at 60 m) with the real engine behind it. "?supply" gives the cards the plan's computed gas use.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";

import { createRoot } from "react-dom/client";

import { themeStore } from "../../common-ui";
import { GasesPanel } from "../../planner/gases";
import { PlanInputsProvider } from "../../planner/inputs";
import type { PlanResult } from "../../planner/engine-types";
import { defaultPlannerConfig } from "../../planner/plan-model";
import { usePlanStore } from "../../planner/plan-store";
import { OPEN_CIRCUIT } from "../../planner/testdata/plans";
import reference from "../engine-answers/plan_dive.trimix_60m_20min.json";

const query = new URLSearchParams(location.search);
usePlanStore.setState({
  levels: [{ id: 1, depth: 60, bottomTime: 20, label: "" }],
  gasMixes: OPEN_CIRCUIT.gasMixes,
  config: defaultPlannerConfig(),
  plannerActiveSection: "gases",
});

// The engine's gas use of the reference plan, by the position of each gas.
const used = (reference as unknown as { data: PlanResult }).data.summary.gasConsumption;
const consumption = query.has("supply")
  ? Object.fromEntries(
      used.map((row) => [OPEN_CIRCUIT.gasMixes[row.gasIndex].id, { volumeLiters: row.volumeLiters, remainingBar: row.remainingBar ?? 0 }]),
    )
  : undefined;

themeStore();
createRoot(document.getElementById("root")!).render(
  <main style={{ padding: "16px", maxWidth: 1100, margin: "0 auto" }}>
    <PlanInputsProvider value={{ readOnly: false, readOnlyNotice: "", computedMaxDepthM: null, gfSolverOutput: null }}>
      <GasesPanel consumption={consumption} />
    </PlanInputsProvider>
  </main>,
);
void document.fonts.ready.then(() => {
  requestAnimationFrame(() => {
    document.documentElement.dataset.ready = "true";
  });
});
