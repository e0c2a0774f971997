import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { capturedAnswer } from "../test/engine-answers";
import type { PlanWarning } from "./engine-types";
import { GasCoverageCheck, useGasCoverageCheck, type GasCoverage } from "./gas-coverage";
import { buildPlanInput } from "./plan-input";
import type { PlanGasMix, PlanLevel } from "./plan-model";
import { NO_BREATHABLE } from "./testdata/plans";

const callEngine = vi.hoisted(() => vi.fn());
vi.mock("../shell/api", () => ({ callEngine }));

// The engine answers at most one warning here, so the two captured answers are joined.
const noBailout = capturedAnswer("check_gas_set.no_bailout").data as PlanWarning[];
const noBreathable = capturedAnswer("check_gas_set.no_breathable").data as PlanWarning[];
const bothWarnings = [...noBailout, ...noBreathable];

const plan = NO_BREATHABLE;
const withDepth = (depth: number): PlanLevel[] => [{ ...plan.levels[0], depth }];

interface Deferred {
  resolve: (warnings: PlanWarning[]) => void;
  reject: (error: Error) => void;
}

function deferredCalls(): Deferred[] {
  const calls: Deferred[] = [];
  callEngine.mockImplementation(
    () =>
      new Promise<PlanWarning[]>((resolve, reject) => {
        calls.push({ resolve, reject });
      }),
  );
  return calls;
}

beforeEach(() => {
  vi.useFakeTimers();
  callEngine.mockReset();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("GasCoverageCheck", () => {
  it("asks once, 280 ms after the last of quick edits, with the built input", async () => {
    const calls = deferredCalls();
    const states: GasCoverage[] = [];
    const check = new GasCoverageCheck((state) => states.push(state));
    for (const depth of [60, 80, 100]) {
      check.update({ levels: withDepth(depth), gasMixes: plan.gasMixes, config: plan.config });
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(callEngine).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(179);
    expect(callEngine).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(callEngine).toHaveBeenCalledTimes(1);
    expect(callEngine).toHaveBeenCalledWith("check_gas_set", { input: buildPlanInput(withDepth(100), plan.gasMixes, plan.config) });
    expect(check.current()).toEqual({ coverageError: null, warnings: [], pending: true });
    calls[0].resolve(bothWarnings);
    await vi.runAllTimersAsync();
    // Every warning is kept for the review, the bailout warning at its own severity beside the error.
    expect(check.current()).toEqual({ coverageError: noBreathable[0].message, warnings: bothWarnings, pending: false });
    expect(bothWarnings.map((warning) => warning.severity)).toEqual(["Warning", "Error"]);
    expect(states.at(-1)?.coverageError).toMatch(/^No gas can be breathed at the plan's maximum depth \(100 m\)/);
  });

  it("ignores edits that cannot change the answer", async () => {
    deferredCalls();
    const check = new GasCoverageCheck(() => {});
    check.update({ levels: plan.levels, gasMixes: plan.gasMixes, config: plan.config });
    await vi.advanceTimersByTimeAsync(300);
    const relabelled = [{ ...plan.levels[0], label: "floor", bottomTime: 40 }];
    const renamed: PlanGasMix[] = [{ ...plan.gasMixes[0], name: "Deep", color: "#e07878" }];
    check.update({ levels: relabelled, gasMixes: renamed, config: { ...plan.config, gfLow: 20 } });
    await vi.advanceTimersByTimeAsync(300);
    expect(callEngine).toHaveBeenCalledTimes(1);
    check.update({ levels: relabelled, gasMixes: [{ ...renamed[0], limitsOc: { maxPpO2Bar: 1.3 } }], config: plan.config });
    await vi.advanceTimersByTimeAsync(300);
    expect(callEngine).toHaveBeenCalledTimes(2);
  });

  it("keeps only the latest answer and counts a failure as no answer", async () => {
    const calls = deferredCalls();
    const check = new GasCoverageCheck(() => {});
    check.update({ levels: withDepth(100), gasMixes: plan.gasMixes, config: plan.config });
    await vi.advanceTimersByTimeAsync(280);
    check.update({ levels: withDepth(90), gasMixes: plan.gasMixes, config: plan.config });
    await vi.advanceTimersByTimeAsync(280);
    expect(calls).toHaveLength(2);
    calls[1].resolve(noBailout);
    calls[0].resolve(noBreathable);
    await vi.runAllTimersAsync();
    expect(check.current()).toEqual({ coverageError: null, warnings: noBailout, pending: false });

    check.update({ levels: withDepth(80), gasMixes: plan.gasMixes, config: plan.config });
    await vi.advanceTimersByTimeAsync(280);
    calls[2].reject(new Error("Command check_gas_set needs the desktop application"));
    await vi.runAllTimersAsync();
    expect(check.current()).toEqual({ coverageError: null, warnings: [], pending: false });
  });

  it("checks nothing without depth or gas", async () => {
    const check = new GasCoverageCheck(() => {});
    check.update({ levels: [], gasMixes: plan.gasMixes, config: plan.config });
    check.update({ levels: withDepth(Number.NaN), gasMixes: plan.gasMixes, config: plan.config });
    check.update({ levels: plan.levels, gasMixes: [], config: plan.config });
    await vi.runAllTimersAsync();
    expect(callEngine).not.toHaveBeenCalled();
    expect(check.current()).toEqual({ coverageError: null, warnings: [], pending: false });
  });
});

describe("useGasCoverageCheck", () => {
  it("drops an answer that arrives after unmount", async () => {
    const calls = deferredCalls();
    const { result, unmount } = renderHook(() => useGasCoverageCheck(plan.levels, plan.gasMixes, plan.config));
    expect(result.current.pending).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(280));
    expect(calls).toHaveLength(1);
    unmount();
    calls[0].resolve(noBreathable);
    await vi.runAllTimersAsync();
    expect(result.current).toEqual({ coverageError: null, warnings: [], pending: true });
  });

  it("shows the answer of a mounted page", async () => {
    const calls = deferredCalls();
    const { result } = renderHook(() => useGasCoverageCheck(plan.levels, plan.gasMixes, plan.config));
    await act(() => vi.advanceTimersByTimeAsync(280));
    await act(async () => {
      calls[0].resolve(bothWarnings);
      await vi.runAllTimersAsync();
    });
    expect(result.current).toEqual({ coverageError: noBreathable[0].message, warnings: bothWarnings, pending: false });
  });
});
