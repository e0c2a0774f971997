import { describe, expect, it } from "vitest";

import type { ContingencyGasFigure, GasUseRow, PlanSummary } from "../planner/engine-types";
import type { PlanGasMix } from "../planner/plan-model";
import {
  britishGeneratedTime,
  britishPlanDate,
  coverFigures,
  oxygenFailureGas,
  planDesignation,
  reportMetaLine,
  reportPlanName,
  reportWarnings,
  scenarioGasRequired,
  scenarioTts,
  sectionEyebrow,
  teamTable,
} from "./report-texts";

const mix = (name: string, o2: number, he: number): PlanGasMix => ({ id: o2, name, o2, he, color: "#4a9eca", useType: "Bottom Gas" });
const use = (o2Percent: number, hePercent: number, volumeLiters: number): GasUseRow => ({
  o2Percent,
  hePercent,
  volumeLiters,
  remainingBar: null,
  gasIndex: 0,
  gasIndices: [0],
  gasId: null,
  effectiveSizeL: null,
}) as GasUseRow;
const summary = (over: Partial<PlanSummary> = {}): PlanSummary => ({
  maxDepthM: 80,
  totalRuntimeMin: 118.6,
  ttsMin: 92.4,
  firstStopDepthM: 42,
  cnsPercent: 61.5,
  otu: 140.2,
  gasConsumption: [],
  levelGasLedger: [],
  gasLedger: [],
  ...over,
});

describe("cover texts", () => {
  it.each([
    [undefined, "Dive Plan · Draft"],
    ["draft", "Dive Plan · Draft"],
    ["finalized", "Dive Plan · Finalized"],
    ["completed", "Dive Plan · Completed"],
  ] as const)("designation of %s", (status, text) => expect(planDesignation(status)).toBe(text));

  it.each([
    [{ date: "2026-12-17", time: "09:30", location: "Dahab" }, "2026-12-17 · 09:30 · Dahab"],
    [{ date: "2026-12-17", time: "", location: " Dahab " }, "2026-12-17 · Dahab"],
    [{ date: "", time: "", location: "  " }, "-"],
  ])("meta line %#", (meta, text) => expect(reportMetaLine(meta)).toBe(text));

  it("names an unnamed plan", () => {
    expect(reportPlanName("  ")).toBe("Untitled Plan");
    expect(reportPlanName("<b>Deep</b>")).toBe("<b>Deep</b>");
  });

  it("prints the figures, with dashes for an unresolvable summary but its first stop", () => {
    expect(coverFigures(null, "Bühlmann")).toEqual([]);
    expect(coverFigures(summary(), "Bühlmann ZHL-16C").map((f) => `${f.label}=${f.value}`)).toEqual([
      "Max Depth=80.0 m",
      "Total Runtime=119 min",
      "TTS=92 min",
      "First Stop=42.0 m",
      "CNS=62 %",
      "OTU=140",
      "Algorithm=Bühlmann ZHL-16C",
    ]);
    const lost = coverFigures(summary({ firstStopDepthM: null, unresolvable: { reason: "r", detail: "d", depthM: null } }), "VPM-B");
    expect(lost.map((f) => f.value)).toEqual(["-", "-", "-", "-", "-", "-", "VPM-B"]);
    expect(coverFigures(summary({ unresolvable: { reason: "r", detail: "d", depthM: null } }), "VPM-B")[3].value).toBe("42.0 m");
  });
});

