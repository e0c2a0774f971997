import { readFileSync } from "node:fs";
import { resolve } from "node:path";

import { describe, expect, it } from "vitest";

import type { AnalysisResult, PlanResult, PlanWarning, SeriesRecord, ToolWarning } from "../planner/engine-types";
import { cardAdvisories } from "../planner/gases/gas-evaluation";
import type { GasFinding } from "../planner/gases/gas-findings";
import { defaultPlannerConfig, type PlanGasMix, type PlannerConfig } from "../planner/plan-model";
import { capturedEngineCall } from "../test/engine-answers/captured-engine";
import { capturedAnswer, capturedAnswers } from "../test/engine-answers/index";
import {
  ACKNOWLEDGE_TEXT,
  acknowledgementsOpen,
  advisoriesAcknowledgeLabel,
  advisoriesKey,
  finalizeDateText,
  finalizeGasOrder,
  finalizeWarningsTitle,
  headerMetrics,
  NO_SCHEDULE_TEXT,
  PLAN_FAILED_TEXT,
  PLAN_PENDING_TEXT,
  planVerdict,
  readinessRows,
  roleLabel,
  reportAlgorithmLabel,
  reportSettingsGroups,
  requiredAcknowledgements,
  reviewWarnings,
  scheduleBlockReason,
  seriesCard,
  seriesDuration,
  shownPlanKind,
  unreadyCount,
  unreviewedText,
  warningButton,
  warningCounts,
  warningDialogTitle,
  warningGroups,
  warningSummary,
  type ReviewWarning,
} from "./review-model";

const plan = (name: string) => capturedAnswer(name).data as PlanResult;

// The golden open-circuit input, changed as a diver would change it in the planner.
function goldenInput(change: (input: { levels: unknown[]; gases: { o2Percent: number; hePercent: number }[] }) => void): unknown {
  const args = JSON.parse(readFileSync(resolve(__dirname, "../planner/testdata/plan-input.open-circuit.json"), "utf8")) as {
    input: { levels: unknown[]; gases: { o2Percent: number; hePercent: number }[] };
  };
  change(args.input);
  return args;
}

const plan400m = () => capturedEngineCall<PlanResult>("plan_dive", goldenInput((input) => (input.levels = [{ depthM: 400, bottomTimeMin: 20 }])));
const plan1640At90m = () =>
  capturedEngineCall<PlanResult>(
    "plan_dive",
    goldenInput((input) => {
      input.levels = [{ depthM: 90, bottomTimeMin: 10 }];
      input.gases[0].o2Percent = 16;
      input.gases[0].hePercent = 40;
    }),
  );

const warn = (severity: ReviewWarning["severity"], message: string): ReviewWarning => ({ key: `${severity}|${message}`, severity, message });
const WEIGHT_ORDER: ReviewWarning["severity"][] = ["error", "warning", "info"];
const compareWeight = (a: ReviewWarning["severity"], b: ReviewWarning["severity"]) => WEIGHT_ORDER.indexOf(a) - WEIGHT_ORDER.indexOf(b);
const reviewSeverityOf = (engine: unknown): ReviewWarning["severity"] => (engine === "Error" ? "error" : engine === "Info" ? "info" : "warning");

