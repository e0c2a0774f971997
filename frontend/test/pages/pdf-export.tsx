// A test page: the rebreather reference plan in the application's plan store, planned by the engine,
// exported to PDF through the real worker and a browser download, driven through `window.benthorixPdf`.
import { CCR_80M } from "../../results/testdata/plans";
import { usePlanStore } from "../../planner/plan-store";
import { useReplanTrigger } from "../../results/plan-triggers";
import { createRoot } from "react-dom/client";
import { exportPlanPdf, pdfExportStore } from "../../report/pdf-export";
import { pdfExportHost } from "../../report/pdf-snapshot";

declare global {
  interface Window {
    benthorixPdf: {
      open: () => void;
      state: () => { planLoading: boolean; steps: number; bailoutLoading: boolean; hasBailout: boolean };
      exportPdf: () => Promise<{ mark: string | null; error: string | null }>;
    };
  }
}

function Page() {
  useReplanTrigger(usePlanStore);
  return <main>PDF export</main>;
}

window.benthorixPdf = {
  open() {
    usePlanStore.getState().hydrateLocalPlans([{ ...CCR_80M, meta: { ...CCR_80M.meta, name: "Wreck: 80/25 *deep*" } }]);
    usePlanStore.getState().setActivePlan(CCR_80M.id);
  },
  state() {
    const state = usePlanStore.getState();
    return { planLoading: state.planLoading, steps: state.plannerSteps.length, bailoutLoading: state.bailoutLoading, hasBailout: state.bailoutOutput !== null };
  },
  async exportPdf() {
    const host = pdfExportHost(usePlanStore, {
      texts: () => ({ designation: "Dive Plan · Draft", algorithmLabel: "Buhlmann GF 30/80", settingsGroups: [{ title: "Decompression", rows: [{ label: "Gradient factors", value: "30/80" }] }] }),
      blockReason: (state) => (state.planLoading ? "The plan is being computed." : state.planSummary === null ? "No schedule yet." : null),
      user: () => ({ firstName: "Ann", lastName: "Diver", email: "ann@example.org" }),
    });
    await exportPlanPdf(host);
    return pdfExportStore.getState();
  },
};

createRoot(document.getElementById("root")!).render(<Page />);
document.documentElement.dataset.ready = "true";