describe("scenario cells", () => {
  const mixes = [mix("Bailout", 15, 55), mix("", 50, 0)];

  it("reads TTS whole, or a dash when the scenario has no schedule", () => {
    expect(scenarioTts(summary({ ttsMin: 47.5 }))).toBe("48");
    expect(scenarioTts(summary({ unresolvable: { reason: "r", detail: "d", depthM: 80 } }))).toBe("-");
    expect(scenarioTts(null)).toBe("-");
  });

  it("names the plan's gases and joins the volumes with wide dots", () => {
    expect(scenarioGasRequired(mixes, [use(15, 55, 1834.6), use(50, 0, 610.2), use(21, 35, 12)])).toBe(
      "Bailout · 15/55 1835 L  ·  50% 610 L  ·  21/35 12 L",
    );
    expect(scenarioGasRequired(mixes, [])).toBe("-");
  });

  it("prints oxygen-failure figures by their confidence, else the plan's gas required", () => {
    const figure = (confidence: string, over: Partial<ContingencyGasFigure>): ContingencyGasFigure => ({
      gas: "Diluent",
      verdict: null,
      confidence,
      volumeLiters: null,
      volumeLowL: null,
      volumeHighL: null,
      ...over,
    });
    expect(
      oxygenFailureGas(
        [figure("bounded", { volumeHighL: 420.4 }), figure("estimated", { gas: "EAN50", volumeLowL: 300, volumeHighL: 480 }), figure("exact", { gas: "15/55", volumeLiters: 999.6 })],
        mixes,
        [],
      ),
    ).toBe("Diluent ≤ 420 L  ·  EAN50 300–480 L  ·  15/55 1000 L");
    expect(oxygenFailureGas([], mixes, [use(15, 55, 100)])).toBe("Bailout · 15/55 100 L");
  });
});

describe("dates", () => {
  it("writes the generated time and plan date in British style", () => {
    expect(britishGeneratedTime(new Date(2026, 11, 7, 9, 5))).toBe("7 Dec 2026, 09:05");
    expect(britishPlanDate("2026-03-01")).toBe("1 Mar 2026");
    expect(britishPlanDate("")).toBe("-");
  });
});

describe("warnings", () => {
  const w = (severity: "Error" | "Warning" | "Info", message: string, timeMin: number | null = null) => ({ severity, code: "x", message, timeMin });

  it("keeps three in the footer and gives four their own section", () => {
    expect(reportWarnings([w("Warning", "a"), w("Info", "b")], ["c"])?.ownSection).toBe(false);
    expect(reportWarnings([w("Warning", "a"), w("Info", "b"), w("Error", "d")], ["c"])?.ownSection).toBe(true);
    expect(reportWarnings([], [])).toBeNull();
  });

  it("titles only-info warnings as notes, lists plan then store warnings and the notes apart", () => {
    expect(reportWarnings([w("Info", "fine")], [])).toMatchObject({ title: "Notes", lines: [], notes: [{ label: "Note", message: "fine" }] });
    const block = reportWarnings([w("Info", "fine"), w("Error", "deep", 12.4)], ["stale gas"])!;
    expect(block.title).toBe("Warnings");
    expect(block.lines).toEqual([
      { label: "Error", message: "deep", time: "@ 12 min" },
      { label: "Warning", message: "stale gas", time: null },
    ]);
    expect(reportWarnings([], ["stale"])?.title).toBe("Warnings");
  });
});

describe("team", () => {
  it("prints readiness when there are team rows", () => {
    const table = teamTable(
      [
        { name: "Ana", role: "owner", ready: true, isOwner: true },
        { name: "Ben", role: "diver", ready: true, isOwner: false },
        { name: "Cy", role: "surfaceSupport", ready: true, isOwner: false, readyAt: "14:05" },
        { name: "Di", role: "observer", ready: false, isOwner: false },
      ],
      { email: "ana@example.com" },
      [],
    );
    expect(table?.headers).toEqual(["Name", "Role", "Readiness"]);
    expect(table?.rows).toEqual([
      ["Ana", "Owner", "Ready · Owner"],
      ["Ben", "Diver", "Ready"],
      ["Cy", "Surface support", "Ready · 14:05"],
      ["Di", "Observer", "Awaiting review"],
    ]);
  });

  it("otherwise puts the signed-in user first as owner, then the invitees; none without anyone", () => {
    const table = teamTable(null, { firstName: " Ana", lastName: "", email: "ana@example.com" }, [
      { id: "1", email: "ben@example.com", role: "observer" },
      { id: "2", email: "cy@example.com", displayName: "Cy", role: "odd" },
    ]);
    expect(table?.rows).toEqual([
      ["Ana", "ana@example.com", "Owner"],
      ["ben@example.com", "ben@example.com", "Observer"],
      ["Cy", "cy@example.com", "Diver"],
    ]);
    expect(teamTable([], { email: "x@example.com" }, [])?.rows[0][0]).toBe("x@example.com");
    expect(teamTable([], null, [])).toBeNull();
  });
});

it("numbers sections from 01", () => {
  expect([0, 9].map(sectionEyebrow)).toEqual(["Section 01", "Section 10"]);
});