describe("reviewWarnings", () => {
  it("adds the dive time after dropping one trailing full stop, and orders errors, warnings, notes", () => {
    const result = plan("plan_dive.trimix_60m_20min");
    const list = reviewWarnings({ planWarnings: result.warnings });
    expect(list.map((entry) => entry.severity)).toEqual(["error", "warning", "warning"]);
    expect(list[0].message).toBe("Switching to 100% at 6 m puts oxygen pressure at 1.62 bar, past the 1.6 ceiling, 51 min into the dive");
    // The density advisory ends in a full stop; only that one stop goes before the time.
    expect(list[1].message).toBe(
      "18/45 is getting dense this deep: 5.6 g/L, past the SPUMS advisory of 5.2 g/L. Consider adding helium, 3 min into the dive",
    );
    expect(list[2].message).toBe("18/45 finishes 82 L (3.5 bar) into its reserve, which your Rule of thirds rule keeps back");
    expect(list[0].key).toBe(`error|${list[0].message}`);

    const timed = reviewWarnings({ planWarnings: [{ severity: "Warning", message: "Ascent too fast.", timeMin: 12.4 }] });
    expect(timed[0].message).toBe("Ascent too fast, 12 min into the dive");
    const twoStops = reviewWarnings({ planWarnings: [{ severity: "Warning", message: "Odd..", timeMin: 3 }] });
    expect(twoStops[0].message).toBe("Odd., 3 min into the dive");
  });

  it("lists a message from the engine and the store once, and keeps the more severe arrival", () => {
    const [engine] = plan("plan_dive.ccr_80m_25min").warnings;
    const list = reviewWarnings({ planWarnings: [engine], storeWarnings: [`  ${engine.message.toUpperCase()} `, "Series placed after an earlier dive"] });
    expect(list.map((entry) => entry.message)).toEqual([engine.message, "Series placed after an earlier dive"]);

    // A gas-set error behind the same text as an advisory stays an error, first in the list.
    const upgraded = reviewWarnings({
      planWarnings: [{ severity: "Warning", code: "x", message: "No gas covers 50 m", timeMin: null }],
      gasSetError: "no gas covers 50 m",
      storeWarnings: ["Other"],
    });
    expect(upgraded).toEqual([warn("error", "No gas covers 50 m"), warn("warning", "Other")]);
    const downgrade = reviewWarnings({
      planWarnings: [
        { severity: "Warning", code: "x", message: "Same", timeMin: null },
        { severity: "Error", code: "x", message: "Same", timeMin: null },
      ],
    });
    expect(downgrade).toEqual([warn("error", "Same")]);
  });

  it("drops a gas card's finding the engine already reports about the same mix", async () => {
    const result = await plan1640At90m();
    const analysis = await capturedEngineCall<AnalysisResult>("analyze_gas", {
      input: { mix: { o2Percent: 16, hePercent: 40 }, depthM: 90, maxPpo2: 1.4, waterType: "salt", altitudeM: 0 },
    });
    const findings: GasFinding[] = cardAdvisories([{ circuit: "oc", analysis }]).map((advisory) => ({ ...advisory, message: `Trimix: ${advisory.message}` }));
    expect(findings.map((finding) => finding.code)).toContain("mixDensityAboveLimit");
    expect(result.warnings.some((warning) => warning.code === "gasDensityAboveLimit" && warning.message.includes("16/40"))).toBe(true);

    const list = reviewWarnings({ planWarnings: result.warnings, gasFindings: [{ mix: { o2: 16, he: 40 }, findings }] });
    const messages = list.map((entry) => entry.message);
    expect(messages).not.toContain(findings.find((finding) => finding.code === "mixDensityAboveLimit")?.message);
    // The narcosis finding has no engine twin; the absolute-ppO₂ finding's twin does not name the mix.
    expect(messages).toContain("Trimix: More narcotic than the 30 m you have set as your limit");
    expect(messages).toContain("Trimix: Oxygen pressure past the 1.6 bar ceiling at this depth");
    // A card finding keeps the weight the analysis gave it.
    expect(list.find((entry) => entry.message.startsWith("Trimix: Oxygen"))?.severity).toBe("error");

    // Without a mix label, or on another mix, nothing is dropped.
    const unnamed = reviewWarnings({ planWarnings: result.warnings, gasFindings: [{ mix: null, findings }] });
    expect(unnamed.filter((entry) => entry.message.startsWith("Trimix:"))).toHaveLength(findings.length);
    const other = reviewWarnings({ planWarnings: result.warnings, gasFindings: [{ mix: { o2: 18, he: 45 }, findings }] });
    expect(other.filter((entry) => entry.message.startsWith("Trimix:"))).toHaveLength(findings.length);
  });

  it("lists an unknown severity as a warning and a note as info", () => {
    const list = reviewWarnings({
      planWarnings: [{ severity: "Mystery" as never, message: "odd", timeMin: null }],
      gasFindings: [{ mix: { o2: 32, he: 0 }, findings: [{ code: "x", severity: "info", message: "EAN32: note" }] }],
    });
    expect(list).toEqual([warn("warning", "odd"), warn("info", "EAN32: note")]);
  });

  it("lists an unresolvable plan's detail from the engine as a critical item", async () => {
    const result = await plan400m();
    expect(result.warnings).toEqual([]);
    const list = reviewWarnings({ planWarnings: result.warnings, summary: result.summary });
    expect(list).toEqual([warn("error", "Level 1 depth must be more than 0 m and at most 300 m. It is 400.0 m.")]);
    expect(warningGroups(list).map((group) => group.heading)).toEqual(["Must fix · 1"]);
  });
});

