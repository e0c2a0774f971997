import { act, fireEvent, render, renderHook, screen, waitFor, within } from "@testing-library/react";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import type { CcrBailoutResult, PlanResult } from "../planner/engine-types";
import { createPlanStore } from "../planner/plan-store";
import { capturedAnswer } from "../test/engine-answers";
import { createModel } from "../test/fake-service/model.mjs";
import { fakeServiceHandlers } from "../test/fake-service/msw-handlers";
import { toChartStep } from "./chart-step";
import { registerFinalizeAction } from "./finalize-actions";
import { SCENARIOS_PENDING_TEXT } from "./finalize-scenarios";
import { useHeaderMetrics } from "./header-metrics";
import { FinalizeStep } from "./finalize-step";
import { ACKNOWLEDGE_TEXT, NO_WARNINGS_TEXT, reviewWarnings, type ReviewWarning } from "./review-model";
import { ReviewBody } from "./review";
import { registerReviewTab } from "./review-tabs";
import { reviewWarningsStore, WarningsButton, WarningsDialog } from "./review-warnings";
import { SeriesCardView } from "./series-card";
import { CCR_80M, TRIMIX_REFERENCE } from "./testdata/plans";

const model = createModel();
const server = setupServer(...fakeServiceHandlers(model));
// The profile chart needs a canvas; the overview stands in for it here.
let undoOverview = () => {};
beforeAll(() => {
  server.listen({ onUnhandledRequest: "error" });
  undoOverview = registerReviewTab({ id: "overview", label: "Overview", render: () => <p>Overview view</p> });
});
afterEach(() => server.resetHandlers());
afterAll(() => {
  server.close();
  undoOverview();
});

const trimix = capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult;
const series = capturedAnswer("plan_dive.thalmann_series_3_dives").data as PlanResult;
// The engine's own list for the trimix reference: the oxygen switch at 6 m is critical, two advisories.
const trimixWarnings = () => reviewWarnings({ planWarnings: trimix.warnings, summary: trimix.summary });

function plannedStore(record = TRIMIX_REFERENCE) {
  const store = createPlanStore();
  store.getState().hydrateLocalPlans([record]);
  store.getState().setActivePlan(record.id);
  store.setState({
    runPlan: async () => undefined,
    runBailout: async () => undefined,
    plannerSteps: trimix.steps,
    diveSteps: trimix.steps.map(toChartStep),
    planSummary: trimix.summary,
    planWarnings: trimix.warnings,
  });
  return store;
}

// The main plan is shown in these tests: its list is both the shown and the planned dive's.
const setWarnings = (warnings: ReviewWarning[]) => act(() => reviewWarningsStore.setState({ warnings, planned: warnings }));
const finalizeButton = () => screen.getByRole("button", { name: /^(Finalize plan|Unfinalize)$/ });
const checkboxes = () => screen.queryAllByRole("checkbox") as HTMLInputElement[];

beforeEach(() => {
  localStorage.clear();
  reviewWarningsStore.setState({ warnings: [], planned: [], coverageError: null });
});

