// The gas account of a plan as the review reads it: one card per cylinder with its phase-by-phase
// ledger, a rebreather's oxygen and diluent requirement against what is carried, and which of them
// the gas view shows for the main plan or a focused scenario. Drawing-free; the views render these.
import { asSentence, formatFixed, formatTrimmed, MISSING } from "../common-ui/format";
import type { CcrDiluentBudget, CcrGasBudget, GasBudgetTerm, GasLedgerEntry, GasLedgerPhase, GasUseRow, PlanSummary } from "../planner/engine-types";
import type { PlanGasMix, PlannerConfig } from "../planner/plan-model";
import { cylinderSizeLabel, cylinderTypeLabel } from "../planner/gases/gas-card";

export const DEFAULT_GAS_EMPTY_MESSAGE = "Run the planner to see gas consumption.";

/** A ledger entry as the cards read it; `ledgerFromGasUse` makes ones without phases. */
export type LedgerEntry = Omit<GasLedgerEntry, "verdict" | "phases"> & { verdict: string; phases: GasLedgerPhase[] };

const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const list = <T>(value: readonly T[] | null | undefined): readonly T[] => (Array.isArray(value) ? value : []);

/** "{L}": whole litres, "-" when missing. */
export const litresText = (value: unknown, signed = false): string =>
  isFiniteNumber(value) ? `${signed && value >= 0 ? "+" : ""}${formatFixed(value, 0)} L` : MISSING;
/** "{bar}": whole bar, "-" when missing. */
export const barText = (value: unknown, signed = false): string =>
  isFiniteNumber(value) ? `${signed && value >= 0 ? "+" : ""}${formatFixed(value, 0)} bar` : MISSING;
/** A pressure rounded down to whole bar. */
export const barDownText = (value: unknown): string => (isFiniteNumber(value) ? `${formatFixed(Math.floor(value), 0)} bar` : MISSING);
const depthText = (value: unknown): string => (isFiniteNumber(value) ? `${formatFixed(value, 1)} m` : MISSING);
const minutesText = (value: unknown): string => (isFiniteNumber(value) ? `${formatFixed(value, 0)} min` : MISSING);

// ---- Cylinder matching ---------------------------------------------------------------------------

interface MatchKeys {
  gasId?: number | string | null;
  gasIndices?: readonly number[] | null;
  gasIndex?: number | null;
  o2Percent: number;
  hePercent: number;
}

/** The plan's gas mix of a ledger entry or gas-use row: by id, else by position, else by rounded O₂ and He. */
export function matchGasMix(keys: MatchKeys, mixes: readonly PlanGasMix[]): PlanGasMix | null {
  if (keys.gasId !== null && keys.gasId !== undefined) {
    const byId = mixes.find((mix) => mix.id === keys.gasId || String(mix.id) === String(keys.gasId));
    if (byId) return byId;
  }
  const indices = list(keys.gasIndices).length > 0 ? list(keys.gasIndices) : isFiniteNumber(keys.gasIndex) ? [keys.gasIndex] : [];
  const index = indices.find((candidate) => isFiniteNumber(candidate) && candidate >= 0 && candidate < mixes.length);
  if (index !== undefined) return mixes[index];
  return mixes.find((mix) => Math.round(mix.o2) === Math.round(keys.o2Percent) && Math.round(mix.he) === Math.round(keys.hePercent)) ?? null;
}

const mixText = (o2: number, he: number) => (Math.round(he) > 0 ? `${Math.round(o2)}/${Math.round(he)}` : `${Math.round(o2)}%`);

function uniqueTags(tags: readonly (string | null | undefined)[]): string[] {
  const out: string[] = [];
  for (const tag of tags) if (tag && !out.includes(tag)) out.push(tag);
  return out;
}

// ---- Readiness -------------------------------------------------------------------------------------

/** The sentence over all cylinders: who runs out, who ends inside the reserve, or that all are fine. */
export function readinessLine(entries: readonly Pick<LedgerEntry, "gasName" | "verdict" | "reserveRule">[]): string | null {
  const short = entries.filter((entry) => entry.verdict === "Short");
  if (short.length === 1) return asSentence(`${short[0].gasName} runs out before the end of the dive.`);
  if (short.length > 1) return `${short.length} cylinders run out before the end of the dive.`;
  const reserve = entries.filter((entry) => entry.verdict === "IntoReserve");
  if (reserve.length === 1) return asSentence(`${reserve[0].gasName} finishes inside its ${(reserve[0].reserveRule ?? "").toLowerCase()} reserve.`);
  if (reserve.length > 1) return `${reserve.length} cylinders finish inside their reserve.`;
  if (entries.some((entry) => entry.verdict === "Ok")) return "All cylinders finish above their reserve.";
  return null;
}