describe("engine severities through the merge and the verdict", () => {
  const WEIGHTS = [
    ["Error", "error", "danger"],
    ["Warning", "warning", "ok"],
    ["Info", "info", "ok"],
  ] as const;
  // Read once: every captured answer is parsed for each read, and the walk below asks once per answer.
  let decoSummary: PlanResult["summary"] | undefined;
  const deco = () => (decoSummary ??= plan("plan_dive.trimix_60m_20min").summary);
  const verdictTone = (list: ReviewWarning[]) => planVerdict(deco(), warningCounts(list).critical)?.tone;
  const findingsOf = (warnings: ToolWarning[]) => cardAdvisories([{ circuit: "oc", analysis: { warnings } as AnalysisResult }]);

  it("keeps each engine word at the review severity of the same weight, from every source", () => {
    for (const [engine, review, tone] of WEIGHTS) {
      const message = `${engine} from the engine`;
      const bySource: Record<string, ReviewWarning[]> = {
        plan: reviewWarnings({ planWarnings: [{ severity: engine, code: "x", message, timeMin: null }] }),
        gasSet: reviewWarnings({ gasSetWarnings: [{ severity: engine, message }] }),
        gasCard: reviewWarnings({ gasFindings: [{ mix: null, findings: findingsOf([{ severity: engine, code: "x", message }]) }] }),
      };
      for (const [source, list] of Object.entries(bySource)) {
        expect({ source, list }).toEqual({ source, list: [warn(review, message)] });
        expect({ source, tone: verdictTone(list) }).toEqual({ source, tone });
      }
    }
  });

  it("keeps the more severe of two sources' severities for one message, whichever arrives first", () => {
    for (const [heavy, heavyReview] of WEIGHTS) {
      for (const [light, lightReview] of WEIGHTS) {
        const message = "Same fact";
        const fromPlan = (severity: PlanWarning["severity"]) => [{ severity, code: "x", message, timeMin: null }];
        const card = (severity: ToolWarning["severity"]) => [{ mix: null, findings: findingsOf([{ severity, code: "x", message }]) }];
        const kept = compareWeight(heavyReview, lightReview) <= 0 ? heavyReview : lightReview;
        expect(reviewWarnings({ planWarnings: fromPlan(heavy), gasFindings: card(light) })).toEqual([warn(kept, message)]);
        expect(reviewWarnings({ gasSetWarnings: fromPlan(light), gasFindings: card(heavy) })).toEqual([warn(kept, message)]);
      }
    }
  });

  it("walks every warning of every captured engine answer to its weight, and the verdict to danger exactly when one is an error", () => {
    const sources: { name: string; engine: { severity: unknown; message: string }[]; list: ReviewWarning[] }[] = [];
    const collect = (value: unknown, into: PlanWarning[]) => {
      if (Array.isArray(value)) for (const item of value) collect(item, into);
      else if (value && typeof value === "object") {
        const record = value as Record<string, unknown>;
        if (typeof record.severity === "string" && typeof record.message === "string" && typeof record.code === "string") into.push(record as unknown as PlanWarning);
        else for (const member of Object.values(record)) collect(member, into);
      }
    };
    const reviewed = new Set(["analyze_gas", "check_gas_set", "plan_dive", "plan_ccr_bailout"]);
    for (const answer of capturedAnswers()) {
      if (!reviewed.has(answer.command)) continue;
      const warnings: PlanWarning[] = [];
      collect(answer.data, warnings);
      if (warnings.length === 0) continue;
      if (answer.command === "analyze_gas") {
        const findings = findingsOf(warnings as ToolWarning[]);
        sources.push({ name: answer.name, engine: warnings, list: reviewWarnings({ gasFindings: [{ mix: null, findings }] }) });
      } else if (answer.command === "check_gas_set") {
        sources.push({ name: answer.name, engine: warnings, list: reviewWarnings({ gasSetWarnings: warnings }) });
      } else {
        const untimed = warnings.map((warning) => ({ ...warning, timeMin: null }));
        sources.push({ name: answer.name, engine: untimed, list: reviewWarnings({ planWarnings: untimed }) });
      }
    }
    const seen = new Set<string>();
    for (const { name, engine, list } of sources) {
      for (const warning of engine) {
        seen.add(String(warning.severity));
        const heaviest = engine
          .filter((other) => other.message.trim().toLowerCase() === warning.message.trim().toLowerCase())
          .map((other) => reviewSeverityOf(other.severity))
          .sort(compareWeight)[0];
        const listed = list.find((entry) => entry.message.endsWith(warning.message));
        expect({ name, message: warning.message, severity: listed?.severity }).toEqual({ name, message: warning.message, severity: heaviest });
      }
      const hasError = engine.some((warning) => warning.severity === "Error");
      expect({ name, tone: verdictTone(list) }).toEqual({ name, tone: hasError ? "danger" : "ok" });
    }
    expect(new Set(sources.map((source) => source.name.split(".")[0]))).toEqual(reviewed);
    expect([...seen].sort()).toEqual(["Error", "Warning"]);
  });

  it("lists the trimix dive's oxygen switch past 1.6 bar once, as the critical item the engine reports", async () => {
    const result = plan("plan_dive.trimix_60m_20min");
    const oxygenAt6m = await capturedEngineCall<AnalysisResult>("analyze_gas", {
      input: { mix: { o2Percent: 100, hePercent: 0 }, depthM: 6, maxPpo2: 1.6, waterType: "salt", altitudeM: 0 },
    });
    expect(oxygenAt6m.warnings.map((warning) => [warning.code, warning.severity])).toContainEqual(["mixPpo2AboveAbsolute", "Error"]);
    const findings = cardAdvisories([{ circuit: "oc", analysis: oxygenAt6m }]).map((advisory) => ({ ...advisory, message: `Oxygen: ${advisory.message}` }));
    const list = reviewWarnings({ planWarnings: result.warnings, gasFindings: [{ mix: { o2: 100, he: 0 }, findings }] });
    expect(list.filter((entry) => entry.message.startsWith("Oxygen:"))).toEqual([]);
    const counts = warningCounts(list);
    expect(counts.critical).toBe(1);
    expect(list[0].message).toMatch(/^Switching to 100% at 6 m puts oxygen pressure at 1\.62 bar, past the 1\.6 ceiling/);
    expect(planVerdict(result.summary, counts.critical)?.tone).toBe("danger");
  });
});

