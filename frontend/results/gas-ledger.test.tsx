import { render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import type { CcrBailoutResult, GasLedgerEntry, PlanResult } from "../planner/engine-types";
import type { PlanGasMix } from "../planner/plan-model";
import { nitrox50, oxygenDeco, trimix } from "../planner/testdata/plans";
import { capturedAnswer } from "../test/engine-answers";
import {
  breathingRateLine,
  ccrRequirementCards,
  cylinderCard,
  cylinderCardKey,
  ledgerFromGasUse,
  matchGasMix,
  readinessLine,
  reviewGasCards,
  type LedgerEntry,
} from "./gas-ledger";
import { CcrRequirementCard, GasLedgerView, ReviewGasCards } from "./gas-ledger-view";
import { CCR_80M } from "./testdata/plans";

const answer = <T,>(name: string) => capturedAnswer(name).data as T;
const reference = answer<PlanResult>("plan_dive.trimix_60m_20min");
const short = answer<PlanResult>("plan_dive.gas_ledger_short");
const ccr = answer<PlanResult>("plan_dive.ccr_80m_25min");
const diluentBailout = answer<PlanResult>("plan_dive.gas_ccr_diluent_bailout");
const diluentBailoutRun = answer<CcrBailoutResult>("plan_ccr_bailout.gas_ccr_diluent_bailout");
const lostGasRun = answer<CcrBailoutResult>("plan_ccr_bailout.trimix_60m_20min");

const referenceMixes = [trimix, nitrox50, oxygenDeco];
const smallMixes: PlanGasMix[] = [
  { ...trimix, cylinders: { sizeL: 12, count: 1, workingPressureBar: 232, mount: "back" } },
  { ...nitrox50, cylinders: { sizeL: 3, count: 1, workingPressureBar: 200, mount: "sling" } },
  { ...oxygenDeco, cylinders: { sizeL: 3, count: 1, workingPressureBar: 200, mount: "sling" } },
];
const diluentBailoutMixes: PlanGasMix[] = [
  { ...trimix, name: "Trimix 18/45", useType: "Diluent + Bailout", cylinders: { sizeL: 11.1, count: 1, workingPressureBar: 207, mount: "sling" } },
  { ...oxygenDeco, name: "O₂", useType: "CCR Oxygen", cylinders: { sizeL: 3, count: 1, workingPressureBar: 200, mount: "onboard" } },
  { ...nitrox50, useType: "OC Bailout" },
];
const entries = (result: PlanResult) => result.summary.gasLedger as LedgerEntry[];

describe("readiness line", () => {
  it("reports the short cylinders before those inside their reserve", () => {
    expect(entries(short).map((entry) => entry.verdict)).toEqual(["Short", "Short", "IntoReserve"]);
    expect(readinessLine(entries(short))).toBe("2 cylinders run out before the end of the dive.");
    expect(readinessLine(entries(short).slice(1))).toBe("50% runs out before the end of the dive.");
    expect(readinessLine(entries(short).slice(2))).toBe("100% finishes inside its rule of thirds reserve.");
    expect(readinessLine(entries(reference))).toBe("18/45 finishes inside its rule of thirds reserve.");
    // A gas the engine names in lower case still starts the sentence with a capital.
    expect(readinessLine([{ gasName: "air", verdict: "Short", reserveRule: "Thirds" }])).toBe("Air runs out before the end of the dive.");
    expect(readinessLine(entries(reference).slice(1))).toBe("All cylinders finish above their reserve.");
    expect(readinessLine([entries(short)[2], entries(reference)[0]])).toBe("2 cylinders finish inside their reserve.");
    expect(readinessLine(ledgerFromGasUse([{ ...ccr.summary.gasConsumption[0], openingVolumeL: null }], []))).toBeNull();
  });
});

describe("cylinder card", () => {
  it("heads the reference dive's back gas with its tags, opening, phases and closing", () => {
    const card = cylinderCard(entries(reference)[0], 0, referenceMixes);
    expect(card).toMatchObject({ key: "cyl-0", colour: trimix.color, gasName: "18/45", pill: "INTO RESERVE", tableLabel: "18/45 gas ledger" });
    expect(card.tags).toEqual(["Backmount Double", "12 L × 2", "Bottom Gas"]);
    expect(card.opening).toEqual({ litres: "5568 L", bar: "232 bar", note: null });
    const descent = card.rows[0];
    expect(descent).toMatchObject({ kind: "phase", label: "Descend to 60 m", subLine: "0.0 to 60.0 m · 20 L/min", runtime: "3 min", duration: "+3 min", used: "242 L", usedBar: "10 bar", balance: "5326 L", balanceBar: "221 bar", pill: null });
    expect(card.rows.find((row) => row.kind === "phase" && row.levelMarker)).toMatchObject({ label: "Level 1 at 60 m" });
    expect(card.closing.map((row) => [row.label, row.note, row.litres, row.bar, row.tone])).toEqual([
      ["CLOSING", null, "1776 L", "73 bar", "neutral"],
      ["RESERVE", "Rule of thirds", "1858 L", "77 bar", "neutral"],
      ["MARGIN", null, "-82 L", "-3 bar", "warn"],
    ]);
    const ean50 = cylinderCard(entries(reference)[1], 1, referenceMixes);
    expect(ean50.tags).toEqual(["Stage", "7 L", "Deco Gas", "Switch @ 21 m"]);
    expect(ean50.opening.note).toBe("Not breathed until 21.0 m (t = 33 min)");
    expect(ean50.closing.at(-1)).toMatchObject({ label: "MARGIN", litres: "+318 L", bar: "+45 bar", tone: "neutral" });
  });

  it("marks the run-dry phase SHORT, and a zero balance in danger without the pill", () => {
    const card = cylinderCard(entries(short)[0], 0, smallMixes);
    const phases = card.rows.filter((row) => row.kind === "phase");
    const dry = phases.find((row) => row.pill === "SHORT")!;
    const level = entries(short)[0].phases.find((phase) => phase.exhausted)!;
    expect(dry.ranDry).toBe(`Ran dry at ${Math.round(level.endTimeMin)} min, ${level.endDepthM.toFixed(1)} m`);
    expect(dry.balanceDanger).toBe(true);
    const empty = phases.find((row) => row.label === "Ascend to 33 m")!;
    expect(empty).toMatchObject({ pill: null, ranDry: null, balanceDanger: true, balance: "0 L" });
    expect(card.closing.map((row) => row.label)).toEqual(["CLOSING", "RESERVE", "SHORT BY"]);
    expect(card.closing.at(-1)!.tone).toBe("danger");
  });

  it("reads a margin of −40 L and +2 bar in the warn tone with its plus sign", () => {
    const entry = { ...entries(reference)[2], marginL: -40, marginBar: 2 };
    expect(cylinderCard(entry, 2, referenceMixes).closing.at(-1)).toEqual({ label: "MARGIN", note: null, litres: "-40 L", bar: "+2 bar", tone: "warn" });
  });

  it("keys a card by its gas indices, id or position and name", () => {
    const entry = entries(reference)[0];
    expect(cylinderCardKey({ ...entry, gasIndices: [0, 3] }, 4)).toBe("cyl-0_3");
    expect(cylinderCardKey({ ...entry, gasIndices: [], gasId: 7 }, 4)).toBe("cyl-id-7");
    expect(cylinderCardKey({ ...entry, gasIndices: [], gasId: null }, 4)).toBe("cyl-4-18/45");
  });

  it("matches a cylinder by id, then position, then rounded O₂ and He", () => {
    const entry = entries(reference)[1];
    expect(matchGasMix({ ...entry, gasId: 3 }, referenceMixes)).toBe(oxygenDeco);
    expect(matchGasMix(entry, referenceMixes)).toBe(nitrox50);
    expect(matchGasMix({ ...entry, gasIndices: [9], o2Percent: 49.6, hePercent: 0.2 }, referenceMixes)).toBe(nitrox50);
    expect(matchGasMix({ ...entry, gasIndices: [9], o2Percent: 32 }, referenceMixes)).toBeNull();
    expect(cylinderCard({ ...entry, gasIndices: [9], o2Percent: 32 }, 1, referenceMixes).tags).toEqual(["7 L"]);
  });
});

describe("ledger from gas-use rows", () => {
  it("makes a Short entry without phases from a row with a deficit", () => {
    const [back] = ledgerFromGasUse(short.summary.gasConsumption, smallMixes);
    const row = short.summary.gasConsumption[0];
    expect(back).toMatchObject({
      gasId: null,
      gasIndices: [0],
      gasName: "Trimix 18/45",
      cylinderLabel: "12 L",
      phases: [],
      requiredL: row.volumeLiters,
      closingVolumeL: row.endVolumeL,
      closingPressureBar: row.remainingBar,
      shortfallL: row.deficitL,
      verdict: "Short",
    });
    expect(ledgerFromGasUse(short.summary.gasConsumption, [])[2]).toMatchObject({ gasName: "100%", cylinderLabel: "", verdict: "Ok" });
    expect(ledgerFromGasUse([{ ...row, deficitL: null, deficitBar: null, openingVolumeL: null }], [])[0].verdict).toBe("Unknown");
  });
});

describe("rebreather requirement cards", () => {
  it("lists the oxygen and diluent tasks with their labels, leaving out those of 0", () => {
    const [oxygen, diluent] = ccrRequirementCards(ccr.summary.ccrGasPlan!, CCR_80M.gasMixes);
    expect(oxygen).toMatchObject({ gasName: "O₂", colour: "#64c88c", tags: ["3 L"], requiredL: "280 L", requiredBar: "94 bar", availableL: "570 L", verdictLabel: "Ample", verdictTone: "ok" });
    expect(oxygen.terms.map((term) => term.label)).toEqual(["Metabolic oxygen", "Loop fill to setpoint"]);
    expect(diluent.terms.map((term) => [term.label, term.litres, term.bar])).toEqual([
      ["Loop fill to 80 m", "40 L", "13 bar"],
      ["Mask clears (2)", "18 L", "6 bar"],
      ["Diluent flush", "91 L", "30 bar"],
      ["Wing inflation", "36 L", "12 bar"],
    ]);
    const budget = structuredClone(ccr.summary.ccrGasPlan!);
    delete budget.diluents[0].terms;
    budget.oxygen.terms = [...budget.oxygen.terms!, { kind: "OxygenLoopFill", litresL: 0, bar: 0 }];
    const [withoutBar, fromBreakdown] = ccrRequirementCards(budget, []);
    expect(withoutBar).toMatchObject({ gasName: "Oxygen", colour: null, tags: [] });
    expect(withoutBar.terms).toHaveLength(2);
    // The breakdown's zero suit and buffer figures are not tasks.
    expect(fromBreakdown.terms.map((term) => [term.label, term.bar])).toEqual([
      ["Loop fill to 80 m", "-"],
      ["Mask clears (2)", "-"],
      ["Diluent flush", "-"],
      ["Wing inflation", "-"],
    ]);
  });

  it("shows the tasks, the figures, the verdict pill and the rounding note", () => {
    const [oxygen] = ccrRequirementCards(ccr.summary.ccrGasPlan!, CCR_80M.gasMixes);
    render(<CcrRequirementCard {...oxygen} />);
    const card = screen.getByRole("article", { name: "O₂" });
    expect(within(card).getByText("Ample").className).toContain("ledger-pill--ok");
    expect(within(card).getByText("Tasks")).toBeTruthy();
    expect(card.textContent).toContain("Required280 L94 bar");
    expect(card.textContent).toContain("Available570 L");
    expect(within(card).getByText("Tasks are the raw figures. The requirement is rounded up, so they add to slightly less.")).toBeTruthy();
  });
});

describe("the review's gas cards", () => {
  const titles = (sections: ReturnType<typeof reviewGasCards>) =>
    sections.map((section) => [section.kind, section.kind === "openCircuit" ? section.ledger.cards.map((card) => card.gasName) : section.cards.map((card) => card.gasName)]);

  it("does not repeat a budget diluent that is also the bailout under Open circuit", () => {
    const sections = reviewGasCards({ rebreather: true, scenarioSummary: null, loopSummary: diluentBailout.summary, gasMixes: diluentBailoutMixes });
    expect(titles(sections)).toEqual([["closedCircuit", ["O₂", "Trimix 18/45"]]]);
  });

  it("shows a focused bailout's requirement and open-circuit cards with their purpose and loop draw", () => {
    const all = diluentBailoutRun.scenarios.find((scenario) => scenario.id === "all")!;
    const sections = reviewGasCards({ rebreather: true, scenarioSummary: all.output.summary, loopSummary: diluentBailout.summary, gasMixes: diluentBailoutMixes });
    expect(titles(sections)).toEqual([
      ["closedCircuit", ["O₂", "Trimix 18/45"]],
      ["openCircuit", ["18/45", "50%"]],
    ]);
    const open = sections[1].kind === "openCircuit" ? sections[1].ledger.cards : [];
    expect(open.map((card) => card.purposeNote)).toEqual([
      "Open circuit from the bail point onward, at the bailout SAC rates.",
      "Open circuit from the bail point onward, at the bailout SAC rates.",
    ]);
    const draw = all.output.summary.gasConsumption.find((row) => row.gasIndex === 0)!;
    expect(open[0].loopUse).toEqual({ litres: `${Math.round(draw.loopDrawL!)} L`, bar: `${Math.round(draw.loopDrawBar!)} bar`, note: "Already counted below" });
    expect(open[1].loopUse).toBeNull();
  });

  it("marks the lost cylinders of a lost-gas scenario after the scenario's ledger", () => {
    const lost = lostGasRun.lossOfDeco.find((scenario) => scenario.id === "lod:all")!;
    const sections = reviewGasCards({ rebreather: false, scenarioSummary: lost.output.summary, loopSummary: reference.summary, gasMixes: referenceMixes, lostGasIndices: [2, 1, 7] });
    expect(titles(sections)).toEqual([
      ["openCircuit", lost.output.summary.gasLedger.map((entry: GasLedgerEntry) => entry.gasName)],
      ["lost", ["Nitrox 50", "Oxygen"]],
    ]);
    render(<ReviewGasCards rebreather={false} scenarioSummary={lost.output.summary} loopSummary={reference.summary} gasMixes={referenceMixes} lostGasIndices={[1, 2]} />);
    const card = screen.getByRole("article", { name: "Nitrox 50" });
    expect(within(card).getByText("Lost")).toBeTruthy();
    expect(card.textContent).toContain("Nitrox 50Stage7 LLost");
    expect(within(card).getByText("Treated as unavailable for the whole dive in this scenario, not only from the point it was lost.")).toBeTruthy();
  });

  it("says the empty message when there is nothing to show", () => {
    render(<ReviewGasCards rebreather={false} scenarioSummary={null} loopSummary={null} gasMixes={[]} />);
    expect(screen.getByText("Run the planner to see gas consumption.")).toBeTruthy();
  });
});

describe("gas ledger view", () => {
  it("shows the readiness line and every cylinder with its ledger table", () => {
    render(<GasLedgerView entries={entries(short)} gasMixes={smallMixes} />);
    expect(screen.getByText("2 cylinders run out before the end of the dive.")).toBeTruthy();
    const back = screen.getByRole("table", { name: "18/45 gas ledger" });
    const dryRow = within(back).getByText(/^Ran dry at /).closest("tr")!;
    expect(within(dryRow).getByText("SHORT")).toBeTruthy();
    const emptyRow = within(back).getByText("Ascend to 33 m").closest("tr")!;
    expect(within(emptyRow).queryByText("SHORT")).toBeNull();
    expect(emptyRow.querySelector(".ledger-row__balance--danger")).not.toBeNull();
    expect(screen.getAllByText("SHORT", { selector: ".ledger-card__head .ledger-pill" })).toHaveLength(2);
    expect(screen.getByText("INTO RESERVE")).toBeTruthy();
  });

  it("shows its empty message without entries", () => {
    render(<GasLedgerView entries={[]} gasMixes={[]} emptyMessage="No gas." />);
    expect(screen.getByText("No gas.")).toBeTruthy();
  });
});

describe("breathing rates", () => {
  it("gives the bailout rates for a focused rebreather scenario, else the plan's", () => {
    const config = CCR_80M.config;
    expect(breathingRateLine(config, true, true)).toEqual(["Bailout Working SAC: 50 L/min", "Bailout Deco SAC: 25 L/min", "Bailout Settling Window: 10 min"]);
    expect(breathingRateLine({ ...config, ccrBailoutDecoDelayMin: undefined as never }, true, true)[2]).toBe("Bailout Settling Window: 10 min");
    expect(breathingRateLine(config, true, false)).toEqual(["Working SAC: 15 L/min", "Deco SAC: 12 L/min"]);
  });
});