// ---- Cylinder cards ----------------------------------------------------------------------------------

export type Tone = "ok" | "warn" | "danger" | "neutral";

export interface LoopDraw {
  litresL: number | null;
  bar: number | null;
}

export interface LedgerPhaseRow {
  kind: "phase";
  phaseKind: string;
  label: string;
  levelMarker: boolean;
  pill: "SHORT" | "BELOW TURN" | null;
  subLine: string;
  ranDry: string | null;
  runtime: string;
  duration: string;
  used: string;
  usedBar: string;
  balance: string;
  balanceBar: string;
  balanceDanger: boolean;
}

export interface LedgerMinimumGasRow {
  kind: "minimumGas";
  text: string;
}

export interface ClosingRow {
  label: "CLOSING" | "RESERVE" | "SHORT BY" | "MARGIN";
  note: string | null;
  litres: string;
  bar: string;
  tone: Tone;
}

export interface CylinderCard {
  key: string;
  colour: string | null;
  gasName: string;
  tags: string[];
  pill: "SHORT" | "INTO RESERVE" | null;
  purposeNote: string | null;
  opening: { litres: string; bar: string; note: string | null };
  loopUse: { litres: string; bar: string; note: string } | null;
  tableLabel: string;
  rows: (LedgerPhaseRow | LedgerMinimumGasRow)[];
  closing: ClosingRow[];
}

/** The card's key: its gas indices, else its id, else its position and name. */
export function cylinderCardKey(entry: Pick<LedgerEntry, "gasIndices" | "gasId" | "gasName">, position: number): string {
  const indices = list(entry.gasIndices);
  if (indices.length > 0) return `cyl-${indices.join("_")}`;
  if (entry.gasId !== null && entry.gasId !== undefined && entry.gasId !== "") return `cyl-id-${entry.gasId}`;
  return `cyl-${position}-${entry.gasName}`;
}

function cardTags(entry: LedgerEntry, mix: PlanGasMix | null): string[] {
  if (!mix) return uniqueTags([entry.cylinderLabel]);
  const switchDepth = isFiniteNumber(mix.switchDepth) && mix.switchDepth > 0 ? `Switch @ ${formatTrimmed(mix.switchDepth, 1)} m` : null;
  const dropDepth = isFiniteNumber(mix.dropDepthM) && mix.dropDepthM > 0 ? `Drop @ ${formatTrimmed(mix.dropDepthM, 1)} m` : null;
  return uniqueTags([cylinderTypeLabel(mix), entry.cylinderLabel || cylinderSizeLabel(mix), mix.useType, switchDepth, dropDepth]);
}

function phaseRows(entry: LedgerEntry): CylinderCard["rows"] {
  const rows: CylinderCard["rows"] = [];
  for (const phase of list(entry.phases)) {
    const exhausted = phase.exhausted === true;
    rows.push({
      kind: "phase",
      phaseKind: phase.kind,
      label: phase.label,
      levelMarker: phase.kind === "Level",
      pill: exhausted ? "SHORT" : phase.belowTurnPressure === true ? "BELOW TURN" : null,
      subLine: `${formatFixed(phase.startDepthM, 1)} to ${depthText(phase.endDepthM)} · ${formatFixed(phase.sacLPerMin, 0)} L/min`,
      ranDry: exhausted ? `Ran dry at ${minutesText(phase.endTimeMin)}, ${depthText(phase.endDepthM)}` : null,
      runtime: minutesText(phase.endTimeMin),
      duration: `+${formatTrimmed(phase.durationMin, 1)} min`,
      used: litresText(phase.usedL),
      usedBar: barText(phase.usedBar),
      balance: litresText(phase.balanceL),
      balanceBar: barDownText(phase.balanceBar),
      balanceDanger: exhausted || phase.balanceL === 0,
    });
    if (phase.kind === "Level" && isFiniteNumber(phase.minimumGasBar)) {
      let text = `Minimum gas ${barText(phase.minimumGasBar)} (${litresText(phase.minimumGasL)})`;
      if (isFiniteNumber(phase.gasToNextSwitchBar) && isFiniteNumber(entry.reservePressureBar)) {
        text += ` = ${barText(phase.gasToNextSwitchBar)} to next switch + ${barText(entry.reservePressureBar)} reserve`;
      }
      rows.push({ kind: "minimumGas", text });
    }
  }
  return rows;
}