describe("counts, texts and verdict", () => {
  it("writes the summary, the header button and the dialog title", () => {
    const table: [ReviewWarning[], string, string | null, string | null, string][] = [
      [[], "No warnings", null, null, "Dive Warnings"],
      [[warn("error", "a")], "1 critical warning", "1 Critical", "1 critical warning. Open the warnings list", "Dive Warnings"],
      [[warn("error", "a"), warn("error", "b"), warn("warning", "c")], "2 critical warnings, 1 advisory", "2 Critical · 1 more", "2 critical warnings, 1 advisory. Open the warnings list", "Dive Warnings"],
      [[warn("warning", "c")], "1 advisory", "1 Warning", "1 advisory. Open the warnings list", "Dive Warnings"],
      [[warn("warning", "c"), warn("warning", "d"), warn("info", "e")], "2 advisories", "2 Warnings", "2 advisories. Open the warnings list", "Dive Warnings"],
      [[warn("info", "e")], "No warnings", "1 Note", "1 note, no warnings. Open the notes", "Dive Notes"],
      [[warn("info", "e"), warn("info", "f")], "No warnings", "2 Notes", "2 notes, no warnings. Open the notes", "Dive Notes"],
    ];
    for (const [list, summary, text, label, title] of table) {
      const counts = warningCounts(list);
      expect(warningSummary(counts)).toBe(summary);
      const button = warningButton(counts);
      expect(button?.text ?? null).toBe(text);
      expect(button?.label ?? null).toBe(label);
      expect(warningDialogTitle(counts)).toBe(title);
    }
    expect(warningButton(warningCounts([warn("error", "a")]))?.tone).toBe("error");
    expect(warningButton(warningCounts([warn("warning", "a")]))?.tone).toBe("warning");
    expect(warningGroups([warn("info", "n"), warn("error", "a"), warn("warning", "c")]).map((group) => [group.heading, group.tag])).toEqual([
      ["Must fix · 1", "Critical"],
      ["Advisories · 1", "Advisory"],
      ["Notes · 1", "Note"],
    ]);
  });

  it("gives the verdict from real summaries and none without a schedule", async () => {
    const deco = plan("plan_dive.trimix_60m_20min").summary;
    expect(planVerdict(deco, 0)).toEqual({ tone: "ok", text: "Decompression dive: first stop at 33 m, 52 min to surface." });
    expect(planVerdict(deco, 1)).toEqual({ tone: "danger", text: "1 critical warning open. Decompression dive: first stop at 33 m, 52 min to surface." });
    expect(planVerdict(deco, 2)?.text).toMatch(/^2 critical warnings open\. /);
    const noStop = plan("plan_dive.thalmann_series_3_dives").summary;
    expect(planVerdict(noStop, 0)?.text).toBe("No-stop dive to 30 m: no decompression stops required.");
    expect(planVerdict((await plan400m()).summary, 0)).toBeNull();
    expect(planVerdict(null, 0)).toBeNull();
  });
});

