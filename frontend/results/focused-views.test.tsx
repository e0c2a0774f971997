// The review views while a scenario is focused: each shows the scenario's own plan.
import { act, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import type { CcrBailoutResult, PlanResult } from "../planner/engine-types";
import { createPlanStore } from "../planner/plan-store";
import { capturedAnswer } from "../test/engine-answers";
import { toChartStep } from "./chart-step";
import { GasView } from "./gas-view";
import { OverviewView } from "./overview-view";
import { ScheduleView } from "./schedule-view";
import { TissuesView } from "./tissues-view";
import { CCR_80M, TRIMIX_REFERENCE } from "./testdata/plans";

const answer = <T,>(name: string) => capturedAnswer(name).data as T;
const ccrPlan = answer<PlanResult>("plan_dive.ccr_80m_25min");
const ccrRun = answer<CcrBailoutResult>("plan_ccr_bailout.ccr_80m_25min");
const reference = answer<PlanResult>("plan_dive.trimix_60m_20min");
const noSchedule = answer<PlanResult>("plan_dive.scenario_oc_400m");

function focusedStore(plan = CCR_80M, main = ccrPlan, run: CcrBailoutResult = ccrRun) {
  const store = createPlanStore();
  store.getState().hydrateLocalPlans([plan]);
  store.getState().setActivePlan(plan.id);
  store.setState({
    runPlan: vi.fn(async () => undefined),
    runBailout: vi.fn(async () => undefined),
    loadScenarioTissues: vi.fn(async () => undefined),
    plannerSteps: main.steps,
    diveSteps: main.steps.map(toChartStep),
    planSummary: main.summary,
    planWarnings: main.warnings,
    bailoutOutput: run,
    selectedBailoutId: run.scenarios[0]?.id ?? "loop",
  });
  return store;
}

const bailout = ccrRun.scenarios[0];

beforeEach(() => localStorage.setItem("benthorix.scheduleView", "basic"));

describe("views of a focused scenario", () => {
  it("shows the scenario's key figures and schedule, and the loop's when it is left", () => {
    const store = focusedStore();
    render(
      <>
        <OverviewView store={store} />
        <ScheduleView store={store} />
      </>,
    );
    const runtime = () => document.querySelector("[data-figure=runtime]")!.textContent;
    expect(runtime()).toBe(`Runtime${Math.round(bailout.output.summary.totalRuntimeMin)} min`);
    const lastRow = () => Array.from(screen.getByRole("table", { name: "Dive schedule" }).querySelectorAll("tbody tr")).at(-1)!.textContent;
    expect(lastRow()).toContain(String(Math.ceil(bailout.output.steps.at(-1)!.timeMin - 1e-9)));
    act(() => store.setState({ selectedBailoutId: "loop" }));
    expect(runtime()).toBe(`Runtime${Math.round(ccrPlan.summary.totalRuntimeMin)} min`);
    expect(lastRow()).toContain(String(Math.ceil(ccrPlan.steps.at(-1)!.timeMin - 1e-9)));
  });

  it("says so when the scenario has no steps or no schedule", () => {
    const empty = structuredClone(ccrRun);
    empty.scenarios[0].output.steps = [];
    const store = focusedStore(CCR_80M, ccrPlan, empty);
    render(
      <>
        <OverviewView store={store} />
        <ScheduleView store={store} />
      </>,
    );
    expect(screen.getByText("This scenario has no profile steps to draw.")).toBeTruthy();
    expect(screen.getByText(`${bailout.label} has no step-by-step schedule to draw.`)).toBeTruthy();
    const broken = structuredClone(ccrRun);
    broken.scenarios[0].output = { steps: noSchedule.steps, summary: noSchedule.summary, warnings: noSchedule.warnings };
    act(() => store.setState({ bailoutOutput: broken }));
    expect(screen.getAllByText(noSchedule.summary.unresolvable!.detail)).toHaveLength(2);
    expect(screen.getByRole("heading", { name: bailout.label })).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Dive Schedule" })).toBeTruthy();
  });

  it("asks for the scenario's own tissue loading by its label", () => {
    const store = focusedStore();
    store.setState({ scenarioTissuesLoading: true });
    render(<TissuesView store={store} />);
    expect(screen.getByText(`Computing tissue loading for ${bailout.label}...`)).toBeTruthy();
  });

  it("shows the focused bailout's requirement cards and ledger at the bailout rates", () => {
    const store = focusedStore();
    render(<GasView store={store} />);
    expect(screen.getByText("Bailout Working SAC: 50 L/min")).toBeTruthy();
    expect(screen.getByRole("heading", { name: "Closed circuit" })).toBeTruthy();
    const open = screen.getByRole("region", { name: "Open circuit" });
    expect(within(open).getByRole("table", { name: "15/55 gas ledger" })).toBeTruthy();
    expect(within(open).getByText("Open circuit from the bail point onward, at the bailout SAC rates.")).toBeTruthy();
    act(() => store.setState({ selectedBailoutId: "loop" }));
    expect(screen.getByText("Working SAC: 15 L/min")).toBeTruthy();
    expect(screen.queryByRole("region", { name: "Open circuit" })).toBeNull();
    expect(screen.getByRole("article", { name: "O₂" })).toBeTruthy();
  });

  it("shows the reference dive's ledger with its readiness line, and the engine's text without a schedule", () => {
    const store = focusedStore(TRIMIX_REFERENCE, reference, { ...ccrRun, scenarios: [] });
    render(<GasView store={store} />);
    expect(screen.getByText("18/45 finishes inside its rule of thirds reserve.")).toBeTruthy();
    expect(screen.getAllByRole("table").map((table) => table.getAttribute("aria-label"))).toEqual(["18/45 gas ledger", "50% gas ledger", "100% gas ledger"]);
    act(() => store.setState({ planSummary: noSchedule.summary }));
    expect(screen.getByText(noSchedule.summary.unresolvable!.detail)).toBeTruthy();
  });
});