const present = (...values: unknown[]) => values.some(isFiniteNumber);

function closingRows(entry: LedgerEntry): ClosingRow[] {
  const rows: ClosingRow[] = [];
  if (present(entry.closingVolumeL, entry.closingPressureBar)) {
    rows.push({ label: "CLOSING", note: null, litres: litresText(entry.closingVolumeL), bar: barDownText(entry.closingPressureBar), tone: "neutral" });
  }
  if (present(entry.reserveVolumeL, entry.reservePressureBar)) {
    rows.push({ label: "RESERVE", note: entry.reserveRule || null, litres: litresText(entry.reserveVolumeL), bar: barText(entry.reservePressureBar), tone: "neutral" });
  }
  if (present(entry.shortfallL, entry.shortfallBar)) {
    rows.push({ label: "SHORT BY", note: null, litres: litresText(entry.shortfallL), bar: barText(entry.shortfallBar), tone: "danger" });
  } else if (present(entry.marginL, entry.marginBar)) {
    const negative = [entry.marginL, entry.marginBar].some((value) => isFiniteNumber(value) && value < 0);
    rows.push({ label: "MARGIN", note: null, litres: litresText(entry.marginL, true), bar: barText(entry.marginBar, true), tone: negative ? "warn" : "neutral" });
  }
  return rows;
}

/** One cylinder's card. */
export function cylinderCard(entry: LedgerEntry, position: number, mixes: readonly PlanGasMix[], purposeNote?: string | null, loopDraw?: LoopDraw | null): CylinderCard {
  const mix = matchGasMix(entry, mixes);
  const breathedLater = isFiniteNumber(entry.firstBreathedDepthM) && entry.firstBreathedDepthM > 0;
  const hasLoopDraw = loopDraw !== null && loopDraw !== undefined && present(loopDraw.litresL, loopDraw.bar);
  return {
    key: cylinderCardKey(entry, position),
    colour: mix?.color || null,
    gasName: entry.gasName,
    tags: cardTags(entry, mix),
    pill: entry.verdict === "Short" ? "SHORT" : entry.verdict === "IntoReserve" ? "INTO RESERVE" : null,
    purposeNote: purposeNote || null,
    opening: {
      litres: litresText(entry.openingVolumeL),
      bar: barText(entry.fillPressureBar),
      note: breathedLater ? `Not breathed until ${depthText(entry.firstBreathedDepthM)} (t = ${minutesText(entry.firstBreathedAtMin)})` : null,
    },
    loopUse: hasLoopDraw ? { litres: litresText(loopDraw!.litresL), bar: barText(loopDraw!.bar), note: "Already counted below" } : null,
    tableLabel: `${entry.gasName} gas ledger`,
    rows: phaseRows(entry),
    closing: closingRows(entry),
  };
}

export interface LedgerSection {
  readiness: string | null;
  cards: CylinderCard[];
}

/** The cylinder cards of a ledger with its readiness line; purpose notes and loop draws by position. */
export function gasLedgerSection(
  entries: readonly LedgerEntry[],
  mixes: readonly PlanGasMix[],
  purposeNotes: readonly (string | null | undefined)[] = [],
  loopDraws: readonly (LoopDraw | null | undefined)[] = [],
): LedgerSection {
  return {
    readiness: readinessLine(entries),
    cards: entries.map((entry, position) => cylinderCard(entry, position, mixes, purposeNotes[position], loopDraws[position])),
  };
}

// ---- Ledger entries from gas-use rows -------------------------------------------------------------

