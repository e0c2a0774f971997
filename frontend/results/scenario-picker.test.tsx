import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";

import type { CcrBailoutResult, PlanResult } from "../planner/engine-types";
import { createPlanStore } from "../planner/plan-store";
import { capturedAnswer } from "../test/engine-answers";
import { toChartStep } from "./chart-step";
import { BailoutScenarioBar, LoopAssumedNote, ScenarioRail } from "./scenario-picker";
import { pickerOrder, scenarioChips, type ScenarioChip } from "./scenarios";
import { CCR_80M, TRIMIX_REFERENCE } from "./testdata/plans";

const answer = <T,>(name: string) => capturedAnswer(name).data as T;
const threeGases = answer<CcrBailoutResult>("plan_ccr_bailout.pdf_ccr_three_bailouts");
const threeGasesPlan = answer<PlanResult>("plan_dive.pdf_ccr_three_bailouts");
const unbreathable = answer<CcrBailoutResult>("plan_ccr_bailout.pdf_ccr_unbreathable");
const openCircuit = answer<CcrBailoutResult>("plan_ccr_bailout.scenario_oc_single_gas");
const openCircuitPlan = answer<PlanResult>("plan_dive.scenario_oc_single_gas");
const noSchedule = answer<PlanResult>("plan_dive.scenario_oc_400m");

const chips = scenarioChips(threeGasesPlan.summary, threeGases, true);
const order = pickerOrder(chips).map((chip) => chip.id);

/** The bar as the review holds it: the selection follows every report. */
function Harness({ onSelect, initial = "loop", list = chips }: { onSelect: (id: string) => void; initial?: string; list?: ScenarioChip[] }) {
  const [selected, setSelected] = useState(initial);
  return (
    <div>
      <button type="button">elsewhere</button>
      <BailoutScenarioBar
        chips={list}
        selectedId={selected}
        onSelect={(id) => {
          onSelect(id);
          setSelected(id);
        }}
      />
    </div>
  );
}

const trigger = () => screen.getByRole("button", { name: /^Scenarios / });
const panel = () => screen.getByRole("radiogroup", { name: "Scenario view" });
const focusedRow = () => (document.activeElement as HTMLElement).querySelector(".scenario-row__label")?.textContent;
const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });

describe("scenario picker", () => {
  it("opens on the selected chip, and selects with the arrows, wrapping, Home and End", () => {
    const onSelect = vi.fn();
    render(<Harness onSelect={onSelect} initial={order[2]} />);
    fireEvent.click(trigger());
    expect(focusedRow()).toBe(chips.find((chip) => chip.id === order[2])!.label);
    press("ArrowDown");
    press("ArrowRight");
    expect(onSelect.mock.calls.map(([id]) => id)).toEqual([order[3], order[4]]);
    press("ArrowUp");
    press("ArrowLeft");
    press("ArrowLeft");
    press("ArrowLeft");
    expect(onSelect.mock.calls.slice(2).map(([id]) => id)).toEqual([order[3], order[2], order[1], order[0]]);
    press("ArrowUp");
    expect(onSelect).toHaveBeenLastCalledWith(order[order.length - 1]);
    press("Home");
    expect(onSelect).toHaveBeenLastCalledWith("loop");
    press("End");
    expect(onSelect).toHaveBeenLastCalledWith(order[order.length - 1]);
    expect(within(panel()).getAllByRole("radio").filter((row) => row.getAttribute("aria-checked") === "true")).toHaveLength(1);
    expect(focusedRow()).toBe(chips.find((chip) => chip.id === order[order.length - 1])!.label);
  });

  it("reports with Enter or Space and closes, returning focus to the trigger; Escape only closes", () => {
    for (const key of ["Enter", " "]) {
      const onSelect = vi.fn();
      const { unmount } = render(<Harness onSelect={onSelect} />);
      fireEvent.click(trigger());
      // The selected chip again reports nothing.
      press(key);
      expect(onSelect).not.toHaveBeenCalled();
      expect(screen.queryByRole("radiogroup")).toBeNull();
      expect(document.activeElement).toBe(trigger());
      fireEvent.click(trigger());
      press("End");
      expect(onSelect).toHaveBeenCalledTimes(1);
      press(key);
      expect(onSelect).toHaveBeenCalledTimes(1);
      expect(screen.queryByRole("radiogroup")).toBeNull();
      expect(document.activeElement).toBe(trigger());
      unmount();
    }
    const onSelect = vi.fn();
    render(<Harness onSelect={onSelect} />);
    fireEvent.click(trigger());
    press("Escape");
    expect(screen.queryByRole("radiogroup")).toBeNull();
    expect(document.activeElement).toBe(trigger());
    expect(onSelect).not.toHaveBeenCalled();
  });

  it("closes on a press or focus outside, leaving focus there", () => {
    render(<Harness onSelect={() => undefined} />);
    fireEvent.click(trigger());
    const outside = screen.getByRole("button", { name: "elsewhere" });
    fireEvent.pointerDown(outside);
    expect(screen.queryByRole("radiogroup")).toBeNull();
    fireEvent.click(trigger());
    act(() => outside.focus());
    expect(screen.queryByRole("radiogroup")).toBeNull();
    expect(document.activeElement).toBe(outside);
  });

  it("shows sections with headers, swatches, TTS and NO PLAN with its note and title", () => {
    const broken = structuredClone(threeGases);
    broken.scenarios[1].output = { steps: noSchedule.steps, summary: noSchedule.summary, warnings: noSchedule.warnings };
    const list = scenarioChips(threeGasesPlan.summary, broken, true);
    render(<Harness onSelect={() => undefined} list={list} />);
    fireEvent.click(trigger());
    expect(screen.getAllByText("BAILOUT AT 80 M · 24 MIN IN")).toHaveLength(1);
    const rows = within(panel()).getAllByRole("radio");
    expect(rows).toHaveLength(8);
    expect(rows[0].textContent).toBe(`✓Loop${Math.round(threeGasesPlan.summary.ttsMin)} MIN`);
    const detail = noSchedule.summary.unresolvable!.detail;
    expect(rows[2].getAttribute("title")).toBe(`${list[2].label} - ${detail}`);
    expect(rows[2].textContent).toContain("NO PLAN");
    expect(within(rows[2]).getByText(detail).className).toBe("visually-hidden");
    expect(rows[1].getAttribute("title")).toBe(list[1].label);
    expect(rows[1].querySelector("line")!.getAttribute("stroke-dasharray")).toBe("6 3");
    expect(rows[0].querySelector("line")!.getAttribute("stroke-dasharray")).toBeNull();
  });

  it("keeps the panel inside the window and follows resizes", () => {
    const original = window.innerWidth;
    render(<Harness onSelect={() => undefined} />);
    Object.defineProperty(window, "innerWidth", { configurable: true, value: 300 });
    fireEvent.click(trigger());
    expect(panel().style.width).toBe("284px");
    Object.defineProperty(window, "innerWidth", { configurable: true, value: 1400 });
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(panel().style.width).toBe("400px");
    Object.defineProperty(window, "innerWidth", { configurable: true, value: original });
  });

  it("closes when a new run starts, and stays closed when it ends", () => {
    const { rerender } = render(<BailoutScenarioBar chips={chips} selectedId="loop" onSelect={() => undefined} />);
    fireEvent.click(trigger());
    rerender(<BailoutScenarioBar chips={chips} selectedId="loop" onSelect={() => undefined} loading />);
    expect(screen.queryByRole("radiogroup")).toBeNull();
    rerender(<BailoutScenarioBar chips={chips} selectedId="loop" onSelect={() => undefined} />);
    expect(screen.queryByRole("radiogroup")).toBeNull();
  });

  it("shows a spinner and the loading label on a disabled trigger while loading", () => {
    render(<BailoutScenarioBar chips={chips} selectedId="loop" onSelect={() => undefined} loading note="A note" />);
    const button = screen.getByRole("button", { name: "Scenarios Planning bailouts…" });
    expect(button).toHaveProperty("disabled", true);
    expect(button.getAttribute("aria-busy")).toBe("true");
    expect(screen.getByText("A note")).toBeTruthy();
  });
});

