import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import type { HybridOutput, PlanResult } from "../planner/engine-types";
import { createPlanStore } from "../planner/plan-store";
import { capturedAnswer } from "../test/engine-answers";
import { divergenceOption, HybridDivergenceGraph, HybridFrontierCard, ModelsView } from "./analysis-views";
import { TRIMIX_REFERENCE } from "./testdata/plans";

const hybrid = (fields: Partial<HybridOutput> = {}): HybridOutput => ({
  selectedLabel: "Robust",
  frontier: [
    { label: "Robust", lambda: 0.5, totalRuntimeS: 4800, totalDecoS: 2100, hybridRisk: 0.2, stops: [] },
    { label: "Fast", lambda: 0, totalRuntimeS: 4500, totalDecoS: 1800, hybridRisk: 0.3, stops: [] },
  ],
  buhlmannFinalRisk: 0,
  thalmannFinalRisk: 0,
  hybridFinalRisk: 0,
  maxModelDisagreementM: 4,
  meanModelDisagreementM: 1,
  fractionBuhlmannControlled: 0.6,
  fractionThalmannControlled: 0.4,
  fallbackUsed: false,
  fallbackReason: null,
  solverStats: { labelsCreated: 10, labelsPruned: 4, runtimeMs: 12.4, timeoutHit: true },
  timeline: [],
  ...fields,
});

describe("analysis views", () => {
  it("lists Fast first, draws empty risk bars for zero risks and badges a timeout", () => {
    const onSelect = vi.fn();
    render(<HybridFrontierCard output={hybrid()} onSelect={onSelect} />);
    const pills = screen.getAllByRole("button");
    expect(pills.map((pill) => pill.querySelector(".frontier-pill__label")?.textContent)).toEqual(["⚡ Fast", "🛡 Robust"]);
    expect(pills[1].getAttribute("aria-pressed")).toBe("true");
    expect(pills[0].getAttribute("title")).toBe("λ = 0.00 · click to highlight");
    expect(screen.getByText("Selected: Robust · Lowest model disagreement")).toBeTruthy();
    fireEvent.click(pills[0]);
    expect(onSelect).toHaveBeenCalledWith("Fast");
    expect(Array.from(document.querySelectorAll<HTMLElement>(".risk-bar__fill"), (bar) => bar.style.width)).toEqual(["0%", "0%"]);
    expect(screen.getByText("TIMEOUT")).toBeTruthy();
    expect(document.querySelector(".analysis-stat--caution")?.textContent).toContain("4.0 m");
  });

  it("shows the hovered point's card, not a chart library tooltip", () => {
    const output = (capturedAnswer("plan_dive.hybrid_frontier_trimix_60m_20min").data as PlanResult).hybridOutput!;
    expect(divergenceOption(output.timeline, 66)).not.toHaveProperty("tooltip");
    const widthOf = Object.getOwnPropertyDescriptor(Element.prototype, "clientWidth")!;
    Object.defineProperty(Element.prototype, "clientWidth", { configurable: true, get: () => 800 });
    try {
      render(<HybridDivergenceGraph output={output} />);
      const chart = screen.getByRole("img", { name: "Ceilings of both models over the dive" }).parentElement!;
      const point = output.timeline.find((entry) => entry.timeMin >= 30)!;
      fireEvent.pointerMove(chart, { clientX: 44 + (point.timeMin / output.timeline.at(-1)!.timeMin) * 744 });
      const card = document.querySelector(".analysis-chart__card")!;
      expect(Array.from(card.querySelectorAll("dt"), (term) => term.textContent)).toEqual(["Time", "Depth", "BHL ceiling", "Thal ceiling", "Controlling"]);
      expect(card.querySelector("dd")?.textContent).toBe(`${point.timeMin.toFixed(1)} min`);
      expect(document.querySelector(".analysis-chart__guide")).not.toBeNull();
      fireEvent.pointerLeave(chart);
      expect(document.querySelector(".analysis-chart__card")).toBeNull();
    } finally {
      Object.defineProperty(Element.prototype, "clientWidth", widthOf);
    }
  });

  it("draws no lines for a timeline of one point", () => {
    const option = divergenceOption([{ timeMin: 1, depthM: 10, bhlCeilingM: 3, thalCeilingM: 4 }], 11) as { series: { data: unknown[] }[]; xAxis: { max: number } };
    expect(option.series.every((series) => series.data.length === 0)).toBe(true);
    expect(option.xAxis.max).toBe(1);
  });

  it("sets a gradient factor and manual mode from the GF Calibration tab, and resets to auto-solve", () => {
    const answer = capturedAnswer("plan_dive.gf_solver_trimix_60m_20min").data as PlanResult;
    const store = createPlanStore();
    store.getState().hydrateLocalPlans([{ ...TRIMIX_REFERENCE, config: { ...TRIMIX_REFERENCE.config, algorithm: "thalmann-gf-solver" } }]);
    store.getState().setActivePlan(TRIMIX_REFERENCE.id);
    store.setState({ plannerSteps: answer.steps, gfSolverOutput: answer.gfSolverOutput ?? null });
    render(<ModelsView store={store} />);
    expect(screen.getByText("Thalmann GF Calibration · Fitted Gradient Factors")).toBeTruthy();
    const low = screen.getByLabelText("GF Low");
    fireEvent.change(low, { target: { value: "35" } });
    fireEvent.blur(low);
    expect([store.getState().config.gfLow, store.getState().config.gfSolverManual]).toEqual([35, true]);
    expect(screen.getByText("Thalmann GF Calibration · Manual GF vs Thalmann")).toBeTruthy();
    expect(screen.getByText(/Manual comparison active/)).toBeTruthy();
    act(() => fireEvent.click(screen.getByRole("button", { name: "Reset to auto-solve" })));
    expect(store.getState().config.gfSolverManual).toBe(false);
    const table = screen.getByRole("table", { name: "Decompression stops compared" });
    expect(within(table).getAllByRole("row").length).toBeGreaterThan(1);
  });
});