/** Ledger entries without phases, for results that carry gas-use rows but no ledger. */
export function ledgerFromGasUse(rows: readonly GasUseRow[], mixes: readonly PlanGasMix[]): LedgerEntry[] {
  return list(rows).map((row) => {
    const mix = matchGasMix(row, mixes);
    const deficit = present(row.deficitL, row.deficitBar);
    return {
      gasId: row.gasId ?? null,
      gasIndices: isFiniteNumber(row.gasIndex) ? [row.gasIndex] : [],
      gasName: mix?.name || mixText(row.o2Percent, row.hePercent),
      o2Percent: row.o2Percent,
      hePercent: row.hePercent,
      cylinderLabel: mix ? cylinderSizeLabel(mix) : "",
      effectiveSizeL: row.effectiveSizeL ?? null,
      fillPressureBar: row.fillPressureBar ?? null,
      openingVolumeL: row.openingVolumeL ?? null,
      phases: [],
      requiredL: row.volumeLiters,
      deliveredL: row.deliveredL ?? null,
      closingVolumeL: row.endVolumeL ?? null,
      closingPressureBar: row.remainingBar ?? null,
      shortfallL: row.deficitL ?? null,
      shortfallBar: row.deficitBar ?? null,
      reserveVolumeL: null,
      reservePressureBar: null,
      reserveRule: "",
      marginL: null,
      marginBar: null,
      verdict: deficit ? "Short" : isFiniteNumber(row.openingVolumeL) ? "Ok" : "Unknown",
      firstBreathedAtMin: null,
      firstBreathedDepthM: null,
    };
  });
}

// ---- Rebreather requirement cards ------------------------------------------------------------------

export interface RequirementTerm {
  label: string;
  litres: string;
  bar: string;
}

export interface CcrRequirement {
  cardKey: string;
  gasName: string;
  colour: string | null;
  tags: string[];
  terms: RequirementTerm[];
  requiredL: string;
  requiredBar: string;
  availableL: string;
  verdictLabel: string;
  verdictTone: Tone;
  note: string | null;
}

export const TERMS_NOTE = "Tasks are the raw figures. The requirement is rounded up, so they add to slightly less.";

/** The label of a budget term; the diluent's loop fill names its depth. */
export function termLabel(kind: string, budget: Pick<CcrGasBudget, "loopConfig"> | null, diluentDepthM?: number): string {
  const masks = budget?.loopConfig?.maskClearCount ?? 0;
  const flushes = budget?.loopConfig?.diluentFlushCount ?? 0;
  switch (kind) {
    case "MetabolicOxygen":
      return "Metabolic oxygen";
    case "OxygenLoopFill":
      return "Loop fill to setpoint";
    case "LoopFill":
      return isFiniteNumber(diluentDepthM) ? `Loop fill to ${formatFixed(diluentDepthM, 0)} m` : "Loop fill";
    case "MaskClear":
      return masks > 1 ? `Mask clears (${masks})` : "Mask clear";
    case "DiluentFlush":
      return flushes > 1 ? `Diluent flushes (${flushes})` : "Diluent flush";
    case "Wing":
      return "Wing inflation";
    case "Suit":
      return "Drysuit inflation";
    case "Buffer":
      return "Buffer";
    default:
      return kind;
  }
}

export function sufficiencyTone(sufficiency: unknown): Tone {
  if (sufficiency === "Ample") return "ok";
  if (sufficiency === "Thin") return "warn";
  if (sufficiency === "Short") return "danger";
  return "neutral";
}

function requirementTerms(
  given: readonly GasBudgetTerm[] | undefined,
  fallback: readonly [string, number | null | undefined][],
  budget: CcrGasBudget,
  diluentDepthM?: number,
): RequirementTerm[] {
  const terms = Array.isArray(given)
    ? given.map((term) => ({ kind: term.kind, litresL: term.litresL, bar: term.bar ?? null }))
    : fallback.map(([kind, litresL]) => ({ kind, litresL: litresL ?? 0, bar: null }));
  // A task that costs nothing is not listed.
  return terms
    .filter((term) => isFiniteNumber(term.litresL) && term.litresL !== 0)
    .map((term) => ({ label: termLabel(term.kind, budget, diluentDepthM), litres: litresText(term.litresL), bar: barText(term.bar) }));
}

function requirement(
  cardKey: string,
  head: Pick<CcrRequirement, "gasName" | "colour" | "tags">,
  figures: { requiredL: number; requiredBar: number | null; availableL: number | null; sufficiency: string },
  terms: RequirementTerm[],
): CcrRequirement {
  return {
    cardKey,
    ...head,
    terms,
    requiredL: litresText(figures.requiredL),
    requiredBar: barText(figures.requiredBar),
    availableL: litresText(figures.availableL),
    verdictLabel: typeof figures.sufficiency === "string" && figures.sufficiency !== "" ? figures.sufficiency : "Unknown",
    verdictTone: sufficiencyTone(figures.sufficiency),
    note: terms.length > 0 ? TERMS_NOTE : null,
  };
}

