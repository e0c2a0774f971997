import { beforeEach, describe, expect, it, vi } from "vitest";

import { checkGasSet, planCcrBailout, planDive, planScenarioTissues } from "./engine-calls";
import { buildPlanInput } from "./plan-input";
import { REBREATHER } from "./testdata/plans";

const callEngine = vi.hoisted(() => vi.fn());
vi.mock("../shell/api", () => ({ callEngine }));

const plan = { levels: REBREATHER.levels, gasMixes: REBREATHER.gasMixes, config: REBREATHER.config };

beforeEach(() => {
  callEngine.mockReset();
  callEngine.mockResolvedValue({});
});

describe("engine calls", () => {
  it("sends each command its arguments, the contingency runs without tissues", async () => {
    const input = buildPlanInput(plan.levels, plan.gasMixes, plan.config);
    const withoutTissues = buildPlanInput(plan.levels, plan.gasMixes, plan.config, { includeTissues: false });
    await planDive(input);
    await planCcrBailout(plan);
    await planScenarioTissues(plan, "bailout-all");
    await checkGasSet(plan);
    expect(callEngine.mock.calls).toEqual([
      ["plan_dive", { input }],
      ["plan_ccr_bailout", { input: withoutTissues }],
      ["plan_scenario_tissues", { input: withoutTissues, scenarioId: "bailout-all" }],
      ["check_gas_set", { input }],
    ]);
  });

  it("passes the engine's message on", async () => {
    callEngine.mockRejectedValue(new Error("No scenario 'x' in this plan's cylinder-loss set"));
    await expect(planScenarioTissues(plan, "x")).rejects.toThrow("No scenario 'x' in this plan's cylinder-loss set");
  });
});
