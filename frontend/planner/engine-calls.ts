// The planner's engine commands, through the engine bridge. Each answers the command's JSON or
// fails with the command's own message text.
import { callEngine } from "../shell/api";
import type { CcrBailoutResult, PlanInput, PlanResult, PlanWarning, ScenarioTissuesResult } from "./engine-types";
import { buildPlanInput, type BuildOptions } from "./plan-input";
import type { PlanGasMix, PlanLevel, PlannerConfig } from "./plan-model";

export interface PlanParts {
  levels: readonly PlanLevel[];
  gasMixes: readonly PlanGasMix[];
  config: Partial<PlannerConfig>;
}

export function planDive(input: PlanInput): Promise<PlanResult> {
  return callEngine<PlanResult>("plan_dive", { input });
}

/** The rebreather contingencies; built without tissues, over the series when one is given. */
export function planCcrBailout(plan: PlanParts, series: BuildOptions = {}): Promise<CcrBailoutResult> {
  const input = buildPlanInput(plan.levels, plan.gasMixes, plan.config, { ...series, includeTissues: false });
  return callEngine<CcrBailoutResult>("plan_ccr_bailout", { input });
}

/** One scenario of the bailout answer re-planned with its tissues. */
export function planScenarioTissues(plan: PlanParts, scenarioId: string, series: BuildOptions = {}): Promise<ScenarioTissuesResult> {
  const input = buildPlanInput(plan.levels, plan.gasMixes, plan.config, { ...series, includeTissues: false });
  return callEngine<ScenarioTissuesResult>("plan_scenario_tissues", { input, scenarioId });
}

/** Warnings about the gas set against the plan. */
export function checkGasSet(plan: PlanParts): Promise<PlanWarning[]> {
  return callEngine<PlanWarning[]>("check_gas_set", { input: buildPlanInput(plan.levels, plan.gasMixes, plan.config) });
}