/** The oxygen card, then one card per diluent, deepest first (onboard before offboard at one depth). */
export function ccrRequirementCards(budget: CcrGasBudget, mixes: readonly PlanGasMix[]): CcrRequirement[] {
  const cards: CcrRequirement[] = [];
  const oxygen = budget.oxygen;
  if (oxygen) {
    const mix = mixes.find((candidate) => candidate.useType === "CCR Oxygen") ?? null;
    const fallback: [string, number][] = [
      ["MetabolicOxygen", oxygen.breakdown?.metabolicL ?? 0],
      ["OxygenLoopFill", oxygen.breakdown?.loopFillL ?? 0],
    ];
    cards.push(
      requirement(
        "ccr-oxygen",
        { gasName: mix?.name || "Oxygen", colour: mix?.color || null, tags: mix ? uniqueTags([cylinderSizeLabel(mix)]) : [] },
        oxygen,
        requirementTerms(oxygen.terms, fallback, budget),
      ),
    );
  }
  const diluents = [...list(budget.diluents)].sort((a, b) => (b.depthM ?? 0) - (a.depthM ?? 0) || Number(a.offboard === true) - Number(b.offboard === true));
  diluents.forEach((diluent: CcrDiluentBudget, index) => {
    const mix =
      (isFiniteNumber(diluent.gasIndex) && diluent.gasIndex >= 0 && diluent.gasIndex < mixes.length ? mixes[diluent.gasIndex] : null) ??
      mixes.find((candidate) => candidate.name === diluent.gasName || mixText(candidate.o2, candidate.he) === diluent.gasName) ??
      null;
    const b = diluent.breakdown ?? ({} as CcrDiluentBudget["breakdown"]);
    const fallback: [string, number][] = [
      ["LoopFill", b.descentFillL],
      ["MaskClear", b.maskClearL],
      ["DiluentFlush", b.flushL],
      ["Wing", b.wingL],
      ["Suit", b.suitL],
      ["Buffer", b.bufferL],
    ];
    const offboard = diluent.offboard === true;
    const tags = uniqueTags([
      mix ? cylinderSizeLabel(mix) : null,
      offboard ? "OFFBOARD" : null,
      offboard && isFiniteNumber(diluent.depthM) ? `Switch @ ${formatFixed(diluent.depthM, 0)} m` : null,
    ]);
    cards.push(
      requirement(
        `ccr-diluent-${isFiniteNumber(diluent.gasIndex) ? diluent.gasIndex : index}`,
        { gasName: mix?.name || diluent.gasName, colour: mix?.color || null, tags },
        diluent,
        requirementTerms(diluent.terms, fallback, budget, diluent.depthM),
      ),
    );
  });
  return cards;
}

// ---- The review's gas view ----------------------------------------------------------------------------

export interface LostCylinderCard {
  key: string;
  gasName: string;
  colour: string | null;
  tags: string[];
  note: string;
}

export const LOST_NOTE = "Treated as unavailable for the whole dive in this scenario, not only from the point it was lost.";
export const BAILOUT_PURPOSE = "Open circuit from the bail point onward, at the bailout SAC rates.";
export const AIR_BREAK_PURPOSE = "Open circuit, breathed only during O₂ air breaks. This is the one carried mix a closed-circuit plan consumes.";
export const DILUENT_BAILOUT_PURPOSE =
  "Carried as bailout; the loop is not flown on it. This figure is the whole dive replayed open circuit - a stock check on this one cylinder.";

export type GasViewSection =
  | { kind: "closedCircuit"; title: "Closed circuit"; cards: CcrRequirement[] }
  | { kind: "openCircuit"; title: "Open circuit" | null; ledger: LedgerSection }
  | { kind: "lost"; cards: LostCylinderCard[] };

export interface ReviewGasCardsInput {
  rebreather: boolean;
  scenarioSummary: PlanSummary | null;
  loopSummary: PlanSummary | null;
  gasMixes: readonly PlanGasMix[];
  lostGasIndices?: readonly number[];
}

function lostCylinders(indices: readonly number[] | undefined, mixes: readonly PlanGasMix[]): GasViewSection[] {
  const cards = [...new Set(list(indices))]
    .filter((index) => isFiniteNumber(index) && index >= 0 && index < mixes.length)
    .sort((a, b) => a - b)
    .map((index) => {
      const mix = mixes[index];
      return { key: `lost-${index}`, gasName: mix.name || mixText(mix.o2, mix.he), colour: mix.color || null, tags: uniqueTags([cylinderTypeLabel(mix), cylinderSizeLabel(mix)]), note: LOST_NOTE };
    });
  return cards.length > 0 ? [{ kind: "lost", cards }] : [];
}

