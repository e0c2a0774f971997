import { describe, expect, it } from "vitest";

import type { CcrBailoutResult } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import { scenarioCriticalItems, scenarioItemMessage } from "./finalize-scenarios";

const trimix = capturedAnswer("plan_ccr_bailout.trimix_60m_20min").data as CcrBailoutResult;
const ccr = capturedAnswer("plan_ccr_bailout.ccr_80m_25min").data as CcrBailoutResult;
const unbreathable = capturedAnswer("plan_ccr_bailout.pdf_ccr_unbreathable").data as CcrBailoutResult;

describe("scenario items of the finalize step", () => {
  it("lists every scenario with criticals of its own, in the picker's order, and skips clean ones", () => {
    expect(scenarioCriticalItems(trimix, false).map((item) => item.message)).toEqual([
      "Without any deco gas: 1 critical warning",
      "Without 50%: 1 critical warning",
    ]);
    // A bailout is named with its bail point, as the closed picker names it: no header stands above it here.
    expect(scenarioCriticalItems(unbreathable, true).map((item) => [item.id, item.message])).toEqual([
      ["all", "Bailout · All bailout gases · 80 m @ 24 min: 7 critical warnings"],
      ["g2", "Bailout · 50% · 80 m @ 24 min: 8 critical warnings"],
      ["g3", "Bailout · 100% · 80 m @ 24 min: 4 critical warnings"],
    ]);
  });

  it("counts one critical per message, as the review lists them", () => {
    // The engine repeats one counterdiffusion text for two switches; the review lists it once.
    const [item] = scenarioCriticalItems(ccr, true);
    const errors = ccr.scenarios[0].output.warnings.filter((warning) => warning.severity === "Error");
    expect(new Set(errors.map((warning) => warning.message)).size).toBe(item.critical);
    expect(item.message).toBe(`Bailout · 15/55 · 80 m @ 29 min: ${item.critical} critical warnings`);
  });

  it("counts a scenario without a schedule, and changes the key when its criticals change", () => {
    const run: CcrBailoutResult = structuredClone(trimix);
    const lost = run.lossOfDeco[2];
    lost.output.summary = { ...lost.output.summary, unresolvable: { reason: "neverClears", detail: "The ceiling never clears." } } as never;
    const items = scenarioCriticalItems(run, false);
    expect(items.map((item) => item.message)).toContain("Without 100%: no schedule, 1 critical warning");
    const before = scenarioCriticalItems(trimix, false)[0].key;
    run.lossOfDeco[0].output.warnings = [];
    expect(scenarioCriticalItems(run, false).some((item) => item.key === before)).toBe(false);
  });

  it("has nothing to add without a run", () => {
    expect(scenarioCriticalItems(null, true)).toEqual([]);
    expect(scenarioItemMessage("Loop +5 min", 2, false)).toBe("Loop +5 min: 2 critical warnings");
  });
});
