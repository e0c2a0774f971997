// A test page: the plan report of a reference plan on the application's plan store, planned by the
// engine as the planner page does, driven by the browser suite through `window.benthorixReport`.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";
import { useState } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";

import { usePlanStore } from "../../planner/plan-store";
import { useReplanTrigger } from "../../results/plan-triggers";
import { CCR_80M, TRIMIX_REFERENCE } from "../../results/testdata/plans";
import { PlanReportFromStore } from "../../report/plan-report";

declare global {
  interface Window {
    benthorixReport: {
      open: (name: "trimix" | "ccr") => void;
      show: () => void;
      state: () => { planLoading: boolean; steps: number; bailoutLoading: boolean; bailoutDone: boolean };
    };
  }
}

let setShown: (shown: boolean) => void = () => undefined;

function Page() {
  useReplanTrigger(usePlanStore);
  const [shown, show] = useState(false);
  setShown = show;
  return (
    <main style={{ padding: 16 }}>
      <p>Planner page behind the report</p>
      {shown && (
        <PlanReportFromStore
          open
          onClose={() => show(false)}
          user={{ firstName: "Ana", lastName: "Diaz", email: "ana@example.com" }}
        />
      )}
    </main>
  );
}

window.benthorixReport = {
  open(name) {
    const plan = name === "ccr" ? { ...CCR_80M, meta: { ...CCR_80M.meta, date: "2026-12-19", time: "08:30", location: "Dahab" } } : TRIMIX_REFERENCE;
    usePlanStore.getState().hydrateLocalPlans([plan]);
    usePlanStore.getState().setActivePlan(plan.id);
  },
  show() {
    flushSync(() => setShown(true));
  },
  state() {
    const state = usePlanStore.getState();
    return {
      planLoading: state.planLoading,
      steps: state.plannerSteps.length,
      bailoutLoading: state.bailoutLoading,
      bailoutDone: state.bailoutOutput !== null || state.bailoutError !== null,
    };
  },
};

createRoot(document.getElementById("root")!).render(<Page />);
document.documentElement.dataset.ready = "true";
