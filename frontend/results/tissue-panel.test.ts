import { describe, expect, it } from "vitest";

import type { TissueColumn } from "./tissue-columns";
import { modelDisplayName, tissueHeader, tissuePanelState, type TissuePanelInput } from "./tissue-panel";

const columns: TissueColumn[] = [{ timeMin: 1, depthM: 10, tissues: [{ compartment: 0, halfTimeMin: 5, saturationPercent: 50, isLeading: true }], leadingGfPercent: 40 }];
const scenarioColumns: TissueColumn[] = [{ ...columns[0], timeMin: 2 }];
const base: TissuePanelInput = {
  focusedLabel: null,
  unresolvable: null,
  mainColumns: columns,
  scenarioColumns: undefined,
  scenarioLoading: false,
  scenarioError: null,
  online: true,
  computedLocally: false,
  algorithmName: "Hybrid OC",
  planComputed: true,
};
const focused = { ...base, focusedLabel: "All bailout gases" };

describe("tissue panel", () => {
  it.each([
    ["an unresolvable plan", { ...base, unresolvable: { reason: "r", detail: "No gas at 400 m.", depthM: null } }, { columns: null, message: "No gas at 400 m.", loading: false }],
    ["a scenario with tissues", { ...focused, scenarioColumns }, { columns: scenarioColumns, message: null, loading: false }],
    ["a scenario being computed", { ...focused, scenarioLoading: true }, { columns: null, message: "Computing tissue loading for All bailout gases...", loading: true }],
    ["a failed scenario online", { ...focused, scenarioError: "boom" }, { columns: null, message: "Could not compute tissue loading for All bailout gases: boom", loading: false }],
    [
      "a failed scenario offline in a browser",
      { ...focused, scenarioError: "boom", online: false },
      { columns: null, message: "Tissue loading for All bailout gases is computed on Benthorix's servers, so it needs a connection. Its profile, schedule and gas figures above are already computed and stay available.", loading: false },
    ],
    ["a failed scenario offline on the desktop", { ...focused, scenarioError: "boom", online: false, computedLocally: true }, { columns: null, message: "Could not compute tissue loading for All bailout gases: boom", loading: false }],
    [
      "a scenario without tissues",
      { ...focused, scenarioColumns: [] },
      { columns: null, message: "Hybrid OC reports no per-compartment loading, so All bailout gases has no saturation graph. Its schedule, gas and profile above are unaffected.", loading: false },
    ],
    ["a scenario not fetched", focused, { columns: null, message: "Select All bailout gases again to compute its tissue loading.", loading: false }],
    ["the main plan", base, { columns, message: null, loading: false }],
    [
      "a computed plan without tissues",
      { ...base, mainColumns: [] },
      { columns: null, message: "Hybrid OC reports no per-compartment loading, so this plan has no saturation graph. Plan it on Bühlmann or Thalmann to see how each compartment loads and offgasses.", loading: false },
    ],
    ["a plan not run", { ...base, mainColumns: [], planComputed: false }, { columns: null, message: "Run the plan to see how each tissue compartment loads and offgasses.", loading: false }],
  ])("shows %s", (_name, input, expected) => {
    expect(tissuePanelState(input as TissuePanelInput)).toEqual(expected);
  });

  it("names the model and heads the view with its limit", () => {
    expect(["buhlmann", "thalmann", "hybrid", "hybrid-frontier", "thalmann-gf-solver", "vpm"].map((algorithm) => modelDisplayName({ algorithm }))).toEqual([
      "Bühlmann ZHL-16C", "Thalmann VVal-79", "Hybrid OC", "Benthorix Frontier", "Thalmann GF Calibration", "This algorithm",
    ]);
    expect(modelDisplayName({ algorithm: "thalmann", thalmannVariant: "XValHe9050" })).toBe("Thalmann XValHe9050");
    expect(tissueHeader({ algorithm: "thalmann", gfLow: 30, gfHigh: 80 })).toBe("Thalmann VVal-79 · MPTT LIMIT");
    expect(tissueHeader({ algorithm: "buhlmann", gfLow: 30, gfHigh: 80 })).toBe("Bühlmann ZHL-16C · GF 30/80");
  });
});
