import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { PlanResult } from "../planner/engine-types";
import { createPlanStore } from "../planner/plan-store";
import { capturedAnswer } from "../test/engine-answers";
import { toChartStep } from "./chart-step";
import { ReviewBody } from "./review";
import { analysisTabLabel, registerReviewTab, type ReviewTabId } from "./review-tabs";
import { TRIMIX_REFERENCE } from "./testdata/plans";

const trimix = capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult;

function plannedStore(result: PlanResult | null = trimix) {
  const store = createPlanStore();
  store.getState().hydrateLocalPlans([TRIMIX_REFERENCE]);
  store.getState().setActivePlan(TRIMIX_REFERENCE.id);
  const runPlan = vi.fn(async () => undefined);
  const runBailout = vi.fn(async () => undefined);
  store.setState({ runPlan, runBailout });
  if (result) store.setState({ plannerSteps: result.steps, diveSteps: result.steps.map(toChartStep), planSummary: result.summary, planWarnings: result.warnings });
  return { store, runPlan, runBailout };
}

function screenWidth(width: number) {
  window.matchMedia = ((query: string) => {
    const max = /max-width:\s*(\d+)px/.exec(query);
    return {
      matches: max ? width <= Number(max[1]) : false,
      media: query,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
    };
  }) as unknown as typeof window.matchMedia;
}

// The views of later steps are stood in for, so the strip holds every tab.
const stand = (id: ReviewTabId, label: string, narrowLabel?: string, isShown?: (state: ReturnType<ReturnType<typeof createPlanStore>["getState"]>) => boolean) =>
  registerReviewTab({ id, label, narrowLabel, isShown, render: () => <p>{`${label} view`}</p> });

let unregister: (() => void)[] = [];
const original = window.matchMedia;

beforeEach(() => {
  localStorage.clear();
  unregister = [
    stand("overview", "Overview", "Graph"),
    stand("gas", "Gas Consumption", "Gas"),
    stand("tissues", "Tissue Saturation", "Tissues"),
    stand("settings", "Settings"),
    stand("analysis", "Hybrid Analysis", undefined, (state) => analysisTabLabel(state.config.algorithm) !== null),
  ];
});

afterEach(() => {
  unregister.forEach((undo) => undo());
  window.matchMedia = original;
});

const tabNames = () => screen.getAllByRole("tab").map((tab) => tab.textContent);
const selectedTab = () => screen.getAllByRole("tab").find((tab) => tab.getAttribute("aria-selected") === "true")?.textContent;

describe("review body", () => {
  it("shows the planner's failure with a retry, and the progress while it computes", () => {
    screenWidth(1400);
    const { store, runPlan } = plannedStore();
    store.setState({ planError: "Bottom time must be more than 0 min." });
    render(<ReviewBody store={store} />);
    expect(screen.getByRole("alert").textContent).toContain("Planner error: Bottom time must be more than 0 min.");
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(runPlan).toHaveBeenCalledTimes(1);
    expect(screen.queryByText("Computing dive plan…")).toBeNull();
    act(() => store.setState({ planLoading: true }));
    expect(screen.getByText("Computing dive plan…")).toBeTruthy();
  });

  it("lists every tab on a wide screen, opening on the overview", () => {
    screenWidth(1400);
    const { store } = plannedStore();
    render(<ReviewBody store={store} />);
    expect(tabNames()).toEqual(["Overview", "Schedule", "Gas Consumption", "Tissue Saturation", "Settings"]);
    expect(selectedTab()).toBe("Overview");
  });

  it("keeps Schedule, Gas and Graph at 768 px and puts the rest under More", () => {
    screenWidth(768);
    const { store } = plannedStore();
    render(<ReviewBody store={store} />);
    expect(tabNames()).toEqual(["Schedule", "Gas", "Graph", "More"]);
    expect(selectedTab()).toBe("Schedule");
    fireEvent.click(screen.getByRole("tab", { name: "More" }));
    const menu = screen.getByRole("listbox", { name: "More review views" });
    expect(within(menu).getAllByRole("option").map((option) => option.textContent)).toEqual(["Tissues", "Settings"]);
    fireEvent.click(within(menu).getByText("Settings"));
    expect(screen.getByText("Settings view")).toBeTruthy();
    expect(selectedTab()).toBe("More");
  });

  it("returns to the default tab when the analysis tab goes away", () => {
    screenWidth(1400);
    const { store } = plannedStore();
    act(() => store.getState().updateConfig({ algorithm: "hybrid" }));
    render(<ReviewBody store={store} />);
    fireEvent.click(screen.getByRole("tab", { name: "Hybrid Analysis" }));
    expect(screen.getByText("Hybrid Analysis view")).toBeTruthy();
    act(() => store.getState().updateConfig({ algorithm: "buhlmann" }));
    expect(tabNames()).not.toContain("Hybrid Analysis");
    expect(selectedTab()).toBe("Overview");
    expect(screen.getByText("Overview view")).toBeTruthy();
  });

  it("runs the scenarios while it shows a schedule", () => {
    screenWidth(1400);
    const { store, runBailout } = plannedStore();
    render(<ReviewBody store={store} />);
    expect(runBailout).toHaveBeenCalled();
  });
});

