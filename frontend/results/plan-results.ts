// The plan store's result half: the engine's answers for the open plan (main run, rebreather
// scenarios, one scenario's tissue loading, a variation preview) and the actions that ask for them.
// Each kind of run has its own sequence number; an answer is applied only while its number is the
// latest, and every main run or change of plan advances them all, so no answer for an input that is
// no longer on screen is ever stored. Actions resolve when their state is written and never throw,
// except `saveVariation`, whose caller needs the new plan's id or the engine's message.
import type {
  CcrBailoutResult,
  GfSolverOutput,
  HybridOutput,
  PlanResult,
  PlanSummary,
  PlanWarning,
  RuntimeRow,
  ScenarioTissuesResult,
  SeriesRecord,
} from "../planner/engine-types";
import { planCcrBailout, planDive, planScenarioTissues, type PlanParts } from "../planner/engine-calls";
import { buildPlanInput } from "../planner/plan-input";
import type { PlanLevel, PlanMeta, PlanRecord, PlanVariation } from "../planner/plan-model";
import type { PlanStore, PlanStoreState } from "../planner/plan-store";
import { placeInSeries, seriesWarning } from "../planner/series";
import { toChartStep, type ChartStep } from "./chart-step";

/** A warning as the views read it; the series warning has no code. */
export type HeldWarning = Omit<PlanWarning, "code"> & { code?: string };

export interface PlanResultState {
  planLoading: boolean;
  planError: string | null;
  plannerSteps: RuntimeRow[];
  diveSteps: ChartStep[];
  planSummary: PlanSummary | null;
  hybridOutput: HybridOutput | null;
  gfSolverOutput: GfSolverOutput | null;
  planSeries: SeriesRecord | null;
  planWarnings: HeldWarning[];
  /** Free warning texts, shown with severity "Warning". */
  warnings: string[];
  bailoutOutput: CcrBailoutResult | null;
  bailoutLoading: boolean;
  bailoutError: string | null;
  /** "loop" is the main plan. */
  selectedBailoutId: string;
  scenarioTissues: ScenarioTissuesResult | null;
  scenarioTissuesLoading: boolean;
  scenarioTissuesError: string | null;
  previewVariationId: string | null;
  previewLoading: boolean;
  previewDiveSteps: ChartStep[];
  previewPlannerSteps: RuntimeRow[];
  previewPlanSummary: PlanSummary | null;
  previewPlanWarnings: HeldWarning[];
}

export interface VariationOverrides {
  levels?: readonly { depth: number; bottomTime: number }[];
  gfLow?: number;
  gfHigh?: number;
}

export interface PlanResultActions {
  runPlan(): Promise<void>;
  runBailout(): Promise<void>;
  setSelectedBailoutId(id: string | null): Promise<void>;
  loadScenarioTissues(id: string): Promise<void>;
  selectVariation(id: string | null): Promise<void>;
  /** Plans and opens a copy of the open plan; rejects with the engine's message, the store unchanged. */
  saveVariation(name: string, overrides?: VariationOverrides): Promise<string>;
  addVariation(planId: string, variation: Record<string, unknown>): PlanVariation | null;
  deleteVariation(planId: string, variationId: string): void;
  addWarning(text: string): void;
  clearWarnings(): void;
}

export const LOOP = "loop";

export function initialResults(): PlanResultState {
  return {
    planLoading: false,
    planError: null,
    plannerSteps: [],
    diveSteps: [],
    planSummary: null,
    hybridOutput: null,
    gfSolverOutput: null,
    planSeries: null,
    planWarnings: [],
    warnings: [],
    bailoutOutput: null,
    bailoutLoading: false,
    bailoutError: null,
    selectedBailoutId: LOOP,
    scenarioTissues: null,
    scenarioTissuesLoading: false,
    scenarioTissuesError: null,
    ...previewCleared(),
  };
}

function previewCleared(): Pick<
  PlanResultState,
  "previewVariationId" | "previewLoading" | "previewDiveSteps" | "previewPlannerSteps" | "previewPlanSummary" | "previewPlanWarnings"