const closedCircuit = (budget: CcrGasBudget | undefined, mixes: readonly PlanGasMix[]): GasViewSection[] =>
  budget ? [{ kind: "closedCircuit", title: "Closed circuit", cards: ccrRequirementCards(budget, mixes) }] : [];

const rowIndices = (row: GasUseRow) => (list(row.gasIndices).length > 0 ? list(row.gasIndices) : isFiniteNumber(row.gasIndex) ? [row.gasIndex] : []);

/** The sections of the gas view: requirement cards and ledgers for the shown plan, then lost cylinders. */
export function reviewGasCards(input: ReviewGasCardsInput): GasViewSection[] {
  const mixes = input.gasMixes;
  const lost = lostCylinders(input.lostGasIndices, mixes);
  const scenario = input.scenarioSummary;
  if (input.rebreather && scenario) {
    let entries: LedgerEntry[] = list(scenario.gasLedger) as LedgerEntry[];
    const rows = list(scenario.gasConsumption);
    if (entries.length === 0) entries = ledgerFromGasUse(rows.filter((row) => row.role !== "loopOxygen" && row.role !== "loopDiluent"), mixes);
    const loopDraws = entries.map((entry) => {
      const shared = rows.find((row) => present(row.loopDrawL, row.loopDrawBar) && rowIndices(row).some((index) => list(entry.gasIndices).includes(index)));
      return shared ? { litresL: shared.loopDrawL, bar: shared.loopDrawBar } : null;
    });
    return [
      ...closedCircuit(scenario.ccrGasPlan, mixes),
      { kind: "openCircuit", title: "Open circuit", ledger: gasLedgerSection(entries, mixes, entries.map(() => BAILOUT_PURPOSE), loopDraws) },
      ...lost,
    ];
  }
  const main = input.loopSummary;
  if (input.rebreather && main?.ccrGasPlan) {
    const rows = list(main.gasConsumption);
    let section: LedgerSection;
    if (rows.some((row) => row.role !== undefined && row.role !== null)) {
      const diluentIndices = new Set(list(main.ccrGasPlan.diluents).map((diluent) => diluent.gasIndex));
      const chosen = rows.filter(
        (row) => row.role === "airBreak" || (row.role === "loopDiluentAndBailout" && !rowIndices(row).some((index) => diluentIndices.has(index))),
      );
      section = gasLedgerSection(
        ledgerFromGasUse(chosen, mixes),
        mixes,
        chosen.map((row) => (row.role === "airBreak" ? AIR_BREAK_PURPOSE : DILUENT_BAILOUT_PURPOSE)),
      );
    } else {
      section = gasLedgerSection(list(main.gasLedger) as LedgerEntry[], mixes);
    }
    return [...closedCircuit(main.ccrGasPlan, mixes), ...(section.cards.length > 0 ? [{ kind: "openCircuit", title: "Open circuit", ledger: section } as const] : []), ...lost];
  }
  const shown = scenario ?? main;
  return [{ kind: "openCircuit", title: null, ledger: gasLedgerSection(list(shown?.gasLedger) as LedgerEntry[], mixes) }, ...lost];
}

/** True when the sections hold no card at all. */
export const gasSectionsEmpty = (sections: readonly GasViewSection[]): boolean =>
  sections.every((section) => (section.kind === "openCircuit" ? section.ledger.cards.length === 0 : section.cards.length === 0));

/** The breathing rates over the cards: the bailout rates for a focused rebreather scenario. */
export function breathingRateLine(config: Partial<PlannerConfig>, rebreather: boolean, focused: boolean): string[] {
  const rate = (value: unknown) => `${formatTrimmed(value as number, 2)} L/min`;
  if (rebreather && focused) {
    const window = isFiniteNumber(config.ccrBailoutDecoDelayMin) ? config.ccrBailoutDecoDelayMin : 10;
    return [
      `Bailout Working SAC: ${rate(config.ccrBailoutWorkingSacLPerMin)}`,
      `Bailout Deco SAC: ${rate(config.ccrBailoutDecoSacLPerMin)}`,
      `Bailout Settling Window: ${formatTrimmed(window, 2)} min`,
    ];
  }
  return [`Working SAC: ${rate(config.workingSacLPerMin)}`, `Deco SAC: ${rate(config.decoSacLPerMin)}`];
}
