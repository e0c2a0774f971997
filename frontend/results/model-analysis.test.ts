import { describe, expect, it } from "vitest";

import type { HybridFrontierEntry, PlanResult, RuntimeRow } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import {
  ceilingHover,
  disagreementTone,
  fallbackText,
  frontierPill,
  orderedFrontier,
  riskBars,
  selectedLine,
  signedMinutes,
  stopComparison,
  stopMinutesByDepth,
} from "./model-analysis";

const entry = (label: string, fields: Partial<HybridFrontierEntry> = {}): HybridFrontierEntry => ({
  label: label as HybridFrontierEntry["label"],
  lambda: 0.25,
  totalRuntimeS: 4530,
  totalDecoS: 1790,
  hybridRisk: 0.12345,
  stops: [],
  ...fields,
});

const stopRows = (stops: [number, number][], start = 20): Pick<RuntimeRow, "timeMin" | "depthM" | "stepType">[] => {
  const rows: Pick<RuntimeRow, "timeMin" | "depthM" | "stepType">[] = [{ timeMin: start, depthM: 30, stepType: "Level" }];
  let time = start;
  for (const [depth, minutes] of stops) {
    time += 1;
    rows.push({ timeMin: time, depthM: depth, stepType: "Ascent" });
    time += minutes;
    rows.push({ timeMin: time, depthM: depth, stepType: "Stop" });
  }
  return rows;
};

describe("hybrid frontier", () => {
  it("orders the pills Fast, Balanced, Robust, Conservative, unknown labels first", () => {
    expect(orderedFrontier([entry("Robust"), entry("Fast")]).map((item) => item.label)).toEqual(["Fast", "Robust"]);
    expect(orderedFrontier([entry("Conservative"), entry("Odd"), entry("Balanced")]).map((item) => item.label)).toEqual(["Odd", "Balanced", "Conservative"]);
    expect(orderedFrontier(null)).toEqual([]);
  });

  it("writes a pill's figures, stop tags and title", () => {
    const pill = frontierPill(
      entry("Balanced", {
        stops: [{ depthM: 21, durationS: 150, gasLabel: "50%", controllingModel: "Thalmann", buhlmannCeilingBeforeM: 0, buhlmannCeilingAfterM: 0, thalmannCeilingBeforeM: 0, thalmannCeilingAfterM: 0 }],
      }),
    );
    expect(pill).toEqual({
      label: "Balanced",
      sign: "⚖",
      total: "76 min total",
      deco: "30 min deco",
      risk: "0.123 risk",
      stops: [{ text: "21m 3min", model: "Thalmann" }],
      title: "λ = 0.25 · click to highlight",
    });
    expect(selectedLine("Robust")).toBe("Selected: Robust · Lowest model disagreement");
  });

  it("scales the risk bars against the larger risk, with empty bars when both are 0", () => {
    expect(riskBars({ buhlmannFinalRisk: 0, thalmannFinalRisk: 0 })).toEqual({ buhlmann: 0, thalmann: 0 });
    expect(riskBars({ buhlmannFinalRisk: 0.2, thalmannFinalRisk: 0.4 })).toEqual({ buhlmann: 50, thalmann: 100 });
    expect(riskBars({ buhlmannFinalRisk: 0.0005, thalmannFinalRisk: Number.NaN })).toEqual({ buhlmann: 50, thalmann: 0 });
  });

  it("tones the disagreement and words the fallback", () => {
    expect([2, 3, 3.1, 6, 6.1].map(disagreementTone)).toEqual(["ok", "ok", "caution", "caution", "warn"]);
    expect(fallbackText({ fallbackUsed: true, fallbackReason: "timeout" })).toBe("Hybrid solver used Bühlmann fallback: timeout");
    expect(fallbackText({ fallbackUsed: true, fallbackReason: null })).toBe("Hybrid solver used Bühlmann fallback.");
    expect(fallbackText({ fallbackUsed: false, fallbackReason: null })).toBeNull();
  });
});

