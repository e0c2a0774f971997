import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";

import type { PlanResult } from "../planner/engine-types";
import { createPlanStore } from "../planner/plan-store";
import { FinalizeStep } from "../results/finalize-step";
import { replanState } from "../results/plan-triggers";
import { NO_SCHEDULE_TEXT, PLAN_FAILED_TEXT, PLAN_PENDING_TEXT } from "../results/review-model";
import { reviewWarningsStore } from "../results/review-warnings";
import { TRIMIX_REFERENCE } from "../results/testdata/plans";
import { capturedAnswer } from "../test/engine-answers";
import "./finalize-report-actions";

const trimix = capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult;
const deep = capturedAnswer("plan_dive.scenario_oc_400m").data as PlanResult;

function openPlan(result: PlanResult, serverRole?: string) {
  const store = createPlanStore();
  store.getState().hydrateLocalPlans([{ ...TRIMIX_REFERENCE, ...(serverRole ? { serverPlanId: "s-1", serverRole } : {}) }]);
  store.getState().setActivePlan(TRIMIX_REFERENCE.id);
  store.setState({
    runPlan: async () => undefined,
    runBailout: async () => undefined,
    plannerSteps: result.steps,
    planSummary: result.summary,
    planWarnings: result.warnings,
    // No scenario run: the report shows the plan without its scenarios.
    bailoutError: "not run here",
  });
  render(<FinalizeStep store={store} session={null} />);
  return store;
}

const buttons = () => ["View report", "Export PDF"].map((name) => screen.getByRole("button", { name }));

beforeEach(() => {
  localStorage.clear();
  reviewWarningsStore.setState({ warnings: [], planned: [], coverageError: null });
  replanState.setState({ pending: false });
});

describe("View report and Export PDF on the Finalize step", () => {
  for (const role of ["owner", "diver"]) {
    it(`refuse the ${role} with the sign-off's reason while the schedule does not stand`, () => {
      const store = openPlan(deep, role);
      const cases: { name: string; change: () => void; reason: string | null }[] = [
        { name: "a 400 m level", change: () => undefined, reason: NO_SCHEDULE_TEXT },
        { name: "computed", change: () => store.setState({ planSummary: trimix.summary, plannerSteps: trimix.steps }), reason: null },
        { name: "a held re-plan", change: () => store.setState({ planLoading: true }), reason: PLAN_PENDING_TEXT },
        { name: "a failed run", change: () => store.setState({ planLoading: false, planError: "Engine request failed (502)" }), reason: PLAN_FAILED_TEXT },
        { name: "computed again", change: () => store.setState({ planError: null }), reason: null },
        { name: "an edit waiting for its re-plan", change: () => replanState.setState({ pending: true }), reason: PLAN_PENDING_TEXT },
      ];
      for (const c of cases) {
        act(c.change);
        for (const button of buttons()) {
          expect(button.hasAttribute("disabled"), `${c.name}: ${button.textContent}`).toBe(c.reason !== null);
          expect(button.getAttribute("title"), `${c.name}: ${button.textContent}`).toBe(c.reason);
        }
      }
    });
  }

  it("opens the report of the open plan and closes it again", () => {
    openPlan(trimix);
    fireEvent.click(screen.getByRole("button", { name: "View report" }));
    const report = screen.getByRole("dialog", { name: "Dive plan report" });
    expect(report.textContent).toContain("Trimix 60 m");
    expect(report.textContent).toContain("Dive Plan · Draft");
    fireEvent.click(screen.getAllByRole("button", { name: "Close" })[0]);
    expect(screen.queryByRole("dialog", { name: "Dive plan report" })).toBeNull();
  });
});