describe("acknowledgements", () => {
  it("asks again when a new advisory appears after a critical item was acknowledged", () => {
    const critical = warn("error", "Switch too deep");
    const before = [critical, warn("warning", "Dense")];
    const acknowledged = new Set([critical.key, advisoriesKey(before)]);
    expect(advisoriesKey(before)).toBe("advisories|warning|Dense");
    expect(acknowledgementsOpen(before, acknowledged, false)).toBe(false);

    const after = [critical, warn("warning", "Dense"), warn("warning", "Into reserve")];
    expect(advisoriesKey(after)).toBe("advisories|warning|Dense¦warning|Into reserve");
    expect(acknowledgementsOpen(after, acknowledged, false)).toBe(true);
    expect(acknowledgementsOpen(after, acknowledged, true)).toBe(false);
    expect(requiredAcknowledgements([warn("info", "n")])).toEqual([]);
    expect(advisoriesAcknowledgeLabel(1)).toBe("I have read this advisory");
    expect(advisoriesAcknowledgeLabel(3)).toBe("I have read these 3 advisories");
    expect(ACKNOWLEDGE_TEXT).toBe("Acknowledge the open warnings above to finalize this plan");
  });

  it("titles the finalize step's warnings and counts unreviewed divers", () => {
    expect(finalizeWarningsTitle(warningCounts([warn("error", "a"), warn("warning", "b")]))).toBe("This plan has 1 critical warning, 1 advisory");
    expect(finalizeWarningsTitle(warningCounts([warn("warning", "b"), warn("warning", "c")]))).toBe("Review 2 advisories before finalizing");
    expect(finalizeWarningsTitle(warningCounts([warn("info", "b")]))).toBeNull();
    expect(unreviewedText(1)).toBe("1 diver has not reviewed this plan");
    expect(unreviewedText(3)).toBe("3 divers have not reviewed this plan");
  });
});

describe("scheduleBlockReason", () => {
  it("blocks sign-off without a usable schedule and frees it once the plan computes", async () => {
    const good = plan("plan_dive.golden_open_circuit").summary;
    const unresolvable = (await plan400m()).summary;
    const table: [Parameters<typeof scheduleBlockReason>[0], string | null][] = [
      [{ summary: unresolvable, planError: null, planLoading: false }, NO_SCHEDULE_TEXT],
      [{ summary: null, planError: null, planLoading: false }, NO_SCHEDULE_TEXT],
      [{ summary: good, planError: "engine crashed", planLoading: false }, PLAN_FAILED_TEXT],
      [{ summary: good, planError: null, planLoading: true }, PLAN_PENDING_TEXT],
      [{ summary: good, planError: null, planLoading: false, replanPending: true }, PLAN_PENDING_TEXT],
      [{ summary: good, planError: null, planLoading: false }, null],
    ];
    for (const [state, reason] of table) expect(scheduleBlockReason(state)).toBe(reason);
    expect(NO_SCHEDULE_TEXT).toBe("This plan has no schedule yet. Fix the inputs until it computes.");
    expect(PLAN_FAILED_TEXT).toBe("The last planning run failed. Retry it first.");
    expect(PLAN_PENDING_TEXT).toBe("Wait until the plan has been computed.");
  });
});

const mix = (id: number, name: string, useType: PlanGasMix["useType"], extra: Partial<PlanGasMix> = {}): PlanGasMix => ({
  id,
  name,
  o2: 21,
  he: 0,
  color: "#4a9eca",
  useType,
  ...extra,
});