> {
  return {
    previewVariationId: null,
    previewLoading: false,
    previewDiveSteps: [],
    previewPlannerSteps: [],
    previewPlanSummary: null,
    previewPlanWarnings: [],
  };
}

const tissuesCleared = (): Pick<PlanResultState, "scenarioTissues" | "scenarioTissuesLoading" | "scenarioTissuesError"> => ({
  scenarioTissues: null,
  scenarioTissuesLoading: false,
  scenarioTissuesError: null,
});

/** The failure's text: an error's message, else the value itself as text. */
export function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  if (typeof failure === "string") return failure;
  if (failure && typeof failure === "object" && typeof (failure as { message?: unknown }).message === "string") {
    return (failure as { message: string }).message;
  }
  return String(failure);
}

/** Every scenario id of a scenario answer, nested overrun scenarios included. */
export function scenarioIds(output: CcrBailoutResult | null | undefined): Set<string> {
  const ids = new Set<string>();
  if (!output) return ids;
  const add = (list: readonly { id?: unknown }[] | null | undefined) => {
    for (const entry of list ?? []) if (typeof entry?.id === "string") ids.add(entry.id);
  };
  add(output.scenarios);
  add(output.lossOfDeco);
  add(output.overruns);
  for (const overrun of output.overruns ?? []) {
    add(overrun.bailouts);
    add(overrun.lossOfDeco);
  }
  return ids;
}

function variationLevels(levels: unknown): PlanLevel[] | null {
  if (!Array.isArray(levels)) return null;
  return levels.map((level: { depth?: unknown; bottomTime?: unknown }, index) => ({
    id: index + 1,
    depth: level?.depth as number,
    bottomTime: level?.bottomTime as number,
    label: "",
  }));
}

function withFactors<T extends { gfLow?: number; gfHigh?: number }>(config: T, source: { gfLow?: unknown; gfHigh?: unknown }): T {
  const out = { ...config };
  if (typeof source.gfLow === "number" && Number.isFinite(source.gfLow)) out.gfLow = source.gfLow;
  if (typeof source.gfHigh === "number" && Number.isFinite(source.gfHigh)) out.gfHigh = source.gfHigh;
  return out;
}

const rows = (steps: unknown): RuntimeRow[] => (Array.isArray(steps) ? (steps as RuntimeRow[]) : []);

function mainResultFields(result: PlanResult, leading: HeldWarning[]): Partial<PlanResultState> {
  const steps = rows(result?.steps);
  return {
    plannerSteps: steps,
    diveSteps: steps.map(toChartStep),
    planSummary: result?.summary ?? null,
    hybridOutput: result?.hybridOutput ?? null,
    gfSolverOutput: result?.gfSolverOutput ?? null,
    planSeries: result?.series ?? null,
    planWarnings: [...leading, ...(Array.isArray(result?.warnings) ? result.warnings : [])],
  };
}

type Set_ = (patch: Partial<PlanStore> | ((state: PlanStore) => Partial<PlanStore>)) => void;
type Get_ = () => PlanStore;

export interface ResultHalf {
  initial: PlanResultState;
  actions: PlanResultActions;
  /** The results of a change of plan: everything emptied, `summary` held, in-flight answers dropped. */
  cleared(summary: PlanSummary | null): Partial<PlanResultState>;
}

