// A test page: the Review step's body on the application's plan store, re-planned as the planner
// page does, driven by the browser suite through `window.benthorixReview`.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";
import { createRoot } from "react-dom/client";

import type { PlanRecord } from "../../planner/plan-model";
import { CCR_80M, CCR_80M_UNBREATHABLE, TRIMIX_REFERENCE } from "../../results/testdata/plans";
import { usePlanStore } from "../../planner/plan-store";
import { useReplanTrigger } from "../../results/plan-triggers";
import { ReviewBody } from "../../results/review";

declare global {
  interface Window {
    benthorixReview: {
      open: (name: "trimix" | "ccr" | "ccr-unbreathable" | "thalmann" | "frontier" | "gf-solver") => void;
      updateLevel: (id: number, patch: Record<string, unknown>) => void;
      state: () => {
        planLoading: boolean;
        planError: string | null;
        steps: number;
        unresolvable: boolean;
        scenariosReady: boolean;
        selectedBailoutId: string;
      };
    };
  }
}

function Page() {
  useReplanTrigger(usePlanStore);
  return (
    <main style={{ padding: 16, maxWidth: 1400, margin: "0 auto" }}>
      <ReviewBody store={usePlanStore} />
    </main>
  );
}

window.benthorixReview = {
  open(name) {
    const plan: PlanRecord =
      name === "ccr"
        ? CCR_80M
        : name === "ccr-unbreathable"
          ? CCR_80M_UNBREATHABLE
          : name === "trimix"
          ? TRIMIX_REFERENCE
          : { ...TRIMIX_REFERENCE, id: `${name}-reference`, config: { ...TRIMIX_REFERENCE.config, algorithm: name === "frontier" ? "hybrid-frontier" : name === "gf-solver" ? "thalmann-gf-solver" : name } };
    usePlanStore.getState().hydrateLocalPlans([plan]);
    usePlanStore.getState().setActivePlan(plan.id);
  },
  updateLevel(id, patch) {
    usePlanStore.getState().updateLevel(id, patch);
  },
  state() {
    const state = usePlanStore.getState();
    return {
      planLoading: state.planLoading,
      planError: state.planError,
      steps: state.plannerSteps.length,
      unresolvable: state.planSummary?.unresolvable !== undefined,
      scenariosReady: !state.bailoutLoading && (state.bailoutOutput !== null || state.bailoutError !== null),
      selectedBailoutId: state.selectedBailoutId,
    };
  },
};

createRoot(document.getElementById("root")!).render(<Page />);
document.documentElement.dataset.ready = "true";
