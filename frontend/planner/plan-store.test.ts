import { describe, expect, it } from "vitest";

import { capturedAnswer } from "../test/engine-answers";
import type { PlanResult, PlanSummary } from "./engine-types";
import { defaultPlannerConfig, type PlanMeta, type PlanRecord } from "./plan-model";
import { aiPlanImport, createPlanStore } from "./plan-store";

const storedSummary = (capturedAnswer("plan_dive.trimix_60m_20min").data as PlanResult).summary;
const computedSummary = (capturedAnswer("plan_dive.ccr_80m_25min").data as PlanResult).summary;

const meta = (name: string): PlanMeta => ({ name, date: "", time: "", location: "", invitees: [] });

const record = (id: string, fields: Partial<PlanRecord> = {}): PlanRecord => ({
  id,
  meta: meta(id),
  levels: [{ id: 1, depth: 30, bottomTime: 20, label: "" }],
  gasMixes: [],
  config: defaultPlannerConfig(),
  variations: [],
  ...fields,
});

function storeWith(plans: PlanRecord[], open?: string) {
  const store = createPlanStore();
  store.getState().hydrateLocalPlans(plans);
  if (open) store.getState().setActivePlan(open);
  return store;
}

describe("plan lifecycle", () => {
  it("creates a rebreather plan from the defaults with its oxygen row and overrun table", () => {
    const store = createPlanStore();
    store.getState().setPlannerActiveSection("gases");
    const plan = store.getState().createPlan(meta("Deep"), { ccrMode: true, surfaceIntervalOverrideMin: 90 });
    const state = store.getState();
    expect(plan.id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(state.plans).toEqual([plan]);
    expect([state.activePlanId, state.planMeta, state.plannerActiveSection, state.planFromAI, state.planSummary]).toEqual([
      plan.id, meta("Deep"), "profile", false, null,
    ]);
    expect(state.levels).toEqual([{ id: 1, depth: 30, bottomTime: 20, label: "" }]);
    expect(state.gasMixes.map((mix) => [mix.id, mix.name, mix.useType, mix.cylinders])).toEqual([
      [1, "Air", "Onboard Diluent", { sizeL: 3, count: 1, workingPressureBar: 200, mount: "onboard" }],
      [2, "O₂", "CCR Oxygen", { sizeL: 3, count: 1, workingPressureBar: 200, mount: "onboard" }],
    ]);
    expect(state.config).toMatchObject({ ccrMode: true, surfaceIntervalOverrideMin: 90, ccrO2RowSeeded: true });
    expect(state.config.overrunConfig).toEqual({
      enabled: true,
      rows: [
        { extraTimeMin: 5, extraDepthM: 3 },
        { extraTimeMin: 5, extraDepthM: 6 },
      ],
    });
    expect(plan.variations).toEqual([]);
  });

  it("never brings back an oxygen row the diver deleted", () => {
    const store = createPlanStore();
    store.getState().createPlan(meta("a"), { ccrMode: true });
    store.getState().removeGasMix(2);
    store.getState().updateConfig({ gfLow: 30 });
    store.getState().setPlanMeta(meta("a"), { gfHigh: 80 });
    expect(store.getState().gasMixes.map((mix) => mix.useType)).toEqual(["Onboard Diluent"]);
    expect(store.getState().config).toMatchObject({ gfLow: 30, gfHigh: 80 });
  });

  it("opens the first remaining plan when the open one is deleted, keeping the section", () => {
    const store = storeWith([record("a", { serverPlanId: "s-a" }), record("b", { summary: storedSummary }), record("c")], "a");
    store.getState().setPlannerActiveSection("gases");
    store.getState().deletePlan("a");
    const state = store.getState();
    expect(state.plans.map((plan) => plan.id)).toEqual(["b", "c"]);
    expect([state.activePlanId, state.planMeta?.name, state.plannerActiveSection, state.planSummary]).toEqual(["b", "b", "gases", storedSummary]);
    expect(state.deletedServerPlanIds).toEqual(["s-a"]);
  });

  it("leaves nothing open after the only plan goes, and records its server id once", () => {
    const store = storeWith([record("a", { serverPlanId: "s-a" })], "a");
    store.getState().tombstoneServerPlans(["s-a"]);
    store.getState().deletePlan("a");
    store.getState().deletePlan("a");
    const state = store.getState();
    expect([state.plans, state.activePlanId, state.planMeta, state.planFromAI, state.planSummary]).toEqual([[], null, null, false, null]);
    expect(state.deletedServerPlanIds).toEqual(["s-a"]);
  });

  it("commits the summary the result half holds, else the entry's own", () => {
    const store = storeWith([record("a", { summary: storedSummary }), record("b")], "a");
    expect(store.getState().commitActivePlan()?.summary).toBe(storedSummary);
    store.getState().clearResults(computedSummary);
    store.getState().updateLevel(1, { depth: 45 });
    const committed = store.getState().commitActivePlan();
    expect(committed?.summary).toBe(computedSummary);
    expect(committed?.levels[0].depth).toBe(45);
    expect(store.getState().plans[0]).toBe(committed);
    store.getState().clearResults(null);
    expect(store.getState().commitActivePlan()?.summary).toBe(computedSummary);
    store.getState().setActivePlan("b");
    expect(store.getState().commitActivePlan()).not.toHaveProperty("summary");
  });

  it("commits nothing without an open listed plan", () => {
    const store = createPlanStore();
    expect(store.getState().commitActivePlan()).toBeNull();
    store.getState().setActivePlan("missing");
    expect(store.getState().activePlanId).toBeNull();
  });

  it("lets no subscriber see a newly opened plan beside the previous results", () => {
    const store = storeWith([record("a"), record("b", { summary: storedSummary })], "a");
    store.getState().clearResults(computedSummary);
    const seen: [string | null, PlanSummary | null][] = [];
    store.subscribe((state) => seen.push([state.activePlanId, state.planSummary]));
    store.getState().setActivePlan("b");
    store.getState().createPlan(meta("c"));
    expect(seen.filter(([id]) => id === "b").every(([, summary]) => summary === storedSummary)).toBe(true);
    expect(seen.at(-1)?.[1]).toBeNull();
  });

  it("names the open plan by setPlanMeta, or lists a new one", () => {
    const store = createPlanStore();
    store.getState().setLevels([{ depth: 25, bottomTime: 30 }]);
    store.getState().setPlanMeta(meta("fresh"), { ccrMode: true });
    const state = store.getState();
    expect(state.plans).toHaveLength(1);
    expect(state.plans[0]).toMatchObject({ id: state.activePlanId, meta: meta("fresh"), levels: state.levels });
    expect(state.gasMixes.map((mix) => mix.useType)).toEqual(["CCR Oxygen"]);
  });
});

describe("editing the working copy", () => {
  it("allocates ids above the largest and renumbers only through setLevels", () => {
    const store = createPlanStore();
    const state = () => store.getState();
    for (let i = 0; i < 3; i++) state().addGasMix({ name: "g", o2: 21, he: 0, color: "#4a9eca", useType: "Bottom Gas" });
    state().removeGasMix(2);
    state().addGasMix({ id: 1, name: "g", o2: 32, he: 0, color: "#4a9eca", useType: "Bottom Gas" });
    expect(state().gasMixes.map((mix) => mix.id)).toEqual([1, 3, 4]);

    state().addLevel();
    state().addLevel();
    state().removeLevel(1);
    state().addLevel();
    expect(state().levels).toEqual([
      { id: 2, depth: 20, bottomTime: 15, label: "" },
      { id: 3, depth: 20, bottomTime: 15, label: "" },
    ]);
    state().setLevels([{ depth: Number.NaN, bottomTime: 12 }, { depth: 40, bottomTime: Number.POSITIVE_INFINITY }]);
    expect(state().levels).toEqual([
      { id: 1, depth: 20, bottomTime: 12, label: "" },
      { id: 2, depth: 40, bottomTime: 15, label: "" },
    ]);
  });

  it("drops non-finite patch values and ignores unknown ids", () => {
    const store = createPlanStore();
    const state = () => store.getState();
    state().addLevel();
    state().addGasMix({ name: "g", o2: 21, he: 0, color: "#4a9eca", useType: "Bottom Gas" });
    state().updateLevel(1, { depth: Number.NaN, label: "floor", id: 9 });
    state().updateLevel(7, { depth: 50 });
    expect(state().levels).toEqual([{ id: 1, depth: 20, bottomTime: 15, label: "floor" }]);
    state().updateGasMix(1, { o2: Number.NaN, limitsOc: { maxPpO2Bar: Number.NaN }, name: "Air" });
    state().updateGasMix(5, { o2: 50 });
    expect(state().gasMixes).toEqual([{ id: 1, name: "Air", o2: 21, he: 0, color: "#4a9eca", useType: "Bottom Gas" }]);
    const before = state().config;
    state().updateConfig({ ascentRates: { maxDepthToFirstStop: Number.NaN, betweenStops: 3, lastStopToSurface: 1 }, gfLow: 25 });
    expect(state().config.ascentRates).toBe(before.ascentRates);
    expect(state().config.gfLow).toBe(25);
  });
});

describe("sync merges", () => {
  it("upserts server plans around the open, pending and deleted ones", () => {
    const open = record("open", { serverPlanId: "s-open" });
    const store = storeWith([open, record("other", { serverPlanId: "s-other" }), record("pending", { serverPlanId: "s-pending" })], "open");
    store.getState().tombstoneServerPlans(["s-gone"]);
    store.getState().updateLevel(1, { depth: 33 });
    const working = store.getState().levels;
    store.getState().upsertServerPlans(
      [
        record("server-1", { serverPlanId: "s-open", meta: meta("server copy") }),
        record("server-2", { serverPlanId: "s-other", meta: meta("renamed") }),
        record("server-3", { serverPlanId: "s-pending", meta: meta("stale") }),
        record("server-4", { serverPlanId: "s-gone" }),
        record("server-5", { serverPlanId: "s-new" }),
      ],
      ["pending"],
    );
    const state = store.getState();
    expect(state.plans.map((plan) => [plan.id, plan.meta.name])).toEqual([
      ["open", "open"],
      ["other", "renamed"],
      ["pending", "pending"],
      ["server-5", "server-5"],
    ]);
    expect(state.plans[0]).toBe(open);
    expect(state.levels).toBe(working);
  });

  it("reconciles only linked, settled, closed plans and returns them", () => {
    const store = storeWith(
      [record("open", { serverPlanId: "x1" }), record("local"), record("pending", { serverPlanId: "x2" }), record("gone", { serverPlanId: "x3" }), record("kept", { serverPlanId: "x4" })],
      "open",
    );
    const removed = store.getState().reconcileServerPlans(["x4"], new Set(["pending"]));
    expect(removed.map((plan) => plan.id)).toEqual(["gone"]);
    expect(store.getState().plans.map((plan) => plan.id)).toEqual(["open", "local", "pending", "kept"]);
  });

  it("hydrates, links, sets status and ensures plans by id", () => {
    const store = storeWith([record("a")]);
    store.getState().hydrateLocalPlans([record("c"), record("a", { meta: meta("dup") }), record("b")]);
    expect(store.getState().plans.map((plan) => [plan.id, plan.meta.name])).toEqual([["a", "a"], ["c", "c"], ["b", "b"]]);
    store.getState().linkPlanToServer("c", "s-c");
    store.getState().setPlanStatus("b", "finalized");
    store.getState().linkPlanToServer("zz", "s-zz");
    store.getState().ensurePlan(record("a", { meta: meta("again") }));
    store.getState().ensurePlan(record("d"));
    const plans = store.getState().plans;
    expect(plans.map((plan) => [plan.id, plan.meta.name, plan.serverPlanId, plan.status])).toEqual([
      ["a", "a", undefined, undefined],
      ["c", "c", "s-c", undefined],
      ["b", "b", undefined, "finalized"],
      ["d", "d", undefined, undefined],
    ]);
  });
});

describe("assistant import", () => {
  it("names, colours and maps the suggested gases and numbers everything from 1", () => {
    const plan = aiPlanImport(
      {
        meta: { name: "Suggested" },
        levels: [{ depth: 60, bottomTime: 20 }, { depth: 50, bottomTime: 5, label: "up" }],
        gasMixes: [
          { o2: 18, he: 45, useType: "diluent_bailout" },
          { o2: 21, he: 0, useType: "nonsense" },
          { o2: 32, he: 0, useType: "deco", switchDepth: 30, maxPpO2: 1.5 },
        ],
        gfLow: 30,
      },
      defaultPlannerConfig(),
    );
    expect(plan.levels).toEqual([
      { id: 1, depth: 60, bottomTime: 20, label: "" },
      { id: 2, depth: 50, bottomTime: 5, label: "up" },
    ]);
    expect(plan.gasMixes).toEqual([
      { id: 1, name: "Trimix 18/45", o2: 18, he: 45, color: "#4a9eca", useType: "Diluent + Bailout" },
      { id: 2, name: "Air", o2: 21, he: 0, color: "#64c88c", useType: "Bottom Gas" },
      { id: 3, name: "Nitrox 32", o2: 32, he: 0, color: "#d4b832", useType: "Deco Gas", switchDepth: 30, maxPpO2: 1.5 },
    ]);
    expect(plan.meta).toEqual({ ...meta("Suggested") });
    expect(plan.config).toMatchObject({ gfLow: 30, gfHigh: 70, ccrMode: false, ccrO2RowSeeded: false });
    expect(plan.config.overrunConfig?.rows).toHaveLength(2);
  });

  it("gives a rebreather suggestion its oxygen row and opens it flagged", () => {
    const store = createPlanStore();
    store.getState().updateConfig({ ccrMode: true });
    const plan = store.getState().loadFromAI({ levels: [{ depth: 45, bottomTime: 30 }], gasMixes: [{ o2: 10, he: 50, useType: "ccr_diluent" }] });
    const state = store.getState();
    expect(plan.gasMixes.map((mix) => [mix.id, mix.useType])).toEqual([
      [1, "Onboard Diluent"],
      [2, "CCR Oxygen"],
    ]);
    expect([state.activePlanId, state.planFromAI, state.plannerActiveSection, plan.config.ccrO2RowSeeded]).toEqual([plan.id, true, "profile", true]);
    store.getState().clearAIFlag();
    expect(store.getState().planFromAI).toBe(false);
  });
});
