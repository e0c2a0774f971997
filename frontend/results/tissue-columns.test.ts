import { describe, expect, it } from "vitest";

import type { PlanResult, RuntimeRow } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import {
  bandTop,
  bandY,
  columnSlots,
  isOverLimit,
  loadColour,
  rampStops,
  spokenTissues,
  tissueColumns,
  tissueRowHeight,
  tissueTimeStep,
  windowPercentText,
  type TissueColumn,
} from "./tissue-columns";

const rows = (capturedAnswer("plan_dive.golden_open_circuit").data as PlanResult).steps;

const cell = (compartment: number, saturationPercent: number, extra = {}) => ({
  compartment,
  halfTimeMin: 5 * (compartment + 1),
  saturationPercent,
  gfPercent: saturationPercent,
  isLeading: false,
  isControlling: false,
  ...extra,
});

describe("tissue columns", () => {
  it("takes the rows with tissues and their leading share from the engine's rows", () => {
    const columns = tissueColumns(rows);
    expect(columns).toHaveLength(rows.filter((row) => (row.tissues ?? []).length > 0).length);
    expect(columns.every((column) => column.tissues.length === 16)).toBe(true);
    expect(tissueRowHeight(columns[0].tissues.length)).toBe(18);
    const withShare = rows.find((row) => typeof row.limitUsedPercent === "number" && (row.tissues ?? []).length > 0)!;
    expect(columns.find((column) => column.timeMin === withShare.timeMin)?.leadingGfPercent).toBe(withShare.limitUsedPercent);
    const withoutShare = rows.find((row) => row.limitUsedPercent == null && (row.tissues ?? []).length > 0)!;
    const controlling = withoutShare.tissues!.find((tissue) => tissue.isControlling)!;
    expect(columns.find((column) => column.timeMin === withoutShare.timeMin)?.leadingGfPercent).toBe(controlling.gfPercent);
  });

  it("falls back to the leading compartment's share, then 0", () => {
    const row = (tissues: ReturnType<typeof cell>[]) => ({ timeMin: 1, depthM: 10, tissues } as unknown as RuntimeRow);
    expect(tissueColumns([row([cell(0, 40, { isLeading: true, gfPercent: 33 }), cell(1, 20)])])[0].leadingGfPercent).toBe(33);
    expect(tissueColumns([row([cell(0, 40)])])[0].leadingGfPercent).toBe(0);
    expect(tissueColumns([row([])])).toEqual([]);
  });

  it("lays out slots, a single column filling the plot", () => {
    expect(columnSlots([{ timeMin: 12 }], 492)).toEqual([{ x: 64, width: 399.5 }]);
    const slots = columnSlots([{ timeMin: 0 }, { timeMin: 1 }, { timeMin: 2 }, { timeMin: 3 }], 492);
    expect(slots.map((slot) => slot.x)).toEqual([64, 164, 264, 364]);
    expect(slots.at(-1)!.x + slots.at(-1)!.width).toBe(463.5);
    expect([16, 9, 8, 5, 4, 3].map(tissueRowHeight)).toEqual([18, 18, 28, 28, 40, 40]);
  });

  it("hatches a load over 100 % and lifts the band's top to it; a negative share sits on the 0 line", () => {
    const columns: TissueColumn[] = [
      { timeMin: 0, depthM: 0, tissues: [], leadingGfPercent: 40 },
      { timeMin: 1, depthM: 30, tissues: [], leadingGfPercent: 130 },
      { timeMin: 2, depthM: 20, tissues: [], leadingGfPercent: -12 },
    ];
    expect(bandTop(columns)).toBe(130);
    expect(bandTop(columns.slice(0, 1))).toBe(100);
    expect([bandY(130, 130), bandY(-12, 130), bandY(0, 130)]).toEqual([18, 54, 54]);
    expect([isOverLimit(130), isOverLimit(100), isOverLimit(Number.NaN)]).toEqual([true, false, false]);
    expect([windowPercentText(-12), windowPercentText(Number.NaN), windowPercentText(null), windowPercentText(64.25)]).toEqual(["Below ambient", "-", "-", "64.3 %"]);
  });

  it("colours loads along the ramp, the theme's stops read from their roles", () => {
    const stops = rampStops(["rgb(19, 40, 79)", "rgb(42, 120, 214)", "rgb(205, 226, 251)"]);
    expect([0, 25, 50, 75, 100, 130, -5].map((percent) => loadColour(percent, stops))).toEqual([
      "rgb(19, 40, 79)", "rgb(31, 80, 147)", "rgb(42, 120, 214)", "rgb(124, 173, 233)", "rgb(205, 226, 251)", "rgb(205, 226, 251)", "rgb(19, 40, 79)",
    ]);
    expect(rampStops(["#fff", "nonsense", undefined])).toEqual([[255, 255, 255], [42, 120, 214], [205, 226, 251]]);
  });

  it("steps the time labels and speaks the peak", () => {
    expect([30, 31, 80, 81, 150, 151].map(tissueTimeStep)).toEqual([5, 10, 10, 20, 20, 30]);
    const columns = tissueColumns([
      { timeMin: 0, depthM: 0, tissues: [cell(0, 20), cell(1, 30, { isLeading: true })] },
      { timeMin: 10, depthM: 30, tissues: [cell(0, 112, { isLeading: true }), cell(1, 112)] },
    ] as unknown as RuntimeRow[]);
    expect(spokenTissues(columns, "mptt")).toBe(
      "Tissue saturation heat map over 10 min, 2 compartments. Peak load C1 at 112.0 % of its MPTT limit, at 10 min, over the limit. Use the left and right arrow keys to read each minute, or open the table.",
    );
    expect(spokenTissues([], "gf")).toBe("Tissue saturation, no data.");
  });
});
