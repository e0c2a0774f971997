import { describe, expect, it } from "vitest";

import type { CcrBailoutResult, PlanResult, PlannedGas } from "../planner/engine-types";
import type { PlanGasMix, UseType } from "../planner/plan-model";
import { toChartStep } from "../results/chart-step";
import { capturedAnswer } from "../test/engine-answers";
import { bailoutPoints, britishDateTime, planReportModel, printColour, type PlanReportSnapshot } from "./pdf-model";
import { britishGeneratedTime } from "./report-texts";

const USE: Record<string, UseType> = {
  BottomGas: "Bottom Gas",
  DecoGas: "Deco Gas",
  OcBailout: "OC Bailout",
  CcrDiluent: "Onboard Diluent",
  CcrOxygen: "CCR Oxygen",
} as Record<string, UseType>;

/** The plan mixes behind an engine input, with names, colours and switch depths given per gas. */
function mixesOf(name: string, extra: Partial<PlanGasMix>[] = []): PlanGasMix[] {
  const args = capturedAnswer(name).args as { input: { gases: PlannedGas[] } };
  return args.input.gases.map((gas, index) => ({
    id: index + 1,
    name: "",
    o2: gas.o2Percent,
    he: gas.hePercent,
    color: "#4a9eca",
    useType: USE[gas.useType] ?? ("Bottom Gas" as UseType),
    cylinders: { sizeL: gas.tankSizeL ?? undefined, count: 1, workingPressureBar: gas.workingPressureBar ?? undefined, mount: "back" },
    ...(gas.switchDepthM !== null && gas.switchDepthM !== undefined ? { switchDepth: gas.switchDepthM } : {}),
    ...extra[index],
  }));
}

function snapshotOf(planName: string, mixes: PlanGasMix[], bailout: CcrBailoutResult | null): PlanReportSnapshot {
  const plan = capturedAnswer(planName).data as PlanResult;
  return {
    meta: { name: "Test plan", date: "2026-12-17", time: "09:00", location: "", notes: "  Check the reel.  " },
    levels: [{ depthM: 80, bottomTimeMin: 20, label: "" }],
    mixes,
    algorithm: "buhlmann",
    steps: plan.steps.map(toChartStep),
    rows: plan.steps,
    summary: plan.summary,
    bailoutResult: bailout,
    planWarnings: plan.warnings,
    storeWarnings: ["Inputs changed"],
    designation: "Dive Plan · Draft",
    algorithmLabel: "Buhlmann GF 30/80",
    settingsGroups: [{ title: "Model", rows: [{ label: "GF", value: "30/80" }] }],
    generatedAt: new Date(Date.UTC(2026, 11, 17, 11, 40)),
  };
}

describe("printColour", () => {
  it.each([
    ["#4a9eca", "#226f9b"],
    ["#64c88c", "#1f7a52"],
    ["#d4b832", "#7a6410"],
    ["#e8954a", "#a4571b"],
    ["#e07878", "#b03b3b"],
    ["#4A9ECA", "#226f9b"],
    ["#E07878", "#b03b3b"],
    ["red", "#46586f"],
    ["#abc", "#46586f"],
    ["", "#46586f"],
    [null, "#46586f"],
  ])("%s prints as %s", (screen, paper) => {
    expect(printColour(screen)).toBe(paper);
  });

  it("clamps a light custom colour to lightness 0.42 and saturation 0.72", () => {
    const out = printColour("#ff99cc");
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(out.slice(i, i + 2), 16) / 255);
    const lightness = (Math.max(r, g, b) + Math.min(r, g, b)) / 2;
    expect(lightness).toBeCloseTo(0.42, 2);
    const d = Math.max(r, g, b) - Math.min(r, g, b);
    expect(d / (1 - Math.abs(2 * lightness - 1))).toBeCloseTo(0.72, 1);
    // A dark colour within both limits comes back unchanged.
    expect(printColour("#1a3355")).toBe("#1a3355");
  });
});