describe("schedule tab", () => {
  function showSchedule(result: PlanResult | null = trimix) {
    screenWidth(375);
    const planned = plannedStore(result);
    render(<ReviewBody store={planned.store} />);
    return planned;
  }

  it("opens on the stored preset, stores a change, and shows the reference dive's stop rows", () => {
    localStorage.setItem("benthorix.scheduleView", "compact");
    showSchedule();
    expect(screen.getByRole("radio", { name: "Slate" }).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(screen.getByRole("radio", { name: "Advanced" }));
    expect(localStorage.getItem("benthorix.scheduleView")).toBe("advanced");
    const table = screen.getByRole("table", { name: "Dive schedule" });
    const stops = Array.from(table.querySelectorAll("tbody tr"))
      .map((row) => Array.from(row.querySelectorAll("td:not(.table-rail)"), (cell) => cell.textContent))
      .filter((cells) => cells.includes("Stop"));
    expect(stops[0].slice(0, 5)).toEqual(["33", "Stop", "1", "27", "OC 18/45"]);
    expect(stops.map((cells) => cells[0])).toEqual(["33", "24", "21", "18", "15", "12", "9", "6", "3"]);
  });

  it("opens the row's warning in a dialog and the table full-window", () => {
    localStorage.setItem("benthorix.scheduleView", "basic");
    showSchedule();
    const [button] = screen.getAllByRole("button", { name: `View warning: ${trimix.warnings[0].message}` });
    fireEvent.click(button);
    const dialog = screen.getByRole("dialog", { name: "Schedule Warning" });
    expect(dialog.textContent).toContain(trimix.warnings[0].message);
    fireEvent.click(within(dialog).getByRole("button", { name: "Close" }));
    fireEvent.click(screen.getByRole("button", { name: "Fullscreen" }));
    expect(within(screen.getByRole("dialog", { name: "Dive Schedule" })).getByRole("table")).toBeTruthy();
  });

  it("shows the engine's own text when there is no schedule, and the empty text before a run", () => {
    const unresolvable = { ...trimix, steps: [], summary: { ...trimix.summary, firstStopDepthM: null, unresolvable: { reason: "r", detail: "No gas can be breathed at 400 m.", depthM: 399.6 } } };
    showSchedule(unresolvable);
    expect(screen.getByText("No schedule")).toBeTruthy();
    expect(screen.getByText("No gas can be breathed at 400 m.")).toBeTruthy();
    expect(screen.getByText("Ascent held at 400 m")).toBeTruthy();
    expect(screen.queryByRole("table")).toBeNull();
  });

  it("asks for a run before there are steps", () => {
    showSchedule(null);
    expect(screen.getByText("Run the dive plan to see the schedule.")).toBeTruthy();
  });
});