describe("reportSettingsGroups", () => {
  const rows = (config: Partial<PlannerConfig>, mixes: PlanGasMix[] = [], gf: Parameters<typeof reportSettingsGroups>[1] = null) =>
    Object.fromEntries(reportSettingsGroups(config, gf, mixes).map((group) => [group.title, group.rows.map((entry) => [entry.label, entry.value])]));

  it("lists an open-circuit plan's parameters", () => {
    const config: PlannerConfig = {
      ...defaultPlannerConfig(),
      minStopTimeSec: 30,
      descentSegments: [{ toDepthM: 21, rateMPerMin: 18 }, { toDepthM: null, rateMPerMin: 10 }],
      ascentRates: { maxDepthToFirstStop: 9, betweenStops: 3.333, lastStopToSurface: 1 },
      airBreaks: { enabled: true, cnsTriggerPercent: null, runtimeTriggerMin: 20, decoIntervalMin: 20, breakDurationMin: 5, breakGasIndex: 1, breakSetpointBar: null },
      icdConfig: { ...defaultPlannerConfig().icdConfig!, minDepthM: 0, checkPpheDecrease: false },
    };
    const groups = reportSettingsGroups(config, null, [mix(1, "Back gas", "Bottom Gas"), mix(2, "EAN50", "Deco Gas")]);
    expect(groups.map((group) => group.title)).toEqual([
      "Algorithm",
      "Environment",
      "Decompression Discipline",
      "Descent & Ascent Rates",
      "Gas Consumption Rates",
      "CCR",
      "ICD Checks",
      "Air Breaks",
    ]);
    expect(rows(config, [mix(1, "Back gas", "Bottom Gas"), mix(2, "EAN50", "Deco Gas")])).toEqual({
      Algorithm: [
        ["Model", "Bühlmann ZHL-16C"],
        ["First Stop Policy", "Committed"],
        ["GF Low/High", "40/70"],
      ],
      Environment: [
        ["Water Type", "Salt water"],
        ["Altitude", "0 m"],
      ],
      "Decompression Discipline": [
        ["Stop Increment", "3 m"],
        ["Last Stop Depth", "6 m"],
        ["Minimum Stop Time", "30 sec"],
      ],
      "Descent & Ascent Rates": [
        ["Descent Segment 1 (21 m)", "18 m/min"],
        ["Descent Segment 2 (to max depth)", "10 m/min"],
        ["Ascent · Max Depth to First Stop", "9 m/min"],
        ["Ascent · Between Stops", "3.33 m/min"],
        ["Ascent · Last Stop to Surface", "1 m/min"],
      ],
      "Gas Consumption Rates": [
        ["Working SAC", "15 L/min"],
        ["Deco SAC", "12 L/min"],
      ],
      CCR: [["CCR Mode", "Off"]],
      "ICD Checks": [
        ["Minimum Dive Depth", "Every switch"],
        ["N₂ Fraction Increase", "Enabled (max 20)"],
        ["He Fraction Decrease", "Enabled (max 15)"],
        ["ppN₂ Increase", "Enabled (max 0.5)"],
        ["ppHe Decrease", "Disabled (max 0.5)"],
        ["Ceiling Switch Check", "Enabled"],
        ["EAD Consistency Check", "Enabled (tolerance 2 m)"],
      ],
      "Air Breaks": [
        ["CNS Trigger", "Off"],
        ["Runtime Trigger", "20 min"],
        ["Deco Interval", "20 min"],
        ["Break Duration", "5 min"],
        ["Break Gas", "EAN50"],
      ],
    });
  });

  it("lists a rebreather plan's parameters", () => {
    const { ccrBailoutDecoDelayMin: _unset, ...withoutWindow } = defaultPlannerConfig();
    const config: Partial<PlannerConfig> = {
      ...withoutWindow,
      algorithm: "thalmann-gf-solver",
      gfSolverManual: true,
      ccrMode: true,
      waterType: "fresh",
      altitude: 1200.456,
      minStopTimeSec: 60,
      ccrCustomSetpoints: [{ depthM: 40, ppo2Bar: 1.2 }, { depthM: 21, ppo2Bar: 1.35 }],
      scrubberDurationMin: 180,
      airBreaks: { enabled: true, cnsTriggerPercent: 80, runtimeTriggerMin: null, decoIntervalMin: 25, breakDurationMin: 5, breakGasIndex: null, breakSetpointBar: 0.7, breakOn: "loop" },
      icdConfig: null,
    };
    const gf = plan("plan_dive.gf_solver_trimix_60m_20min").gfSolverOutput!;
    const table = rows(config, [], gf);
    expect(table.Algorithm).toEqual([
      ["Model", "GF Solver"],
      ["First Stop Policy", "Committed"],
      ["GF Solver Mode", "Manual"],
      ["GF Low/High", "40/70"],
      ["Fitted GF", "54/78"],
    ]);
    expect(table.Environment).toEqual([
      ["Water Type", "Fresh water"],
      ["Altitude", "1200.46 m"],
    ]);
    expect(table["Decompression Discipline"][2]).toEqual(["Minimum Stop Time", "1 min"]);
    expect(table.CCR).toEqual([
      ["Descent Setpoint", "0.7 bar"],
      ["Working Setpoint", "1.3 bar"],
      ["Deco Setpoint", "1.3 bar"],
      ["Custom Setpoint @ 40 m", "1.2 bar"],
      ["Custom Setpoint @ 21 m", "1.35 bar"],
      ["Bailout Working SAC", "50 L/min"],
      ["Bailout Deco SAC", "25 L/min"],
      ["Bailout Settling Window", "10 min"],
      ["Scrubber Duration", "180 min"],
    ]);
    expect(table["ICD Checks"].every(([, value]) => value === "-")).toBe(true);
    expect(table["Air Breaks"]).toEqual([
      ["CNS Trigger", "80%"],
      ["Runtime Trigger", "Off"],
      ["Deco Interval", "25 min"],
      ["Break Duration", "5 min"],
      ["Break On", "Rebreather"],
      ["Break Setpoint", "0.7 bar"],
    ]);

    // No custom setpoints, no scrubber limit, breaks on open circuit with a missing gas.
    const plain = rows({
      ...config,
      ccrCustomSetpoints: [],
      scrubberDurationMin: null,
      airBreaks: { ...config.airBreaks!, breakOn: "openCircuit", breakGasIndex: 4 },
    });
    expect(plain.CCR).toContainEqual(["Custom Setpoints", "None"]);
    expect(plain.CCR).toContainEqual(["Scrubber Duration", "Off"]);
    expect(plain["Air Breaks"].slice(4)).toEqual([
      ["Break On", "Open circuit"],
      ["Break Gas", "-"],
    ]);
    expect(rows({ ...config, airBreaks: undefined })["Air Breaks"]).toEqual([["Air Breaks", "Disabled"]]);
  });

  it("names each algorithm", () => {
    expect(rows({ algorithm: "thalmann", thalmannVariant: "XValHe9040", firstStopPolicy: "continuous", gfLow: 30, gfHigh: 85 }).Algorithm).toEqual([
      ["Model", "Thalmann XValHe9040"],
      ["Thalmann Variant", "XValHe9040"],
      ["First Stop Policy", "Continuous"],
      ["GF Low/High", "30/85"],
    ]);
    expect(rows({ algorithm: "hybrid", hybridBuhlmannWeight: 0.7, hybridCeilingPolicy: "max-ceiling", gfLow: 40, gfHigh: 70 }).Algorithm.slice(1, 3)).toEqual([
      ["Hybrid Bühlmann Weight", "0.7"],
      ["Hybrid Ceiling Policy", "max-ceiling"],
    ]);
    const labels: [Parameters<typeof reportAlgorithmLabel>[0], string][] = [
      [{ algorithm: "buhlmann" }, "Bühlmann ZHL-16C"],
      [{ algorithm: "thalmann" }, "Thalmann VVal-79"],
      [{ algorithm: "thalmann", thalmannVariant: "VVal79" }, "Thalmann VVal-79"],
      [{ algorithm: "hybrid" }, "Hybrid OC"],
      [{ algorithm: "hybrid-frontier" }, "Frontier"],
      [{ algorithm: "thalmann-gf-solver" }, "GF Solver"],
      [{ algorithm: "vpm" }, "Legacy model"],
      [{}, "Legacy model"],
    ];
    for (const [config, label] of labels) expect(reportAlgorithmLabel(config)).toBe(label);
  });
});

