import { describe, expect, it } from "vitest";

import type { CcrBailoutResult, PlanResult } from "../planner/engine-types";
import { capturedAnswer } from "../test/engine-answers";
import {
  focusScenario,
  groupScenarioChips,
  loopAssumedNote,
  loopAssumedSpan,
  mainPlanNote,
  pickerOrder,
  scenarioChips,
  scenarioDashPatterns,
  scenarioIdentity,
  scenarioSummaryText,
  chipTtsText,
  type FocusedScenario,
} from "./scenarios";

const answer = <T>(name: string) => capturedAnswer(name).data as T;
const threeGases = answer<CcrBailoutResult>("plan_ccr_bailout.pdf_ccr_three_bailouts");
const threeGasesPlan = answer<PlanResult>("plan_dive.pdf_ccr_three_bailouts");
const unbreathable = answer<CcrBailoutResult>("plan_ccr_bailout.pdf_ccr_unbreathable");
const twoLevels = answer<CcrBailoutResult>("plan_ccr_bailout.scenario_ccr_two_levels");
const twoLevelsPlan = answer<PlanResult>("plan_dive.scenario_ccr_two_levels");
const openCircuit = answer<CcrBailoutResult>("plan_ccr_bailout.scenario_oc_single_gas");
const openCircuitPlan = answer<PlanResult>("plan_dive.scenario_oc_single_gas");
const noSchedule = answer<PlanResult>("plan_dive.scenario_oc_400m");
const trimixLostGas = answer<CcrBailoutResult>("plan_ccr_bailout.trimix_60m_20min");
const trimixPlan = answer<PlanResult>("plan_dive.trimix_60m_20min");

/** A copy of a run whose first bailout is planned as the 400 m plan the engine cannot schedule. */
function withUnresolvableBailout(output: CcrBailoutResult): CcrBailoutResult {
  const copy = structuredClone(output);
  copy.scenarios[0].output = { steps: noSchedule.steps, summary: noSchedule.summary, warnings: noSchedule.warnings };
  return copy;
}

describe("scenario chips", () => {
  it("is the planned chip alone for an open-circuit plan whose run has no scenarios", () => {
    const chips = scenarioChips(openCircuitPlan.summary, openCircuit, false);
    expect(chips.map((chip) => [chip.id, chip.label, chip.dashed])).toEqual([["loop", "Planned", false]]);
    expect(chips[0].ttsMin).toBe(openCircuitPlan.summary.ttsMin);
  });

  it("labels level bailouts without their depth prefix, and overruns and their members", () => {
    const level = twoLevels.scenarios.find((scenario) => scenario.label === "From 45 m - All bailout gases");
    expect(level?.id).toMatch(/^l0:/);
    const chips = scenarioChips(twoLevelsPlan.summary, twoLevels, true);
    expect(chips.find((chip) => chip.id === level!.id)?.label).toBe("All bailout gases");
    const overrun = twoLevels.overruns[0];
    expect(chips.find((chip) => chip.id === overrun.id)).toMatchObject({ label: `Loop ${overrun.label}`, groupId: overrun.id, groupLabel: overrun.label });
    const member = overrun.bailouts[0];
    expect(chips.find((chip) => chip.id === member.id)).toMatchObject({
      label: `${overrun.label} - ${member.label}`,
      bailoutAtMin: member.bailoutAtMin,
      bailoutDepthM: member.bailoutDepthM,
      groupId: overrun.id,
    });
    expect(scenarioChips(twoLevelsPlan.summary, twoLevels, false).find((chip) => chip.id === overrun.id)?.label).toBe(`OC ${overrun.label}`);
  });

  it("gives the dash patterns in the run's scenario order, the seventh reusing the first", () => {
    const chips = scenarioChips(threeGasesPlan.summary, threeGases, true);
    expect(chips.slice(1).map((chip) => chip.id)).toEqual(threeGases.scenarios.map((scenario) => scenario.id));
    expect(chips.slice(1).map((chip) => chip.dashPattern)).toEqual([...scenarioDashPatterns, "6 3"]);
    const ordered = [
      ...twoLevels.scenarios.map((s) => s.id),
      ...twoLevels.lossOfDeco.map((s) => s.id),
      ...twoLevels.overruns.flatMap((o) => [o.id, ...o.bailouts.map((s) => s.id), ...o.lossOfDeco.map((s) => s.id)]),
    ];
    const twoLevelChips = scenarioChips(twoLevelsPlan.summary, twoLevels, true).slice(1);
    expect(twoLevelChips.map((chip) => chip.id)).toEqual(ordered);
    expect(twoLevelChips.map((chip) => chip.dashPattern)).toEqual(ordered.map((_, index) => scenarioDashPatterns[index % 6]));
  });

  it("marks a scenario without a schedule NO PLAN, with the engine's text", () => {
    const chips = scenarioChips(threeGasesPlan.summary, withUnresolvableBailout(threeGases), true);
    expect(chips[1]).toMatchObject({ ttsMin: null, unresolvableNote: noSchedule.summary.unresolvable!.detail });
    expect(chipTtsText(chips[1])).toBe("NO PLAN");
    expect(chipTtsText(chips[2])).toBe(`${Math.round(threeGases.scenarios[1].output.summary.ttsMin)} MIN`);
    const loop = scenarioChips(noSchedule.summary, null, false)[0];
    expect(loop).toMatchObject({ ttsMin: null, unresolvableNote: noSchedule.summary.unresolvable!.detail });
  });
});