describe("scenario rail", () => {
  function railStore(plan = CCR_80M, main: PlanResult = threeGasesPlan, output: CcrBailoutResult | null = threeGases) {
    const store = createPlanStore();
    store.getState().hydrateLocalPlans([plan]);
    store.getState().setActivePlan(plan.id);
    const runBailout = vi.fn(async () => undefined);
    const setSelectedBailoutId = vi.fn(async (id: string | null) => void store.setState({ selectedBailoutId: id ?? "loop" }));
    store.setState({
      runBailout,
      setSelectedBailoutId,
      plannerSteps: main.steps,
      diveSteps: main.steps.map(toChartStep),
      planSummary: main.summary,
      planWarnings: main.warnings,
      bailoutOutput: output,
    });
    return { store, runBailout, setSelectedBailoutId };
  }

  it("shows only the identity of an open-circuit plan whose run has no scenarios", () => {
    const { store } = railStore(TRIMIX_REFERENCE, openCircuitPlan, openCircuit);
    render(<ScenarioRail store={store} />);
    expect(screen.queryByRole("button", { name: /^Scenarios/ })).toBeNull();
    expect(screen.getByText("Open circuit plan")).toBeTruthy();
  });

  it("labels an open-circuit plan's bar while its scenarios are planned", () => {
    const { store } = railStore(TRIMIX_REFERENCE, openCircuitPlan, null);
    store.setState({ bailoutLoading: true });
    render(<ScenarioRail store={store} />);
    expect(screen.getByRole("button", { name: "Scenarios Planning scenarios…" })).toBeTruthy();
  });

  it("shows the run's failure with Retry", () => {
    const { store, runBailout } = railStore(CCR_80M, threeGasesPlan, null);
    store.setState({ bailoutError: "No bailout gas is breathable." });
    render(<ScenarioRail store={store} />);
    expect(screen.getByRole("alert").textContent).toContain("No bailout gas is breathable.");
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(runBailout).toHaveBeenCalledTimes(1);
  });

  it("selects through the store and names the focus with its bail point", () => {
    const { store, setSelectedBailoutId } = railStore();
    render(<ScenarioRail store={store} />);
    expect(screen.getByText("Loop plan")).toBeTruthy();
    expect(trigger().textContent).toBe("CCR loop plan");
    fireEvent.click(trigger());
    fireEvent.click(within(panel()).getByText(threeGases.scenarios[1].label));
    expect(setSelectedBailoutId).toHaveBeenCalledWith(threeGases.scenarios[1].id);
    expect(trigger().textContent).toBe(`Bailout · ${threeGases.scenarios[1].label} · 80 m @ 24 min`);
    expect(screen.getByText("BAILOUT AT 80 M · 24 MIN IN", { selector: ".scenario-identity__meta" })).toBeTruthy();
  });

  it("notes a scenario that assumes the loop", () => {
    const { store } = railStore(CCR_80M, answer<PlanResult>("plan_dive.pdf_ccr_unbreathable"), unbreathable);
    render(<LoopAssumedNote store={store} />);
    expect(screen.queryByRole("note")).toBeNull();
    act(() => store.setState({ selectedBailoutId: "all" }));
    expect(screen.getByRole("note").textContent).toMatch(/^This scenario assumes the loop keeps working until \d+\.\d m\. No gas it carries is breathable at the 80\.0 m bail point\.$/);
  });
});