describe("warnings button and dialog", () => {
  it("counts the engine's critical item and advisories, and lists them under their groups", () => {
    render(<WarningsButton warnings={trimixWarnings()} />);
    const button = screen.getByRole("button", { name: "1 critical warning, 2 advisories. Open the warnings list" });
    expect(button.textContent).toBe("1 Critical · 2 more");
    expect(button.getAttribute("title")).toBe("1 critical warning, 2 advisories");
    fireEvent.click(button);
    const dialog = screen.getByRole("dialog", { name: "Dive Warnings" });
    const mustFix = within(dialog).getByRole("region", { name: "Must fix · 1" });
    expect(within(mustFix).getByText("Critical")).toBeTruthy();
    expect(mustFix.textContent).toContain("Switching to 100% at 6 m");
    const advisories = within(dialog).getByRole("region", { name: "Advisories · 2" });
    expect(within(advisories).getAllByText("Advisory")).toHaveLength(2);
  });

  it("shows only notes as notes, and an empty list as a good plan", () => {
    const notes: ReviewWarning[] = [{ key: "info|Cold water", severity: "info", message: "Cold water" }];
    render(<WarningsButton warnings={notes} />);
    const button = screen.getByRole("button", { name: "1 note, no warnings. Open the notes" });
    expect(button.textContent).toBe("1 Note");
    fireEvent.click(button);
    const dialog = screen.getByRole("dialog", { name: "Dive Notes" });
    expect(within(dialog).getByRole("region", { name: "Notes · 1" }).textContent).toContain("Note");
    render(<WarningsDialog open onClose={() => undefined} warnings={[]} />);
    expect(screen.getByRole("dialog", { name: "Dive Warnings" }).textContent).toContain(NO_WARNINGS_TEXT);
  });

  it("names the scenario its counts are of, in the button and the dialog", () => {
    render(<WarningsButton warnings={trimixWarnings()} scenario="Without any deco gas" />);
    const button = screen.getByRole("button", { name: "Without any deco gas: 1 critical warning, 2 advisories. Open the warnings list" });
    expect(button.getAttribute("title")).toBe("Without any deco gas: 1 critical warning, 2 advisories");
    fireEvent.click(button);
    expect(within(screen.getByRole("dialog", { name: "Dive Warnings" })).getByText("Scenario: Without any deco gas")).toBeTruthy();
  });

  it("draws no button without warnings", () => {
    render(<WarningsButton warnings={[]} />);
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("review verdict and Settings tab", () => {
  it("puts the verdict above the views but not above the settings", () => {
    const store = plannedStore();
    setWarnings(trimixWarnings());
    render(<ReviewBody store={store} />);
    fireEvent.click(screen.getByRole("tab", { name: "Schedule" }));
    expect(screen.getByRole("status").textContent).toBe("1 critical warning open. Decompression dive: first stop at 33 m, 52 min to surface.");
    fireEvent.click(screen.getByRole("tab", { name: "Settings" }));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("names a focused scenario in the verdict", () => {
    const store = plannedStore();
    const scenarios = capturedAnswer("plan_ccr_bailout.trimix_60m_20min").data as CcrBailoutResult;
    act(() => store.setState({ bailoutOutput: scenarios, selectedBailoutId: "lod:g2" }));
    setWarnings([]);
    render(<ReviewBody store={store} />);
    fireEvent.click(screen.getByRole("tab", { name: "Schedule" }));
    expect(screen.getByRole("status").textContent).toMatch(/^Without 100%: Decompression dive: first stop at \d+ m, \d+ min to surface\.$/);
  });

  it("lists the levels, the gas mixes and every parameter group on the Settings tab", () => {
    const store = plannedStore(CCR_80M);
    render(<ReviewBody store={store} />);
    fireEvent.click(screen.getByRole("tab", { name: "Settings" }));
    const levels = screen.getByRole("table", { name: "Dive Levels" });
    expect(within(levels).getAllByRole("row")[1].textContent).toBe("80 m25 min-");
    const gases = within(screen.getByRole("table", { name: "Gas Mixes" })).getAllByRole("row").map((row) => row.textContent);
    expect(gases[0]).toBe("NameO₂%He%UseSwitch DepthCylindersWorking Pressure");
    expect(gases[1]).toBe("Trimix 10/701070Onboard Diluent-3 L232 bar");
    expect(gases[4]).toBe("Nitrox 50500OC Bailout21 m7 L200 bar");
    const titles = screen.getAllByRole("region").map((region) => region.getAttribute("aria-label"));
    expect(titles).toEqual(["Algorithm", "Environment", "Decompression Discipline", "Descent & Ascent Rates", "Gas Consumption Rates", "CCR", "ICD Checks", "Air Breaks"]);
    act(() => store.getState().setLevels([]));
    expect(screen.getByText("No levels defined yet")).toBeTruthy();
  });
});

describe("header figures", () => {
  it("gives runtime and TTS, labelled with the shown plan's kind on the review step", () => {
    const store = plannedStore();
    const { result, rerender } = renderHook(({ step }) => useHeaderMetrics(step, store), { initialProps: { step: "plan" as "plan" | "review" } });
    const shown = () => result.current.map((metric) => `${metric.label} ${metric.value} ${metric.unit ?? ""}`.trim());
    const runtime = Math.round(trimix.summary.totalRuntimeMin);
    expect(shown()).toEqual([`Runtime ${runtime} min`, "TTS 52 min"]);
    rerender({ step: "review" });
    expect(shown()).toEqual([`Runtime · Planned ${runtime} min`, "TTS · Planned 52 min"]);
    act(() => store.setState({ planError: "Engine down" }));
    expect(shown()).toEqual(["Runtime · Planned ?", "TTS · Planned ?"]);

    // The rebreather plan's first bailout, focused: its own figures.
    const bailout = capturedAnswer("plan_ccr_bailout.ccr_80m_25min").data as CcrBailoutResult;
    const loop = plannedStore(CCR_80M);
    loop.setState({ bailoutOutput: bailout });
    const onLoop = renderHook(() => useHeaderMetrics("review", loop));
    const loopShown = () => onLoop.result.current.map((metric) => `${metric.label} ${metric.value} ${metric.unit ?? ""}`.trim());
    expect(loopShown()[0]).toBe(`Runtime · Loop ${runtime} min`);
    act(() => loop.setState({ selectedBailoutId: bailout.scenarios[0].id }));
    expect(loopShown()).toEqual([
      `Runtime · Bailout ${Math.round(bailout.scenarios[0].output!.summary.totalRuntimeMin)} min`,
      `TTS · Bailout ${Math.round(bailout.scenarios[0].output!.summary.ttsMin)} min`,
    ]);
  });
});

describe("series card", () => {
  it("shows the earlier dives, the intervals and what the last dive inherits", () => {
    const store = plannedStore();
    store.setState({ planSeries: series.series ?? null });
    render(<SeriesCardView store={store} />);
    expect(screen.getByText("Repetitive Dive Series")).toBeTruthy();
    expect(screen.getByText(/^This dive follows 3 earlier dives\./)).toBeTruthy();
    expect(screen.getByText("Surface interval 2h 28m")).toBeTruthy();
    expect(screen.getByText("This dive")).toBeTruthy();
    expect(screen.getByText(/^This dive does not begin fresh/)).toBeTruthy();
    expect(screen.getByText("Entry tension").nextSibling?.textContent).toMatch(/^\d+\.\d\d bar$/);
    expect(screen.getByText("Series OTU (whole series, does not wash out)")).toBeTruthy();
  });

  it("is left out without legs", () => {
    const store = plannedStore();
    const { container } = render(<SeriesCardView store={store} />);
    expect(container.textContent).toBe("");
  });
});

describe("finalize step, owner", () => {
  it("asks for each critical item and the advisory set before finalizing, and again for a new advisory", () => {
    const store = plannedStore();
    const warnings = trimixWarnings();
    setWarnings(warnings);
    render(<FinalizeStep store={store} session={null} />);
    expect(screen.getByRole("heading", { name: "Finalize Plan" })).toBeTruthy();
    expect(screen.getByText("Name it, note the conditions, then finalize the dive plan for your team")).toBeTruthy();
    expect(screen.getByRole("region", { name: "This plan has 1 critical warning, 2 advisories" })).toBeTruthy();
    expect(finalizeButton().hasAttribute("disabled")).toBe(true);
    expect(finalizeButton().getAttribute("title")).toBe(ACKNOWLEDGE_TEXT);
    expect(screen.getByText(ACKNOWLEDGE_TEXT)).toBeTruthy();
    expect(checkboxes()).toHaveLength(2);
    fireEvent.click(screen.getByRole("checkbox", { name: /^Acknowledge: Switching to 100% at 6 m/ }));
    expect(finalizeButton().hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("checkbox", { name: "I have read these 2 advisories" }));
    expect(finalizeButton().hasAttribute("disabled")).toBe(false);

    setWarnings([...warnings, { key: "warning|CNS is high", severity: "warning", message: "CNS is high" }]);
    expect(finalizeButton().hasAttribute("disabled")).toBe(true);
    expect(screen.getByRole("checkbox", { name: "I have read these 3 advisories" })).toHaveProperty("checked", false);
    fireEvent.click(screen.getByRole("checkbox", { name: "I have read these 3 advisories" }));
    expect(finalizeButton().hasAttribute("disabled")).toBe(false);
  });

  it("lists the planned dive's own items whatever is focused, and one item per scenario with criticals, each asked for", () => {
    const store = plannedStore();
    const scenarios = capturedAnswer("plan_ccr_bailout.trimix_60m_20min").data as CcrBailoutResult;
    // The review focused a lost-gas plan: its list is what the shown store holds, not the plan's.
    act(() => store.setState({ bailoutOutput: null, bailoutLoading: true, selectedBailoutId: "lod:all" }));
    act(() => reviewWarningsStore.setState({ warnings: [{ key: "error|Short", severity: "error", message: "Short" }], planned: trimixWarnings() }));
    const goTo = vi.fn();
    render(<FinalizeStep store={store} session={null} goTo={goTo} />);
    expect(finalizeButton().getAttribute("title")).toBe(SCENARIOS_PENDING_TEXT);
    act(() => store.setState({ bailoutOutput: scenarios, bailoutLoading: false }));
    expect(screen.getByRole("region", { name: "This plan has 3 critical warnings, 2 advisories" })).toBeTruthy();
    expect(screen.queryByText("Short")).toBeNull();
    const items = screen.getAllByRole("checkbox", { name: /^Acknowledge: Without / });
    expect(items.map((item) => item.getAttribute("aria-label"))).toEqual([
      "Acknowledge: Without any deco gas: 1 critical warning",
      "Acknowledge: Without 50%: 1 critical warning",
    ]);
    fireEvent.click(screen.getByRole("checkbox", { name: /^Acknowledge: Switching to 100% at 6 m/ }));
    fireEvent.click(screen.getByRole("checkbox", { name: "I have read these 2 advisories" }));
    expect(finalizeButton().getAttribute("title")).toBe(ACKNOWLEDGE_TEXT);
    for (const item of items) fireEvent.click(item);
    expect(finalizeButton().hasAttribute("disabled")).toBe(false);

    const setSelected = vi.fn(async () => undefined);
    act(() => store.setState({ setSelectedBailoutId: setSelected }));
    const item = screen.getByText("Without 50%: 1 critical warning").closest("li")!;
    fireEvent.click(within(item as HTMLElement).getByRole("button", { name: "Show in Review" }));
    expect(setSelected).toHaveBeenCalledWith("lod:g1");
    expect(goTo).toHaveBeenCalledWith("review");

    // A failed scenario run leaves their warnings unknown: one more item to acknowledge.
    act(() => store.setState({ bailoutOutput: null, bailoutError: "Engine unreachable" }));
    const failed = screen.getByRole("checkbox", { name: "Acknowledge: The scenarios could not be planned, so their warnings are unknown: Engine unreachable" });
    expect(finalizeButton().hasAttribute("disabled")).toBe(true);
    fireEvent.click(failed);
    expect(finalizeButton().hasAttribute("disabled")).toBe(false);
  });

  it("finalizes with the trimmed name and the notes, keeps the old name for a blank one, and unfinalizes", () => {
    const store = plannedStore({ ...TRIMIX_REFERENCE, meta: { ...TRIMIX_REFERENCE.meta, date: "2026-03-03", time: "08:30", location: "Dahab" } });
    render(<FinalizeStep store={store} session={null} />);
    expect(screen.queryByRole("region", { name: /^This plan has/ })).toBeNull();
    expect(screen.getByText("3rd March 2026 · 08:30")).toBeTruthy();
    expect(screen.getByText("Dahab")).toBeTruthy();
    const gases = within(screen.getByRole("list", { name: "Gases" })).getAllByRole("listitem").map((item) => item.textContent);
    expect(gases.map((text) => text?.split(/(Bottom|Deco)/)[0])).toEqual(["Trimix 18/45", "Nitrox 50", "Oxygen"]);

    fireEvent.change(screen.getByLabelText("Plan Name"), { target: { value: "  Blue Hole 60  " } });
    fireEvent.change(screen.getByLabelText("Notes"), { target: { value: "Current from the north." } });
    fireEvent.click(finalizeButton());
    let state = store.getState();
    expect(state.plans[0].status).toBe("finalized");
    expect(state.planMeta).toMatchObject({ name: "Blue Hole 60", notes: "Current from the north." });
    expect(screen.getByText("Finalized")).toBeTruthy();
    expect(finalizeButton().textContent).toBe("Unfinalize");
    expect(checkboxes()).toHaveLength(0);

    fireEvent.change(screen.getByLabelText("Plan Name"), { target: { value: "   " } });
    fireEvent.click(finalizeButton());
    state = store.getState();
    expect(state.plans[0].status).toBe("draft");
    expect(state.planMeta?.name).toBe("Blue Hole 60");
    expect(finalizeButton().textContent).toBe("Finalize plan");
  });

  it("mounts the action slot's buttons and lines for owner and member", () => {
    const undo = registerFinalizeAction({
      id: "probe",
      Action: ({ blockReason }) => <button type="button">{`Probe ${blockReason ?? "free"}`}</button>,
      Below: () => <p>Probe line</p>,
    });
    try {
      const store = plannedStore();
      const { unmount } = render(<FinalizeStep store={store} session={null} />);
      expect(screen.getByRole("button", { name: "Probe free" })).toBeTruthy();
      expect(screen.getByText("Probe line")).toBeTruthy();
      unmount();
      act(() => store.setState({ plans: store.getState().plans.map((plan) => ({ ...plan, serverRole: "diver" })) }));
      render(<FinalizeStep store={store} session={null} />);
      expect(screen.getByRole("button", { name: "Probe free" })).toBeTruthy();
    } finally {
      undo();
    }
  });
});

describe("finalize step, team", () => {
  function coursePlan() {
    const owner = model.seedSession({ firstName: "Ines", lastName: "Instructor" });
    const diver = model.seedSession({ firstName: "Dan", lastName: "Diver" });
    const observer = model.seedSession({ firstName: "Olga", lastName: "Watch" });
    const served = model.addPlan({ ownerId: owner.user.id, name: "Course dive", members: { [diver.user.id]: "diver", [observer.user.id]: "observer" } });
    return { owner, diver, served };
  }

  it("lets a member mark the plan reviewed and withdraw, read-only, and shows the team's readiness", async () => {
    const { diver, served } = coursePlan();
    const store = plannedStore({ ...TRIMIX_REFERENCE, serverPlanId: served.id, serverRole: "diver", meta: { ...TRIMIX_REFERENCE.meta, notes: "Bring a torch." } });
    setWarnings(trimixWarnings());
    render(<FinalizeStep store={store} session={{ token: diver.token, userId: diver.user.id }} />);
    expect(screen.getByText("Review the dive as configured, then mark yourself ready")).toBeTruthy();
    expect(screen.queryByLabelText("Plan Name")).toBeNull();
    expect(screen.getByText("Trimix 60 m")).toBeTruthy();
    expect(screen.getByText("Bring a torch.")).toBeTruthy();
    expect(checkboxes()).toHaveLength(0);
    await screen.findByText("Team Readiness");
    const rows = () => Array.from(document.querySelectorAll(".team-readiness__row")).map((row) => row.textContent);
    await waitFor(() => expect(rows()).toEqual(["Ines InstructorOwnerAwaiting review", "Dan DiverYouDiverAwaiting review", "Olga WatchObserverAwaiting review"]));

    fireEvent.click(screen.getByRole("button", { name: "Mark as Reviewed" }));
    await screen.findByRole("button", { name: "Ready · Tap to withdraw" });
    expect(served.readiness[diver.user.id]).toEqual(expect.any(String));
    expect(rows()[1]).toMatch(/^Dan DiverYouDiverReady · \d+ \w{3}, \d\d:\d\d$/);
    fireEvent.click(screen.getByRole("button", { name: "Ready · Tap to withdraw" }));
    await screen.findByRole("button", { name: "Mark as Reviewed" });
    expect(served.readiness[diver.user.id]).toBeNull();
  });

  it("tells the owner of a finalized plan how many divers have not reviewed it", async () => {
    const { owner, served } = coursePlan();
    const store = plannedStore({ ...TRIMIX_REFERENCE, serverPlanId: served.id, serverRole: "owner" });
    render(<FinalizeStep store={store} session={{ token: owner.token, userId: owner.user.id }} />);
    await screen.findByText("Team Readiness");
    fireEvent.click(finalizeButton());
    await screen.findByText("2 divers have not reviewed this plan");
    await waitFor(() => expect(document.querySelector(".team-readiness__row")?.textContent).toBe("Ines InstructorYouOwnerReady"));
  });

  it("shows no rows when the team cannot be read, and changes nothing", async () => {
    const { owner } = coursePlan();
    const store = plannedStore({ ...TRIMIX_REFERENCE, serverPlanId: "no-such-plan", serverRole: "owner" });
    render(<FinalizeStep store={store} session={{ token: owner.token, userId: owner.user.id }} />);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(screen.queryByText("Team Readiness")).toBeNull();
    expect(finalizeButton().hasAttribute("disabled")).toBe(false);
  });
});
