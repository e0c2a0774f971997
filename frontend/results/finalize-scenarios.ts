// What the scenarios add to the sign-off: one critical item for each scenario whose own plan
// carries critical warnings or has no schedule, whichever scenario the review last focused.
import type { CcrBailoutResult } from "../planner/engine-types";
import { isUnresolvable, LOOP } from "./plan-results";
import { reviewWarnings } from "./review-model";
import { focusScenario, scenarioChips, scenarioSummaryText } from "./scenarios";

export const SCENARIOS_PENDING_TEXT = "Wait until the scenarios have been planned.";

export interface ScenarioCriticalItem {
  /** The scenario id, for focusing it in the review. */
  id: string;
  label: string;
  critical: number;
  unresolvable: boolean;
  /** The acknowledgement key: any change of the scenario's criticals asks again. */
  key: string;
  message: string;
}

const plural = (n: number) => `${n} critical warning${n === 1 ? "" : "s"}`;

/** "{label}: {n} critical warnings", "{label}: no schedule" or both. */
export function scenarioItemMessage(label: string, critical: number, unresolvable: boolean): string {
  if (unresolvable) return critical > 0 ? `${label}: no schedule, ${plural(critical)}` : `${label}: no schedule`;
  return `${label}: ${plural(critical)}`;
}

/** A failed scenario run: what the scenarios hold is unknown, and that is one critical item too. */
export function scenarioRunFailedItem(error: string): ScenarioCriticalItem {
  return {
    id: LOOP,
    label: "Scenarios",
    critical: 1,
    unresolvable: false,
    key: `scenario-run|${error}`,
    message: `The scenarios could not be planned, so their warnings are unknown: ${error}`,
  };
}

/** The scenarios of a run that must be acknowledged before finalizing, in the picker's order. */
export function scenarioCriticalItems(output: CcrBailoutResult | null, rebreather: boolean): ScenarioCriticalItem[] {
  if (!output) return [];
  const items: ScenarioCriticalItem[] = [];
  const chips = scenarioChips(null, output, rebreather);
  for (const chip of chips) {
    if (chip.id === LOOP) continue;
    const focused = focusScenario(chip.id, output, rebreather);
    if (!focused) continue;
    const warnings = Array.isArray(focused.output?.warnings) ? focused.output.warnings : [];
    const summary = focused.output?.summary ?? null;
    // Counted as the review counts them when the scenario is focused (no schedule is one of them).
    const criticals = reviewWarnings({ planWarnings: warnings, summary }).filter((warning) => warning.severity === "error");
    const unresolvable = !summary || isUnresolvable(summary);
    if (criticals.length === 0 && !unresolvable) continue;
    // Named as the closed picker names it, bail point included: no group header stands above it here.
    const label = scenarioSummaryText(chips, chip.id, focused.label, rebreather ? "Bailout" : "");
    items.push({
      id: chip.id,
      label,
      critical: criticals.length,
      unresolvable,
      key: `scenario|${chip.id}|${unresolvable ? "unresolvable" : ""}|${criticals.map((warning) => warning.key).join("¦")}`,
      message: scenarioItemMessage(label, criticals.length, unresolvable),
    });
  }
  return items;
}