describe("bail points from the engine's scenarios", () => {
  it("prints one reference-only plan and both findings where nothing is breathable at the bail depth", () => {
    const bailout = capturedAnswer("plan_ccr_bailout.pdf_ccr_unbreathable").data as CcrBailoutResult;
    const mixes = mixesOf("plan_ccr_bailout.pdf_ccr_unbreathable");
    const points = bailoutPoints(bailout.scenarios, mixes);
    expect(points).toHaveLength(1);
    expect(points[0].plans.map((plan) => [plan.scenario.id, plan.real])).toEqual([["all", false]]);
    expect(points[0].findings).toEqual([
      {
        severity: "Error",
        message:
          "No bailout from 80 m. Nothing you carry is breathable at 80 m: the first bailout gas becomes breathable at 21 m. A loop failure here needs a bailout gas that can be breathed at 80 m.",
        timeMin: 24,
      },
      { severity: "Info", message: "Plans for a lost cylinder are left out here: without a gas breathable at 80 m, none of them is a bailout either.", timeMin: 24 },
    ]);

    const model = planReportModel(snapshotOf("plan_dive.pdf_ccr_unbreathable", mixes, bailout), null, null);
    const group = model.bailout!.groups[0];
    expect(group.id).toBe("bailout-group:80@24");
    expect(group.summary).toBe("The loop fails at the end of the 80 m level, 24 min into the dive. There is no bailout from here; see below.");
    expect(group.pages.map((page) => [page.id, page.name, page.title])).toEqual([["bailout:all", "Loop fails at 80 m: reference only", "Not a bailout: loop held to 21 m"]]);
    const page = group.pages[0];
    expect(page.figures.slice(0, 2)).toEqual([
      { label: "Loop held to", value: "21", unit: "m" },
      { label: "Loop fails at", value: "24", unit: "min" },
    ]);
    expect(page.context).toMatch(/^The loop fails at the end of the 80 m level, 24 min into the dive\. Nothing you carry is breathable at 80 m, so this is not a bailout\. It assumes the failed loop keeps working on the ascent to 21 m, then 50% from 21 m, then 100% from \d+ m\. Use it only/);
    // The scope's prefix is gone from every page warning and errors come first.
    expect(page.warnings.length).toBeGreaterThan(0);
    expect(page.warnings.some((warning) => warning.message.startsWith("No bailout gas is breathable at 80 m."))).toBe(true);
    expect(page.warnings.some((warning) => warning.message.startsWith("OC bailout plan (All bailout gases, from 80 m at 24 min) - "))).toBe(false);
    expect(page.warnings[0].severity).toBe("Error");
    expect(group.index.rows).toHaveLength(1);
    expect(group.index.rows[0].cells[4]).toEqual({ text: "", pageRef: "bailout:all" });
  });

  it("orders the lost-cylinder plans at the end-of-bottom bail point and names the one that leaves no bailout", () => {
    const bailout = capturedAnswer("plan_ccr_bailout.pdf_ccr_three_bailouts").data as CcrBailoutResult;
    const mixes = mixesOf("plan_ccr_bailout.pdf_ccr_three_bailouts", [{}, {}, { switchDepth: 80 }, { switchDepth: 57 }, { switchDepth: 21 }]);
    const [point] = bailoutPoints(bailout.scenarios, mixes);
    expect(point.depthM).toBe(80);
    expect(point.plans.map((plan) => [plan.scenario.id, plan.lostNames])).toEqual([
      ["all", ""],
      ["g2+g4", "21/35"],
      ["g2+g3", "50%"],
    ]);
    expect(point.findings).toEqual([
      { severity: "Error", message: "Losing 15/55 leaves no bailout from 80 m: nothing else you carry is breathable deeper than 65 m.", timeMin: 24 },
    ]);

    // The lost gas's switch depth orders before time to surface.
    const swapped = mixesOf("plan_ccr_bailout.pdf_ccr_three_bailouts", [{}, {}, { switchDepth: 80 }, { switchDepth: 21 }, { switchDepth: 57 }]);
    expect(bailoutPoints(bailout.scenarios, swapped)[0].plans.map((plan) => plan.scenario.id)).toEqual(["all", "g2+g3", "g2+g4"]);

    const model = planReportModel(snapshotOf("plan_dive.pdf_ccr_three_bailouts", mixes, bailout), null, null);
    const pages = model.bailout!.groups[0].pages;
    expect(pages.map((page) => page.title)).toEqual(["Bail at 80 m", "Bail at 80 m, 21/35 lost", "Bail at 80 m, 50% lost"]);
    expect(pages[0].context).toMatch(/Bail to open circuit at 80 m: 15\/55 from 80 m, then 21\/35 from \d+ m, then 50% from \d+ m\.$/);
    expect(model.bailout!.groups[0].summary).toContain(" 3 bailout plans: on every bailout cylinder first");
  });

  it("leaves out a lost-cylinder plan whose gas the all-gases plan never breathes", () => {
    const bailout = structuredClone(capturedAnswer("plan_ccr_bailout.pdf_ccr_three_bailouts").data as CcrBailoutResult);
    const all = bailout.scenarios.find((scenario) => scenario.id === "all")!;
    for (const row of all.output.summary.gasConsumption) if (row.gasIndex === 3) row.volumeLiters = 0;
    const mixes = mixesOf("plan_ccr_bailout.pdf_ccr_three_bailouts");
    expect(bailoutPoints(bailout.scenarios, mixes)[0].plans.map((plan) => plan.scenario.id)).toEqual(["all", "g2+g3"]);
    // A lost index that names no plan mix counts as used.
    expect(bailoutPoints(bailout.scenarios, mixes.slice(0, 3))[0].plans.map((plan) => plan.scenario.id)).toEqual(["all", "g2+g4", "g2+g3"]);
  });

  it("counts unresolvable scenarios in the left-out sentence and skips them", () => {
    const bailout = structuredClone(capturedAnswer("plan_ccr_bailout.pdf_ccr_three_bailouts").data as CcrBailoutResult);
    const lost = bailout.scenarios.find((scenario) => scenario.id === "g2+g3")!;
    lost.output.summary.unresolvable = { reason: "x", detail: "x", depthM: null };
    const mixes = mixesOf("plan_ccr_bailout.pdf_ccr_three_bailouts");
    const model = planReportModel(snapshotOf("plan_dive.pdf_ccr_three_bailouts", mixes, bailout), null, null);
    expect(model.bailout!.intro).toMatch(/ One scenario could not be computed and is left out\.$/);
    expect(model.bailout!.groups[0].pages.map((page) => page.id)).toEqual(["bailout:all", "bailout:g2+g4"]);
  });
});