describe("GF solver comparison", () => {
  it("compares the engine's fitted and reference stops depth by depth", () => {
    const answer = capturedAnswer("plan_dive.gf_solver_trimix_60m_20min").data as PlanResult;
    const reference = answer.gfSolverOutput!.thalmannSteps;
    const rows = stopComparison(answer.steps, reference);
    const fitted = stopMinutesByDepth(answer.steps);
    const thalmann = stopMinutesByDepth(reference);
    expect(rows.length).toBe(new Set([...fitted.keys(), ...thalmann.keys()]).size);
    expect(rows.map((row) => parseInt(row.depth, 10))).toEqual([...rows.map((row) => parseInt(row.depth, 10))].sort((a, b) => b - a));
    const deepest = rows[0];
    const depth = parseInt(deepest.depth, 10);
    expect(deepest.thalmann).toBe(`${(thalmann.get(depth) ?? 0).toFixed(1)} min`);
  });

  it("shows \"-\" for a reference stop the fitted schedule lacks, and \"=\" within 0.05 min", () => {
    const rows = stopComparison(stopRows([[6, 2.04], [4.5, 1]]), stopRows([[6, 2], [4.5, 2], [3, 4]]));
    expect(rows).toEqual([
      { depth: "6 m", fitted: "2.0 min", thalmann: "2.0 min", difference: "=", tone: "equal" },
      { depth: "5 m", fitted: "1.0 min", thalmann: "2.0 min", difference: "-1.0 min", tone: "shorter" },
      { depth: "3 m", fitted: "-", thalmann: "4.0 min", difference: "-", tone: "none" },
    ]);
    expect(stopComparison(stopRows([[9, 3]]), [])[0]).toEqual({ depth: "9 m", fitted: "3.0 min", thalmann: "0.0 min", difference: "+3.0 min", tone: "longer" });
    expect(stopComparison([], [])).toEqual([]);
    expect([signedMinutes(1.24), signedMinutes(-4), signedMinutes(0), signedMinutes(null)]).toEqual(["+1.2 min", "-4.0 min", "0.0 min", "-"]);
  });

  it("adds up consecutive stop rows at one depth", () => {
    const rows = [
      { timeMin: 10, depthM: 9, stepType: "Ascent" as const },
      { timeMin: 11, depthM: 9, stepType: "Stop" as const },
      { timeMin: 12, depthM: 9, stepType: "Stop" as const },
      { timeMin: 13, depthM: 6, stepType: "Ascent" as const },
      { timeMin: 15.5, depthM: 6, stepType: "Stop" as const },
    ];
    expect([...stopMinutesByDepth(rows).entries()]).toEqual([[9, 2], [6, 2.5]]);
  });
});

describe("ceiling chart hover", () => {
  const gf = (capturedAnswer("plan_dive.gf_solver_trimix_60m_20min").data as PlanResult).gfSolverOutput!;
  const hybrid = (capturedAnswer("plan_dive.hybrid_frontier_trimix_60m_20min").data as PlanResult).hybridOutput!;
  const size = { width: 800, height: 280 };
  // The plot runs from x 44 to 788 and y 24 to 248.
  const xOf = (minutes: number, last: number) => 44 + (minutes / last) * 744;

  it("picks the timeline point nearest the pointer in time and places its dot", () => {
    const last = hybrid.timeline.at(-1)!.timeMin;
    const point = hybrid.timeline.find((entry) => entry.timeMin >= 20)!;
    const hover = ceilingHover(hybrid.timeline, size, 66, xOf(point.timeMin, last) + 0.4)!;
    expect(hybrid.timeline[hover.index]).toBe(point);
    expect(hover.x).toBeCloseTo(xOf(point.timeMin, last), 9);
    expect(hover.y).toBeCloseTo(24 + (point.depthM / 66) * 224, 9);
    expect(hover.rows).toEqual([
      ["Time", `${point.timeMin.toFixed(1)} min`],
      ["Depth", `${point.depthM.toFixed(1)} m`],
      ["BHL ceiling", `${point.bhlCeilingM.toFixed(1)} m`],
      ["Thal ceiling", `${point.thalCeilingM.toFixed(1)} m`],
      ["Controlling", point.controlling],
    ]);
    expect(hover.cardX).toBeCloseTo(hover.x + 10, 9);
  });

  it("puts the card left of a point near the right edge, adds the GF solver's divergence, and shows nothing off the plot", () => {
    const last = gf.timeline.at(-1)!;
    const end = ceilingHover(gf.timeline, size, 70, 788)!;
    expect(gf.timeline[end.index]).toBe(last);
    expect(end.cardX).toBe(788 - 10 - 176);
    expect(end.rows.map(([label]) => label)).toEqual(["Time", "Depth", "BHL ceiling", "Thal ceiling", "Divergence"]);
    expect(end.rows[4][1]).toBe(`${last.divergenceM.toFixed(1)} m`);
    expect([ceilingHover(gf.timeline, size, 70, 43), ceilingHover(gf.timeline, size, 70, 789), ceilingHover(gf.timeline.slice(0, 1), size, 70, 300)]).toEqual([null, null, null]);
  });
});
