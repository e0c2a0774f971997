// The result half against the real engine: every engine call goes through a bridge that holds it
// until the test releases it, then `benthorix-cli serve` answers it.
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { CcrBailoutResult, PlanInput, PlanResult } from "../planner/engine-types";
import { buildPlanInput } from "../planner/plan-input";
import type { PlanRecord } from "../planner/plan-model";
import { createPlanStore } from "../planner/plan-store";
import { DeferringBridge, installBridge } from "../test/deferring-bridge";
import { engineServers } from "../test/engine-servers";
import { toChartStep } from "./chart-step";
import { keyFigures } from "./key-figures";
import { displayedDiveSteps, displayedSummary, scenarioIds } from "./plan-results";
import { mountReplanTrigger, mountScenarioTrigger } from "./plan-triggers";
import { CCR_80M, TRIMIX_REFERENCE } from "./testdata/plans";

const ENGINE_TIMEOUT_MS = 120_000;

const engines = engineServers();
let bridge: DeferringBridge;
let uninstall: () => void;
const scratch = mkdtempSync(join(tmpdir(), "benthorix-results-"));

afterAll(() => {
  rmSync(scratch, { recursive: true, force: true });
});

beforeEach(() => {
  bridge = new DeferringBridge(engines.url);
  uninstall = installBridge(bridge);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  uninstall();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function openStore(...plans: PlanRecord[]) {
  const store = createPlanStore();
  store.getState().hydrateLocalPlans(plans);
  store.getState().setActivePlan(plans[0].id);
  return store;
}

/** What `benthorix-cli plan_dive` prints for an input. */
async function cliPlanDive(input: PlanInput): Promise<PlanResult> {
  const file = join(scratch, `input-${Math.random().toString(36).slice(2)}.json`);
  writeFileSync(file, JSON.stringify({ input }));
  const { stdout } = await promisify(execFile)(process.env.BENTHORIX_CLI_BIN as string, ["plan_dive", file], {
    env: { ...process.env, XDG_STATE_HOME: scratch },
    maxBuffer: 256 * 1024 * 1024,
  });
  return JSON.parse(stdout) as PlanResult;
}

describe("runPlan", () => {
  it("holds the engine's rows for the built input, converted, and writes the summary to the plan", async () => {
    const store = openStore(TRIMIX_REFERENCE);
    const run = store.getState().runPlan();
    expect(store.getState().planLoading).toBe(true);
    expect(bridge.held.map((call) => call.cmd)).toEqual(["plan_dive"]);
    const sent = bridge.held[0].args.input as PlanInput;
    expect(sent).toEqual(buildPlanInput(TRIMIX_REFERENCE.levels, TRIMIX_REFERENCE.gasMixes, store.getState().config, { includeTissues: true }));
    await bridge.release();
    await run;
    const printed = await cliPlanDive(sent);
    const state = store.getState();
    expect(state.planLoading).toBe(false);
    expect(state.plannerSteps).toEqual(printed.steps);
    expect(state.diveSteps).toEqual(printed.steps.map(toChartStep));
    expect(state.planSummary).toEqual(printed.summary);
    expect(state.planWarnings).toEqual(printed.warnings);
    expect(state.plans[0].summary).toEqual(printed.summary);
    expect(state.diveSteps.find((step) => step.time === 20)?.depth).toBe(60);
  }, ENGINE_TIMEOUT_MS);

  it("keeps the old schedule beside the error when a later run fails", async () => {
    const store = openStore(TRIMIX_REFERENCE);
    bridge.passThrough = true;
    await store.getState().runPlan();
    const good = store.getState().plannerSteps;
    bridge.engineUrl = engines.deadUrl;
    await store.getState().runPlan();
    const state = store.getState();
    expect(state.planError).toEqual(expect.any(String));
    expect(state.planError).not.toBe("");
    expect(state.planLoading).toBe(false);
    expect(state.plannerSteps).toBe(good);
    expect(console.error).toHaveBeenCalledWith("[runPlan] planner failed:", state.planError);
  }, ENGINE_TIMEOUT_MS);

  it("holds a plan the engine cannot schedule as an unresolvable result", async () => {
    const store = openStore(TRIMIX_REFERENCE);
    store.getState().updateLevel(1, { depth: 400 });
    bridge.passThrough = true;
    await store.getState().runPlan();
    const state = store.getState();
    const printed = await cliPlanDive(bridge.calls[0].args.input as PlanInput);
    expect(printed.summary.unresolvable?.detail).toEqual(expect.any(String));
    expect(state.planError).toBeNull();
    expect(state.planSummary?.unresolvable).toEqual(printed.summary.unresolvable);
    expect(keyFigures(state.planSummary)).toEqual([]);
  }, ENGINE_TIMEOUT_MS);

  it("applies only the latest run's answer", async () => {
    const store = openStore(TRIMIX_REFERENCE);
    const first = store.getState().runPlan();
    store.getState().updateLevel(1, { bottomTime: 10 });
    const second = store.getState().runPlan();
    const [older, newer] = bridge.held.splice(0);
    await newer.release();
    await older.release();
    await Promise.all([first, second]);
    const printed = await cliPlanDive(newer.args.input as PlanInput);
    expect(store.getState().plannerSteps).toEqual(printed.steps);
    expect(store.getState().planLoading).toBe(false);
  }, ENGINE_TIMEOUT_MS);
});

describe("re-plan trigger", () => {
  it("starts one run 300 ms after the last of two edits 200 ms apart, and one after mounting", async () => {
    vi.useFakeTimers();
    const store = openStore(TRIMIX_REFERENCE);
    const unmount = mountReplanTrigger(store);
    vi.advanceTimersByTime(300);
    expect(bridge.count("plan_dive")).toBe(1);
    store.getState().updateLevel(1, { bottomTime: 21 });
    vi.advanceTimersByTime(200);
    store.getState().updateConfig({ gfHigh: 75 });
    vi.advanceTimersByTime(299);
    expect(bridge.count("plan_dive")).toBe(1);
    vi.advanceTimersByTime(1);
    expect(bridge.count("plan_dive")).toBe(2);
    expect((bridge.calls[1].args.input as PlanInput).config.gfHigh).toBe(0.75);
    store.getState().updateLevel(1, { bottomTime: 22 });
    unmount();
    vi.advanceTimersByTime(1000);
    expect(bridge.count("plan_dive")).toBe(2);
  });
});

describe("scenarios", () => {
  async function plannedRebreather() {
    const store = openStore(CCR_80M);
    bridge.passThrough = true;
    await store.getState().runPlan();
    bridge.passThrough = false;
    return store;
  }

  it("holds the scenarios and one scenario's tissue loading, fetched once however often it is chosen", async () => {
    const store = await plannedRebreather();
    const run = store.getState().runBailout();
    expect(store.getState().bailoutLoading).toBe(true);
    await bridge.release("plan_ccr_bailout");
    await run;
    const output = store.getState().bailoutOutput as CcrBailoutResult;
    expect(output.scenarios.length).toBeGreaterThan(0);
    const id = output.scenarios[0].id;
    const first = store.getState().setSelectedBailoutId(id);
    const again = store.getState().setSelectedBailoutId(id);
    expect(store.getState().scenarioTissuesLoading).toBe(true);
    await bridge.release("plan_scenario_tissues");
    await Promise.all([first, again]);
    await store.getState().setSelectedBailoutId(id);
    expect(bridge.count("plan_scenario_tissues")).toBe(1);
    const tissues = store.getState().scenarioTissues;
    expect(tissues?.scenarioId).toBe(id);
    expect(tissues?.steps.some((step) => step.tissues.length > 0)).toBe(true);
    expect(bridge.calls.at(-1)?.args).toEqual({ input: bridge.calls.find((c) => c.cmd === "plan_ccr_bailout")?.args.input, scenarioId: id });

    // A new scenario run keeps the selection and loads its tissues again.
    const rerun = store.getState().runBailout();
    await bridge.settle();
    await rerun;
    expect(store.getState().selectedBailoutId).toBe(id);
    expect(bridge.count("plan_scenario_tissues")).toBe(2);
    expect(store.getState().scenarioTissues?.scenarioId).toBe(id);

    store.getState().setSelectedBailoutId(null);
    expect([store.getState().selectedBailoutId, store.getState().scenarioTissues]).toEqual(["loop", null]);
  }, ENGINE_TIMEOUT_MS);

  it("falls back to the loop when the new answer lacks the selected scenario, and fetches no tissues", async () => {
    const store = await plannedRebreather();
    store.setState({ selectedBailoutId: "no-such-scenario" });
    bridge.passThrough = true;
    await store.getState().runBailout();
    expect(store.getState().selectedBailoutId).toBe("loop");
    expect(scenarioIds(store.getState().bailoutOutput).size).toBeGreaterThan(0);
    expect(bridge.count("plan_scenario_tissues")).toBe(0);
  }, ENGINE_TIMEOUT_MS);

  it("drops a scenario answer for an input edited while it was on its way, and runs the scenarios again", async () => {
    const store = await plannedRebreather();
    const unmount = mountScenarioTrigger(store);
    expect(bridge.held.map((call) => call.cmd)).toEqual(["plan_ccr_bailout"]);
    const stale = bridge.held.shift()!;
    store.getState().updateLevel(1, { bottomTime: 20 });
    const replan = store.getState().runPlan();
    // The trigger asks again at once, for the edited plan.
    const fresh = bridge.held.filter((call) => call.cmd === "plan_ccr_bailout");
    expect(fresh).toHaveLength(1);
    expect((fresh[0].args.input as PlanInput).levels[0].bottomTimeMin).toBe(20);
    await stale.release();
    expect(store.getState().bailoutOutput).toBeNull();
    expect(store.getState().bailoutLoading).toBe(true);
    await bridge.settle();
    await replan;
    unmount();
    const output = store.getState().bailoutOutput;
    expect(output).not.toBeNull();
    expect(bridge.count("plan_ccr_bailout")).toBe(2);
  }, ENGINE_TIMEOUT_MS);

  it("drops a tissue answer released after a newer main run", async () => {
    const store = await plannedRebreather();
    bridge.passThrough = true;
    await store.getState().runBailout();
    bridge.passThrough = false;
    const id = store.getState().bailoutOutput!.scenarios[0].id;
    void store.getState().setSelectedBailoutId(id);
    const held = bridge.held.shift()!;
    const replan = store.getState().runPlan();
    await held.release();
    expect([store.getState().scenarioTissues, store.getState().scenarioTissuesLoading]).toEqual([null, false]);
    await bridge.settle();
    await replan;
  }, ENGINE_TIMEOUT_MS);
});

describe("changing plans", () => {
  it("shows no analysis of the previous plan when the newly opened plan's run fails", async () => {
    const hybrid: PlanRecord = { ...TRIMIX_REFERENCE, id: "hybrid", config: { ...TRIMIX_REFERENCE.config, algorithm: "hybrid" } };
    const other: PlanRecord = { ...TRIMIX_REFERENCE, id: "other" };
    const store = openStore(hybrid, other);
    bridge.passThrough = true;
    await store.getState().runPlan();
    expect(store.getState().hybridOutput).not.toBeNull();
    store.getState().setActivePlan("other");
    bridge.engineUrl = engines.deadUrl;
    await store.getState().runPlan();
    const state = store.getState();
    expect(state.planError).not.toBeNull();
    expect([state.hybridOutput, state.gfSolverOutput, state.planSeries, state.plannerSteps]).toEqual([null, null, null, []]);
  }, ENGINE_TIMEOUT_MS);

  it("drops an answer for a plan that is no longer open", async () => {
    const store = openStore(TRIMIX_REFERENCE, { ...CCR_80M });
    const run = store.getState().runPlan();
    store.getState().setActivePlan(CCR_80M.id);
    await bridge.release();
    await run;
    const state = store.getState();
    expect([state.plannerSteps, state.planLoading]).toEqual([[], false]);
    expect(state.plans.find((plan) => plan.id === TRIMIX_REFERENCE.id)?.summary).toBeUndefined();
  }, ENGINE_TIMEOUT_MS);
});

describe("variations", () => {
  it("saves a variation with other gradient factors as a new open plan holding its results", async () => {
    const store = openStore(TRIMIX_REFERENCE);
    bridge.passThrough = true;
    const id = await store.getState().saveVariation("GF 40/85", { gfLow: 40, gfHigh: 85 });
    const state = store.getState();
    const saved = state.plans.find((plan) => plan.id === id)!;
    expect(state.plans).toHaveLength(2);
    expect(state.activePlanId).toBe(id);
    expect([saved.meta.name, saved.config.gfLow, saved.config.gfHigh, saved.variations]).toEqual(["GF 40/85", 40, 85, []]);
    const printed = await cliPlanDive(bridge.calls[0].args.input as PlanInput);
    expect(state.plannerSteps).toEqual(printed.steps);
    expect(state.planSummary).toEqual(printed.summary);
    expect(saved.summary).toEqual(printed.summary);
    expect([state.planLoading, state.planError, state.config.gfLow]).toEqual([false, null, 40]);
  }, ENGINE_TIMEOUT_MS);

  it("rejects with the failure's text and changes nothing when the engine cannot be reached", async () => {
    const store = openStore(TRIMIX_REFERENCE);
    bridge.passThrough = true;
    bridge.engineUrl = engines.deadUrl;
    const before = store.getState();
    const failure = await store.getState().saveVariation("GF 40/85", { gfLow: 40, gfHigh: 85 }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).not.toBe("");
    expect(store.getState()).toBe(before);
  }, ENGINE_TIMEOUT_MS);

  it("adds and deletes a variation, and previews one until the next main run", async () => {
    const store = openStore(TRIMIX_REFERENCE);
    const added = store.getState().addVariation(TRIMIX_REFERENCE.id, { name: "shorter", levels: [{ depth: 60, bottomTime: 12 }], gfLow: 40, gfHigh: 85 })!;
    expect(added.id).toMatch(/^[0-9a-f-]{36}$/);
    expect(new Date(added.createdAt).toISOString()).toBe(added.createdAt);
    expect(store.getState().plans[0].variations).toEqual([added]);

    bridge.passThrough = true;
    await store.getState().selectVariation(added.id);
    let state = store.getState();
    const sent = bridge.calls[0].args.input as PlanInput;
    expect([sent.levels, sent.config.gfLow, sent.config.gfHigh]).toEqual([[{ depthM: 60, bottomTimeMin: 12 }], 0.4, 0.85]);
    expect(state.previewVariationId).toBe(added.id);
    expect(state.previewDiveSteps.length).toBeGreaterThan(0);
    expect(displayedDiveSteps(state)).toBe(state.previewDiveSteps);
    expect(displayedSummary(state)).toBe(state.previewPlanSummary);

    bridge.passThrough = false;
    const run = store.getState().runPlan();
    state = store.getState();
    expect([state.previewVariationId, state.previewDiveSteps, state.previewPlanSummary]).toEqual([null, [], null]);
    await bridge.settle();
    await run;

    store.getState().deleteVariation(TRIMIX_REFERENCE.id, added.id);
    expect(store.getState().plans[0].variations).toEqual([]);
  }, ENGINE_TIMEOUT_MS);

  it("drops a preview answer released after a newer main run", async () => {
    const store = openStore(TRIMIX_REFERENCE);
    const added = store.getState().addVariation(TRIMIX_REFERENCE.id, { gfLow: 40, gfHigh: 85 })!;
    const preview = store.getState().selectVariation(added.id);
    const held = bridge.held.shift()!;
    const run = store.getState().runPlan();
    await held.release();
    await preview;
    expect([store.getState().previewDiveSteps, store.getState().previewLoading]).toEqual([[], false]);
    await bridge.settle();
    await run;
  }, ENGINE_TIMEOUT_MS);
});