describe("planReportModel", () => {
  const trimixMixes = () => mixesOf("plan_dive.trimix_60m_20min", [{ color: "#e8954a" }, { color: "#d4b832" }, { color: "#64c88c" }]);

  it("builds the schedule of the reference trimix plan with marked stops and switches", () => {
    const model = planReportModel(snapshotOf("plan_dive.trimix_60m_20min", trimixMixes(), null), null, null);
    const schedule = model.schedule!;
    expect(schedule.columns.map((entry) => entry.label)).toEqual(["Depth", "Phase", "Time", "Runtime", "Gas", "ppO2", "Density", "END", "Ceiling", "CNS", "OTU"]);
    expect(schedule.rows[0].kind).toBe("surface");
    const stops = schedule.rows.filter((row) => row.kind === "stop");
    const switches = schedule.rows.filter((row) => row.kind === "switch");
    expect(stops.length).toBeGreaterThan(2);
    expect(switches.length).toBeGreaterThanOrEqual(2);
    for (const row of schedule.rows) {
      expect(row.cells[0].tone === "strong").toBe(row.kind === "stop");
      expect(row.cells[1].tone).toBe(row.kind === "switch" ? "strong" : "muted");
    }
    const bottomGas = schedule.rows.find((row) => row.cells[4].text === "OC 18/45")!;
    expect(bottomGas.cells[4].swatchHex).toBe("#a4571b");
    expect(model.gasColors).toEqual({ "18/45": "#a4571b", "50%": "#7a6410", "100%": "#1f7a52" });
    const densities = schedule.rows.slice(1).map((row) => row.cells[6].text).filter((value) => value !== "-");
    expect(densities.length).toBeGreaterThan(3);
    for (const density of densities) expect(density).toMatch(/^\d+\.\d$/);

    expect(model.slate!.rows.length).toBeGreaterThan(0);
    expect(model.slate!.rows.every((row) => row.kind === undefined)).toBe(true);
    expect(model.slate!.rows.some((row) => row.cells[0].text === "Surface" || row.cells[0].text === "0")).toBe(false);
    expect(model.slate!.columns.map((entry) => entry.label)).toEqual(["Depth", "Time", "Runtime", "Gas"]);
  });

  it("gives an open-circuit plan no rebreather sections and keeps the cover texts", () => {
    const model = planReportModel(snapshotOf("plan_dive.trimix_60m_20min", trimixMixes(), null), { firstName: "Ann", lastName: "Diver", email: "ann@example.org" }, null);
    expect(model.bailout).toBeNull();
    expect(model.lossOfDeco).toBeNull();
    expect(model.overruns).toBeNull();
    expect(model.ccrGasPlan).toBeNull();
    expect(model.planName).toBe("Test plan");
    expect(model.metaLine).toBe("2026-12-17 · 09:00");
    expect(model.notes).toBe("Check the reel.");
    expect(model.generatedAt).toMatch(/^17 Dec 2026,? \d\d:\d\d$/);
    expect(model.figures.map((figure) => figure.label)).toEqual(["Max Depth", "Runtime", "TTS", "First Stop", "CNS", "OTU"]);
    expect(model.figures[0]).toEqual({ label: "Max Depth", value: "60.0", unit: "m" });
    expect(model.team!.rows[0].cells.map((entry) => entry.text)).toEqual(["Ann Diver", "ann@example.org", "Owner"]);
    expect(model.levels!.rows[0].cells[2]).toEqual({ text: "-", tone: "muted" });
    expect(model.warnings[model.warnings.length - 1]).toEqual({ severity: "Warning", message: "Inputs changed", timeMin: null });
    expect(model.tissueLimitLabel).toBe("M-value limit");
    expect(JSON.parse(JSON.stringify(model))).toStrictEqual(model);
  });

  it("has empty figures, a gas plan and no consumption or ledger without a summary", () => {
    const snapshot = { ...snapshotOf("plan_dive.trimix_60m_20min", trimixMixes(), null), summary: null, steps: [], rows: [] };
    const model = planReportModel(snapshot, null, null);
    expect(model.figures).toEqual([]);
    expect(model.gasPlan!.rows).toHaveLength(3);
    expect(model.consumption).toBeNull();
    expect(model.ledger).toBeNull();
    expect(model.schedule).toBeNull();
    expect(model.slate).toBeNull();
    expect(model.profile).toBeNull();
    expect(model.team).toBeNull();
    expect(JSON.parse(JSON.stringify(model))).toStrictEqual(model);
  });

  it("shows an unresolvable summary and non-finite numbers as dashes without units", () => {
    const base = snapshotOf("plan_dive.trimix_60m_20min", trimixMixes(), null);
    const unresolvable = planReportModel({ ...base, summary: { ...base.summary!, unresolvable: { reason: "r", detail: "d", depthM: null }, firstStopDepthM: null } }, null, null);
    expect(unresolvable.figures.every((figure) => figure.value === "-" && figure.unit === "")).toBe(true);
    const broken = planReportModel({ ...base, summary: { ...base.summary!, maxDepthM: Number.NaN, cnsPercent: Number.POSITIVE_INFINITY } }, null, null);
    expect(broken.figures[0]).toEqual({ label: "Max Depth", value: "-", unit: "" });
    expect(broken.figures[4]).toEqual({ label: "CNS", value: "-", unit: "" });
    expect(JSON.stringify(broken)).not.toContain("NaN");
  });

  it("builds the rebreather gas tables and a model that survives a copy to the worker", () => {
    const bailout = capturedAnswer("plan_ccr_bailout.pdf_ccr_three_bailouts").data as CcrBailoutResult;
    const mixes = mixesOf("plan_ccr_bailout.pdf_ccr_three_bailouts", [{ name: "Dil" }, { color: "#64c88c" }]);
    const teamRows = [
      { name: "Ann", role: "Owner", ready: true, owner: true },
      { name: "Bob", role: "Diver", ready: false },
      { name: "Cy", role: "Diver", ready: true, readyAt: "10:05" },
    ];
    const model = planReportModel(snapshotOf("plan_dive.pdf_ccr_three_bailouts", mixes, bailout), null, teamRows);
    expect(model.team!.rows.map((row) => [row.cells[2].text, row.cells[2].tone])).toEqual([
      ["Ready · Owner", "ok"],
      ["Awaiting review", "muted"],
      ["Ready · 10:05", "ok"],
    ]);
    const ccr = model.ccrGasPlan!;
    expect(ccr.table.rows[0].cells[0]).toEqual({ text: "Oxygen", swatchHex: "#1f7a52" });
    // The engine names the diluent by its mix; its colour comes from the plan mix.
    expect(ccr.table.rows[1].cells[0]).toEqual({ text: "10/70", swatchHex: "#226f9b" });
    expect(ccr.reserveNote).toMatch(/^Sufficiency graded against a reserve multiple of [\d.]+\. Oxygen is metabolic \([\d.]+ L\/min × runtime\); each diluent/);
    expect(model.slate!.columns.map((entry) => entry.label)).toEqual(["Depth", "Time", "Runtime", "Gas", "Setpoint"]);
    if (model.ledger) {
      for (const { table } of model.ledger) {
        expect(table.rows[0].cells[0].text).toMatch(/^Opening/);
        expect(table.rows.some((row) => row.cells[0].text === "Closing")).toBe(true);
      }
    }
    expect(JSON.parse(JSON.stringify(model))).toStrictEqual(model);
  });
});

describe("britishDateTime", () => {
  it("writes every month as the printed report does, September as Sep", () => {
    const months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];
    months.forEach((month, index) => {
      const when = new Date(2026, index, 14, 9, 5);
      expect(britishDateTime(when)).toBe(`14 ${month} 2026, 09:05`);
      expect(britishDateTime(when)).toBe(britishGeneratedTime(when));
    });
    expect(britishDateTime(new Date(Number.NaN))).toBe("-");
  });
});