/** The result half of the plan store; `newId` makes the id of a saved variation's plan. */
export function createResultHalf(set: Set_, get: Get_, newId: () => string): ResultHalf {
  let mainRun = 0;
  let scenarioRun = 0;
  let tissueRun = 0;
  let tissueRunId: string | null = null;
  let previewRun = 0;

  const resetTissues = () => {
    tissueRun++;
    tissueRunId = null;
    return tissuesCleared();
  };
  const dropSideRuns = () => {
    scenarioRun++;
    previewRun++;
    return { bailoutLoading: false, ...resetTissues(), ...previewCleared() };
  };
  const openParts = (state: PlanStoreState): PlanParts => ({ levels: state.levels, gasMixes: state.gasMixes, config: state.config });

  const actions: PlanResultActions = {
    async runPlan() {
      const run = ++mainRun;
      const state = get();
      const planId = state.activePlanId;
      set({ planLoading: true, planError: null, bailoutOutput: null, bailoutError: null, ...dropSideRuns() });
      const placement = placeInSeries(state.plans, planId, Date.now());
      const input = buildPlanInput(state.levels, state.gasMixes, state.config, {
        includeTissues: true,
        precedingDives: placement.precedingDives,
        startOffsetMin: placement.startOffsetMin,
      });
      let result: PlanResult;
      try {
        result = await planDive(input);
      } catch (failure) {
        if (run !== mainRun) return;
        const message = failureText(failure);
        console.error("[runPlan] planner failed:", message);
        set({ planError: message, planLoading: false });
        return;
      }
      if (run !== mainRun) return;
      const warning = seriesWarning(placement);
      const fields = mainResultFields(result, warning ? [warning] : []);
      set((current) => ({
        ...fields,
        planLoading: false,
        plans: current.plans.map((plan) => (plan.id === planId && fields.planSummary ? { ...plan, summary: fields.planSummary } : plan)),
      }));
    },

    async runBailout() {
      const run = ++scenarioRun;
      set({ bailoutLoading: true, bailoutError: null });
      let output: CcrBailoutResult;
      try {
        output = await planCcrBailout(openParts(get()));
      } catch (failure) {
        if (run !== scenarioRun) return;
        set({ bailoutOutput: null, bailoutError: failureText(failure), bailoutLoading: false, ...resetTissues() });
        return;
      }
      if (run !== scenarioRun) return;
      const selected = get().selectedBailoutId;
      const kept = selected === LOOP || scenarioIds(output).has(selected) ? selected : LOOP;
      set({ selectedBailoutId: kept, bailoutOutput: output, bailoutLoading: false, ...resetTissues() });
      if (kept !== LOOP) await get().loadScenarioTissues(kept);
    },

    async setSelectedBailoutId(id) {
      const selected = typeof id === "string" && id !== "" ? id : LOOP;
      set({ selectedBailoutId: selected });
      await get().loadScenarioTissues(selected);
    },

    async loadScenarioTissues(id) {
      if (id === LOOP || id === "") {
        set(resetTissues());
        return;
      }
      const state = get();
      if (state.scenarioTissues?.scenarioId === id) return;
      // A second selection of the scenario whose loading is on its way waits for that answer.
      if (state.scenarioTissuesLoading && tissueRunId === id) return;
      const run = ++tissueRun;
      tissueRunId = id;
      set({ scenarioTissues: null, scenarioTissuesLoading: true, scenarioTissuesError: null });
      try {
        const tissues = await planScenarioTissues(openParts(state), id);
        if (run !== tissueRun) return;
        set({ scenarioTissues: tissues, scenarioTissuesLoading: false });
      } catch (failure) {
        if (run !== tissueRun) return;
        set({ scenarioTissues: null, scenarioTissuesLoading: false, scenarioTissuesError: failureText(failure) });
      } finally {
        if (run === tissueRun) tissueRunId = null;
      }
    },

    async selectVariation(id) {
      const run = ++previewRun;
      const state = get();
      const plan = state.plans.find((entry) => entry.id === state.activePlanId);
      const variation = id === null ? undefined : plan?.variations?.find((entry) => entry.id === id);
      if (!variation) {
        set(previewCleared());
        return;
      }
      const levels = variationLevels(variation.levels) ?? state.levels;
      const config = withFactors(state.config, variation as { gfLow?: unknown; gfHigh?: unknown });
      set({ previewVariationId: variation.id, previewLoading: true });
      try {
        const result = await planDive(buildPlanInput(levels, state.gasMixes, config));
        if (run !== previewRun) return;
        const steps = rows(result?.steps);
        set({
          previewDiveSteps: steps.map(toChartStep),
          previewPlannerSteps: steps,
          previewPlanSummary: result?.summary ?? null,
          previewPlanWarnings: Array.isArray(result?.warnings) ? result.warnings : [],
          previewLoading: false,
        });
      } catch {
        if (run === previewRun) set({ previewLoading: false });
      }
    },

    async saveVariation(name, overrides = {}) {
      const state = get();
      const levels = variationLevels(overrides.levels) ?? state.levels;
      const config = withFactors(state.config, overrides);
      const baseMeta: PlanMeta = state.planMeta ?? { name, date: "", time: "", location: "", invitees: [] };
      const meta: PlanMeta = { ...baseMeta, name };
      const result = await planDive(buildPlanInput(levels, state.gasMixes, config));
      const record: PlanRecord = {
        id: newId(),
        meta,
        levels,
        gasMixes: state.gasMixes,
        config,
        variations: [],
      };
      if (result?.summary) record.summary = result.summary;
      mainRun++;
      set((current) => ({
        plans: [...current.plans, record],
        activePlanId: record.id,
        planMeta: meta,
        levels,
        gasMixes: record.gasMixes,
        config,
        planFromAI: false,
        ...mainResultFields(result, []),
        planLoading: false,
        planError: null,
        bailoutOutput: null,
        bailoutError: null,
        ...dropSideRuns(),
      }));
      return record.id;
    },

    addVariation(planId, variation) {
      const plan = get().plans.find((entry) => entry.id === planId);
      if (!plan) return null;
      const stored: PlanVariation = { ...variation, id: newId(), createdAt: new Date().toISOString() };
      set((current) => ({
        plans: current.plans.map((entry) => (entry.id === planId ? { ...entry, variations: [...(entry.variations ?? []), stored] } : entry)),
      }));
      return stored;
    },

    deleteVariation(planId, variationId) {
      set((current) => ({
        plans: current.plans.map((entry) =>
          entry.id === planId ? { ...entry, variations: (entry.variations ?? []).filter((variation) => variation.id !== variationId) } : entry,
        ),
      }));
    },

    addWarning(text) {
      set((current) => ({ warnings: [...current.warnings, text] }));
    },

    clearWarnings() {
      set({ warnings: [] });
    },
  };

  return {
    initial: initialResults(),
    actions,
    cleared(summary) {
      mainRun++;
      return {
        planLoading: false,
        planError: null,
        plannerSteps: [],
        diveSteps: [],
        planWarnings: [],
        planSummary: summary,
        hybridOutput: null,
        gfSolverOutput: null,
        planSeries: null,
        bailoutOutput: null,
        bailoutError: null,
        ...dropSideRuns(),
      };
    },
  };
}

// ---- What the views show -----------------------------------------------------------------------

type Shown = Pick<
  PlanResultState,
  "diveSteps" | "previewDiveSteps" | "plannerSteps" | "previewPlannerSteps" | "planSummary" | "previewPlanSummary" | "planWarnings" | "previewPlanWarnings"
>;

/** The steps a view draws: the preview's while it has any. */
export const displayedDiveSteps = (state: Shown): ChartStep[] =>
  state.previewDiveSteps.length > 0 ? state.previewDiveSteps : state.diveSteps;
export const displayedPlannerSteps = (state: Shown): RuntimeRow[] =>
  state.previewPlannerSteps.length > 0 ? state.previewPlannerSteps : state.plannerSteps;
export const displayedSummary = (state: Shown): PlanSummary | null => state.previewPlanSummary ?? state.planSummary;
export const displayedWarnings = (state: Shown): HeldWarning[] =>
  state.previewPlanWarnings.length > 0 ? state.previewPlanWarnings : state.planWarnings;

/** True for a summary that holds no usable schedule. */
export function isUnresolvable(summary: PlanSummary | null | undefined): boolean {
  return summary?.unresolvable !== undefined && summary?.unresolvable !== null;
}