describe("chip groups and the closed summary", () => {
  it("puts bailouts of one bail point under one header, overruns after them", () => {
    const groups = groupScenarioChips(scenarioChips(threeGasesPlan.summary, threeGases, true).slice(1));
    expect(groups.map((group) => [group.key, group.headerLabel, group.chips.length])).toEqual([["24:80", "BAILOUT AT 80 M · 24 MIN IN", 7]]);
    const chips = scenarioChips(twoLevelsPlan.summary, twoLevels, true);
    const twoLevelGroups = groupScenarioChips(chips.slice(1));
    const keys = twoLevelGroups.map((group) => group.key);
    const overrunKeys = twoLevels.overruns.map((overrun) => `grp:${overrun.id}`);
    expect(keys.slice(-overrunKeys.length)).toEqual(overrunKeys);
    expect(twoLevelGroups.find((group) => group.key === overrunKeys[0])?.headerLabel).toBe(twoLevels.overruns[0].label);
    expect(twoLevelGroups.map((group) => group.headerLabel)).toEqual(["BAILOUT AT 60 M · 28 MIN IN", "BAILOUT AT 45 M · 17 MIN IN", "+5 min"]);
    // Lost-gas plans have no bail point: they come first, without a header.
    const lostGroups = groupScenarioChips(scenarioChips(trimixPlan.summary, trimixLostGas, false).slice(1));
    expect(lostGroups.map((group) => [group.key, group.headerLabel, group.chips.map((chip) => chip.label)])).toEqual([
      ["ungrouped", null, ["Without any deco gas", "Without 50%", "Without 100%"]],
    ]);
    expect(pickerOrder(chips).map((chip) => chip.id)).toEqual(["loop", ...twoLevelGroups.flatMap((group) => group.chips.map((chip) => chip.id))]);
  });

  it("reads the selection in the closed picker", () => {
    const chips = scenarioChips(twoLevelsPlan.summary, twoLevels, true);
    const bailout = twoLevels.scenarios[0];
    expect(scenarioSummaryText(chips, "loop", "CCR loop plan", "Bailout")).toBe("CCR loop plan");
    expect(scenarioSummaryText(chips, "gone", "CCR loop plan", "Bailout")).toBe("CCR loop plan");
    expect(scenarioSummaryText(chips, bailout.id, "CCR loop plan", "Bailout")).toBe(
      `Bailout · ${bailout.label} · ${Math.round(bailout.bailoutDepthM)} m @ ${Math.round(bailout.bailoutAtMin)} min`,
    );
    const overrun = twoLevels.overruns[0];
    expect(scenarioSummaryText(chips, overrun.id, "CCR loop plan", "Bailout")).toBe(`Loop ${overrun.label}`);
    const lostChips = scenarioChips(trimixPlan.summary, trimixLostGas, false);
    expect(scenarioSummaryText(lostChips, "lod:g1", "Planned dive", "")).toBe("Without 50%");
    expect(scenarioSummaryText(lostChips, "lod:g1", "CCR loop plan", "Bailout")).toBe("Bailout · Without 50%");
  });
});