describe("header metrics and series card", () => {
  it("labels the metrics with the shown plan's kind on the review step", () => {
    expect(headerMetrics({ runtime: "52", tts: "?" }, shownPlanKind(null, false))).toEqual([
      { label: "Runtime · Planned", value: "52", unit: "min" },
      { label: "TTS · Planned", value: "?", unit: "" },
    ]);
    expect(headerMetrics({ runtime: "-", tts: "10" }, null).map((metric) => metric.label)).toEqual(["Runtime", "TTS"]);
    expect([shownPlanKind(null, true), shownPlanKind("bailout", true), shownPlanKind("lossOfDeco", true), shownPlanKind("overrun", false), shownPlanKind("overrunBailout", true), shownPlanKind("overrunLossOfDeco", false)]).toEqual([
      "Loop",
      "Bailout",
      "Loss of deco",
      "Overrun",
      "Overrun",
      "Overrun",
    ]);
  });

  it("describes a real three-dive series", () => {
    const series = plan("plan_dive.thalmann_series_3_dives").series as SeriesRecord;
    const card = seriesCard(series)!;
    const last = series.legs[series.legs.length - 1];
    expect(card.title).toBe("Repetitive Dive Series");
    expect(card.intro).toBe("This dive follows 3 earlier dives. Tissue loading and O₂ exposure carry over across the surface intervals below.");
    expect(card.timeline.filter((entry) => entry.kind === "dive").map((entry) => entry.kind === "dive" && entry.title)).toEqual(["Dive 1", "Dive 2", "Dive 3", "Dive 4"]);
    expect(card.timeline.filter((entry) => entry.kind === "interval")).toHaveLength(series.legs.filter((leg) => leg.surfaceIntervalMin !== null).length);
    expect(card.timeline[card.timeline.length - 1]).toMatchObject({ thisDive: true, start: `T+${seriesDuration(last.startOffsetMin)}` });
    expect(card.freshText).toBe("This dive does not begin fresh: residual loading carried over from earlier dives is why the schedule is longer.");
    expect(card.entryTension).toBe(`${last.entryMaxInertBar.toFixed(2)} bar`);
    expect(card.totals[0]).toEqual({ label: "Series OTU (whole series, does not wash out)", value: String(Math.round(series.seriesOtu)) });
    expect(card.totals.map((entry) => entry.label)).toContain("Longest surface interval");

    // The series' first dive starts from surface equilibrium.
    const fresh = seriesCard({ legs: [series.legs[0]], longestSurfaceIntervalMin: null, seriesOtu: 10 })!;
    expect(fresh.freshText).toBe("This dive begins fully desaturated.");
    expect(fresh.intro.startsWith("This dive follows 0 earlier dives.")).toBe(true);
    expect(fresh.totals.map((entry) => entry.label)).not.toContain("Longest surface interval");
    expect(seriesCard({ legs: [], longestSurfaceIntervalMin: null, seriesOtu: 0 })).toBeNull();
    expect([seriesDuration(59.4), seriesDuration(60), seriesDuration(135)]).toEqual(["59 min", "1h 0m", "2h 15m"]);
  });
});

