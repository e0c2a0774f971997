import { describe, expect, it } from "vitest";

import { defaultPlannerConfig, type PlanRecord } from "./plan-model";
import { landingPlan, PlanRouteWatcher, type PlanRouteInput } from "./plan-route-sync";

const plan = (id: string, fields: Partial<PlanRecord> = {}, date = ""): PlanRecord => ({
  id,
  meta: { name: id, date, time: "10:00", location: "", invitees: [] },
  levels: [],
  gasMixes: [],
  config: defaultPlannerConfig(),
  variations: [],
  ...fields,
});

const plans = [plan("a", { serverPlanId: "s-a" }, "2026-01-02"), plan("b", {}, "2026-03-01"), plan("c", { status: "finalized" }, "2027-01-01")];
const base: PlanRouteInput = { path: "/plans", plans, activePlanId: null, plansReady: false, isWide: true, sharedPlanShown: false };
const now = new Date(2026, 5, 1);

describe("the plans route watcher", () => {
  it("follows a table of paths and store changes", () => {
    type Step = { input: Partial<PlanRouteInput>; want: object };
    const cases: Array<{ name: string; steps: Step[] }> = [
      { name: "a path id by local id", steps: [{ input: { path: "/plans/b" }, want: { activate: "b" } }] },
      { name: "a path id by server id keeps the path", steps: [{ input: { path: "/plans/s-a" }, want: { activate: "a" } }] },
      {
        name: "an unknown id waits for the plans, then gives way once",
        steps: [
          { input: { path: "/plans/zz" }, want: {} },
          { input: { path: "/plans/zz", plansReady: true }, want: { replace: "/plans" } },
          { input: { path: "/plans/zz", plansReady: true, plans: [...plans] }, want: {} },
        ],
      },
      {
        name: "the path follows a changed open plan",
        steps: [
          { input: { path: "/plans/a", activePlanId: "a", plansReady: true }, want: {} },
          { input: { path: "/plans/a", activePlanId: "b", plansReady: true }, want: { navigate: "/plans/b" } },
        ],
      },
      {
        name: "deleting the last open plan goes to the bare route",
        steps: [
          { input: { path: "/plans/a", activePlanId: "a", plansReady: true }, want: {} },
          { input: { path: "/plans/a", activePlanId: null, plansReady: true, plans: [] }, want: { replace: "/plans" } },
        ],
      },
      { name: "bare route before the plans are ready", steps: [{ input: {}, want: {} }] },
      { name: "bare route lands on the open plan", steps: [{ input: { plansReady: true, activePlanId: "a" }, want: { replace: "/plans/a" } }] },
      { name: "bare route lands on the newest draft", steps: [{ input: { plansReady: true }, want: { replace: "/plans/b", activate: "b" } }] },
      { name: "no landing on a phone", steps: [{ input: { plansReady: true, isWide: false }, want: {} }] },
      { name: "no landing while a shared plan shows", steps: [{ input: { plansReady: true, sharedPlanShown: true }, want: {} }] },
      { name: "other sections are left alone", steps: [{ input: { path: "/dives", plansReady: true }, want: {} }] },
    ];
    for (const c of cases) {
      const watcher = new PlanRouteWatcher();
      c.steps.forEach((step, index) => expect(watcher.update({ ...base, ...step.input }, now), `${c.name} #${index}`).toEqual(step.want));
    }
  });

  it("lands on no finalized plan and on the first undated draft when none is dated", () => {
    expect(landingPlan([plan("f", { status: "finalized" })], null, now)).toBeUndefined();
    expect(landingPlan([plan("x"), plan("y")], null, now)?.id).toBe("x");
  });
});