describe("focused scenario", () => {
  it("finds each kind, and nothing for the loop, no run or an unknown id", () => {
    expect(focusScenario("loop", twoLevels, true)).toBeNull();
    expect(focusScenario(twoLevels.scenarios[0].id, null, true)).toBeNull();
    expect(focusScenario("no-such-id", twoLevels, true)).toBeNull();
    const level = twoLevels.scenarios.find((scenario) => scenario.id.startsWith("l0:"))!;
    expect(focusScenario(level.id, twoLevels, true)).toMatchObject({ kind: "bailout", label: level.label, bailoutAtMin: level.bailoutAtMin, lostGasIndices: [] });
    const overrun = twoLevels.overruns[0];
    expect(focusScenario(overrun.id, twoLevels, false)).toMatchObject({ kind: "overrun", label: `OC ${overrun.label}`, bailoutAtMin: null });
    const member = overrun.bailouts[0];
    expect(focusScenario(member.id, twoLevels, true)).toMatchObject({ kind: "overrunBailout", label: `${overrun.label} - ${member.label}`, output: member.output });
    expect(focusScenario("lod:all", trimixLostGas, false)).toMatchObject({ kind: "lossOfDeco", label: "Without any deco gas", lostGasIndices: [1, 2], bailoutAtMin: null });
  });

  it("names the focus in the identity line, with its bail point or NO SCHEDULE", () => {
    const chips = scenarioChips(twoLevelsPlan.summary, twoLevels, true);
    expect(scenarioIdentity(null, chips, twoLevelsPlan.summary, true)).toEqual({ name: "Loop plan", dashPattern: "", meta: "" });
    expect(scenarioIdentity(null, [], openCircuitPlan.summary, false).name).toBe("Open circuit plan");
    const level = focusScenario(twoLevels.scenarios.find((scenario) => scenario.label === "From 45 m - All bailout gases")!.id, twoLevels, true)!;
    const identity = scenarioIdentity(level, chips, level.output.summary, true);
    expect(identity.name).toBe("All bailout gases");
    expect(identity.meta).toBe(`BAILOUT AT ${Math.round(level.bailoutDepthM!)} M · ${Math.round(level.bailoutAtMin!)} MIN IN`);
    const broken = withUnresolvableBailout(threeGases);
    const focused = focusScenario(broken.scenarios[0].id, broken, true)!;
    expect(scenarioIdentity(focused, scenarioChips(null, broken, true), focused.output.summary, true).meta).toBe("NO SCHEDULE");
  });

  it("assumes the loop to the first open-circuit switch when nothing carried is breathable at the bail point", () => {
    const all = focusScenario("all", unbreathable, true)!;
    expect(all.loopAssumedToM).toBe(unbreathable.scenarios[0].loopAssumedToM);
    expect(all.loopAssumedToM).not.toBeNull();
    const firstSwitch = all.output.steps.find((row) => row.stepType === "GasSwitch" && row.mode === "OC" && row.timeMin >= all.bailoutAtMin!)!;
    expect(loopAssumedSpan(all)).toEqual({ fromMin: all.bailoutAtMin, toMin: firstSwitch.timeMin, label: "Loop assumed" });
    expect(loopAssumedNote(all)).toBe(
      `This scenario assumes the loop keeps working until ${all.loopAssumedToM!.toFixed(1)} m. No gas it carries is breathable at the 80.0 m bail point.`,
    );
    const cases: [Partial<FocusedScenario>, string][] = [
      [{ loopAssumedToM: Infinity, bailoutDepthM: null }, "This scenario assumes the loop keeps working until ∞. No gas it carries is breathable at the bail point."],
      [{ loopAssumedToM: 21, bailoutDepthM: 80 }, "This scenario assumes the loop keeps working until 21.0 m. No gas it carries is breathable at the 80.0 m bail point."],
    ];
    for (const [patch, text] of cases) expect(loopAssumedNote({ ...all, ...patch })).toBe(text);
    expect(loopAssumedNote(focusScenario(threeGases.scenarios[0].id, threeGases, true))).toBeNull();
    expect(loopAssumedSpan(focusScenario(threeGases.scenarios[0].id, threeGases, true))).toBeNull();
  });

  it("notes the run's main-plan warnings only", () => {
    const run = structuredClone(twoLevels);
    const scoped = run.warnings.filter((warning) => warning.scope && warning.scope.kind !== "primary").map((w) => w.message);
    const main = run.warnings.filter((warning) => !warning.scope || warning.scope.kind === "primary").map((w) => w.message);
    expect(mainPlanNote(run)).toBe(main.join(" · "));
    for (const text of scoped) if (!main.includes(text)) expect(mainPlanNote(run)).not.toContain(text);
    expect(mainPlanNote(null)).toBe("");
  });
});