describe("finalize details and readiness", () => {
  it("orders the gases loop first, then open circuit, then both, deepest switch first", () => {
    const mixes = [
      mix(1, "EAN50", "Deco Gas", { limitsOc: { maxPpO2Bar: 1.6, switchDepthM: 21 } }),
      mix(2, "Bailout 21/35", "Diluent + Bailout"),
      mix(3, "Oxygen", "CCR Oxygen"),
      mix(4, "Bottom", "Bottom Gas"),
      mix(5, "Diluent", "Onboard Diluent"),
      mix(6, "EAN80", "Deco Gas", { limitsOc: { maxPpO2Bar: 1.6, switchDepthM: 9 } }),
      mix(7, "Travel", "Travel Gas", { limitsOc: { maxPpO2Bar: 1.4, switchDepthM: 40 } }),
    ];
    expect(finalizeGasOrder(mixes).map((entry) => entry.name)).toEqual(["Oxygen", "Diluent", "Bottom", "Travel", "EAN50", "EAN80", "Bailout 21/35"]);
  });

  it("writes the date with its ordinal", () => {
    const table: [string, string, string | null][] = [
      ["2026-03-01", "", "1st March 2026"],
      ["2026-03-02", "08:30", "2nd March 2026 · 08:30"],
      ["2026-03-03", "", "3rd March 2026"],
      ["2026-03-11", "", "11th March 2026"],
      ["2026-03-12", "", "12th March 2026"],
      ["2026-03-13", "", "13th March 2026"],
      ["2026-03-22", "", "22nd March 2026"],
      ["2026-12-31", "", "31st December 2026"],
      ["", "08:00", null],
      ["2026-13-01", "", null],
    ];
    for (const [date, time, text] of table) expect(finalizeDateText(date, time)).toBe(text);
  });

  it("builds readiness rows: the owner by the plan's status, the others by their sign-off", () => {
    const members = [
      { userId: "u1", firstName: "Ina", lastName: "Structor", role: "owner", finalizedAt: null },
      { userId: "u2", firstName: "Dee", lastName: "", role: "diver", finalizedAt: "2026-12-17T10:05:00Z" },
      { userId: "u3", firstName: null, lastName: "Shore", role: "surfaceSupport", finalizedAt: null },
    ];
    const rows = readinessRows(members, "u2", false);
    expect(rows.map((entry) => [entry.name, entry.roleLabel, entry.ready, entry.isSelf])).toEqual([
      ["Ina Structor", "Owner", false, false],
      ["Dee", "Diver", true, true],
      ["Shore", "Surface support", false, false],
    ]);
    expect(rows[1].readyTime).toMatch(/^1[78] Dec, \d{2}:\d{2}$/);
    expect(unreadyCount(rows)).toBe(1);
    expect(readinessRows(members, "u1", true)[0]).toMatchObject({ ready: true, isSelf: true, readyTime: null });
    expect(readinessRows(null, "u1", true)).toEqual([]);
    // A role word from the service that names an object property is still an unknown role.
    expect(["toString", "constructor", "__proto__", "observer"].map(roleLabel)).toEqual(["Diver", "Diver", "Diver", "Observer"]);
  });
});
