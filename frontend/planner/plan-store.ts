// The planner's one state store, its input half: every known plan, the working copy of the open
// plan, and the actions that create, open, edit, commit and delete plans, plus the merge actions
// the sync uses. The working copy is the truth for the open plan; `commitActivePlan` brings its
// list entry up to date.
import { create } from "zustand";

import { createResultHalf, type PlanResultActions, type PlanResultState } from "../results/plan-results";
import type { PlanSummary } from "./engine-types";
import { configFromDefaults, savePlannerDefaults } from "./inputs/planner-defaults";
import {
  applyPatch,
  defaultPlannerConfig,
  ensureOverrunDefaults,
  GAS_PALETTE,
  nextId,
  seedOxygenRow,
  startProfile,
  type PlanGasMix,
  type PlanLevel,
  type PlanMeta,
  type PlannerConfig,
  type PlanRecord,
  type PlanStatus,
  type UseType,
} from "./plan-model";

export type PlannerSection = string;

export interface AiLevelSuggestion {
  depth: number;
  bottomTime: number;
  label?: string;
}

export interface AiGasSuggestion {
  o2: number;
  he: number;
  /** "bottom", "deco", "travel", "ccr_diluent", "offboard_diluent", "oc_bailout", "diluent_bailout", "ccr_oxygen". */
  useType?: string;
  switchDepth?: number;
  maxPpO2?: number;
}

export interface AiPlanSuggestion {
  meta?: Partial<PlanMeta>;
  levels?: AiLevelSuggestion[];
  gasMixes?: AiGasSuggestion[];
  gfLow?: number;
  gfHigh?: number;
  ccrMode?: boolean;
}

export interface PlanStoreState {
  plans: PlanRecord[];
  activePlanId: string | null;
  deletedServerPlanIds: string[];
  planMeta: PlanMeta | null;
  levels: PlanLevel[];
  gasMixes: PlanGasMix[];
  config: PlannerConfig;
  planFromAI: boolean;
  plannerActiveSection: PlannerSection;
}

export interface PlanStoreActions {
  /** Clears the results of the open plan, holding `summary` as its summary. */
  clearResults(summary: PlanSummary | null): void;
  createPlan(meta: PlanMeta, overrides?: Partial<PlannerConfig>): PlanRecord;
  setPlanMeta(meta: PlanMeta, configPatch?: Partial<PlannerConfig>): void;
  setActivePlan(id: string): void;
  commitActivePlan(): PlanRecord | null;
  deletePlan(id: string): void;
  loadFromAI(suggestion: AiPlanSuggestion): PlanRecord;
  clearAIFlag(): void;
  addLevel(): void;
  updateLevel(id: number, patch: Partial<PlanLevel>): void;
  removeLevel(id: number): void;
  setLevels(levels: readonly { depth: number; bottomTime: number }[]): void;
  addGasMix(mix: Omit<PlanGasMix, "id"> & { id?: number }): void;
  updateGasMix(id: number, patch: Partial<PlanGasMix>): void;
  removeGasMix(id: number): void;
  updateConfig(patch: Partial<PlannerConfig>): void;
  setPlannerActiveSection(section: PlannerSection): void;
  upsertServerPlans(plans: readonly PlanRecord[], pendingIds?: Iterable<string>): void;
  reconcileServerPlans(serverIds: Iterable<string>, pendingIds?: Iterable<string>): PlanRecord[];
  tombstoneServerPlans(serverIds: Iterable<string>): void;
  hydrateLocalPlans(plans: readonly PlanRecord[]): void;
  linkPlanToServer(id: string, serverPlanId: string): void;
  setPlanStatus(id: string, status: PlanStatus): void;
  ensurePlan(plan: PlanRecord): void;
}

export type PlanStore = PlanStoreState & PlanStoreActions & PlanResultState & PlanResultActions;

/** The config a new plan of a breathing mode starts from: the defaults with the mode's remembered settings. */
export function newPlanConfig(ccrMode: boolean): PlannerConfig {
  return configFromDefaults(ccrMode);
}

/** Keeps a config the diver edited as the defaults of its breathing mode. */
export function storePlannerDefaults(config: PlannerConfig): void {
  savePlannerDefaults(config);
}

/** A random UUID v4 made on the device. */
export function newPlanId(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

const AI_USE_TYPE: Record<string, UseType> = {
  bottom: "Bottom Gas",
  deco: "Deco Gas",
  travel: "Travel Gas",
  ccr_diluent: "Onboard Diluent",
  offboard_diluent: "Offboard Diluent",
  oc_bailout: "OC Bailout",
  diluent_bailout: "Diluent + Bailout",
  ccr_oxygen: "CCR Oxygen",
};

const finiteOr = (value: unknown, fallback: number): number =>
  typeof value === "number" && Number.isFinite(value) ? value : fallback;

function emptyMeta(): PlanMeta {
  return { name: "", date: "", time: "", location: "", invitees: [] };
}

function aiGasName(o2: number, he: number): string {
  if (he > 0) return `Trimix ${o2}/${he}`;
  return o2 === 21 ? "Air" : `Nitrox ${o2}`;
}

/** The plan an assistant suggestion describes; `currentConfig` gives the mode when it names none. */
export function aiPlanImport(suggestion: AiPlanSuggestion, currentConfig: PlannerConfig): PlanRecord {
  const levels: PlanLevel[] = (suggestion.levels ?? []).map((level, index) => ({
    id: index + 1,
    depth: finiteOr(level?.depth, 20),
    bottomTime: finiteOr(level?.bottomTime, 15),
    label: typeof level?.label === "string" ? level.label : "",
  }));
  const mixes: PlanGasMix[] = (suggestion.gasMixes ?? []).map((gas, index) => {
    const mix: PlanGasMix = {
      id: index + 1,
      name: aiGasName(gas.o2, gas.he),
      o2: gas.o2,
      he: gas.he,
      color: GAS_PALETTE[index % GAS_PALETTE.length],
      useType: AI_USE_TYPE[gas.useType ?? ""] ?? "Bottom Gas",
    };
    if (gas.switchDepth !== undefined) mix.switchDepth = gas.switchDepth;
    if (gas.maxPpO2 !== undefined) mix.maxPpO2 = gas.maxPpO2;
    return mix;
  });
  const ccrMode = typeof suggestion.ccrMode === "boolean" ? suggestion.ccrMode : currentConfig.ccrMode === true;
  let config: PlannerConfig = { ...newPlanConfig(ccrMode), ccrMode, ccrO2RowSeeded: false };
  if (typeof suggestion.gfLow === "number" && Number.isFinite(suggestion.gfLow)) config.gfLow = suggestion.gfLow;
  if (typeof suggestion.gfHigh === "number" && Number.isFinite(suggestion.gfHigh)) config.gfHigh = suggestion.gfHigh;
  delete config.overrunConfig;
  const seeded = seedOxygenRow(config, mixes);
  config = ensureOverrunDefaults(seeded.config);
  return {
    id: newPlanId(),
    meta: { ...emptyMeta(), ...(suggestion.meta ?? {}) },
    levels,
    gasMixes: seeded.gasMixes,
    config,
    variations: [],
  };
}

/** A patch of a row without its id: ids change only by renumbering. */
function withoutId<T extends { id?: unknown }>(patch: T): Omit<T, "id"> {
  const { id: _id, ...rest } = patch ?? ({} as T);
  return rest;
}

const toSet = (ids: Iterable<string> | undefined): Set<string> => new Set(ids ?? []);

export function createPlanStore() {
  return create<PlanStore>()((set, get) => {
    const results = createResultHalf(set, get, newPlanId);
    const resultsCleared = (summary: PlanSummary | null) => results.cleared(summary);
    // One set per action, so that a subscriber (the sync's commit) never sees a newly opened plan
    // beside the previous plan's results.
    const opened = (plan: PlanRecord, config: PlannerConfig): Partial<PlanStoreState> => ({
      activePlanId: plan.id,
      planMeta: plan.meta,
      levels: plan.levels,
      gasMixes: plan.gasMixes,
      config,
      planFromAI: false,
      ...resultsCleared(plan.summary ?? null),
    });

    return {
      plans: [],
      activePlanId: null,
      deletedServerPlanIds: [],
      planMeta: null,
      levels: [],
      gasMixes: [],
      config: defaultPlannerConfig(),
      planFromAI: false,
      plannerActiveSection: "profile",
      ...results.initial,
      ...results.actions,

      clearResults(summary) {
        set(resultsCleared(summary));
      },

      createPlan(meta, overrides = {}) {
        const ccrMode = overrides.ccrMode === true;
        const start = startProfile(get().plans, ccrMode);
        const seeded = seedOxygenRow(applyPatch(newPlanConfig(ccrMode), overrides), start.gasMixes);
        const plan: PlanRecord = {
          id: newPlanId(),
          meta,
          levels: start.levels,
          gasMixes: seeded.gasMixes,
          config: ensureOverrunDefaults(seeded.config),
          variations: [],
        };
        set((state) => ({ plans: [...state.plans, plan], ...opened(plan, plan.config), plannerActiveSection: "profile" }));
        return plan;
      },

      setPlanMeta(meta, configPatch) {
        const state = get();
        const id = state.activePlanId ?? newPlanId();
        const patched = configPatch ? applyPatch(state.config, configPatch) : state.config;
        const seeded = seedOxygenRow(patched, state.gasMixes);
        const config = ensureOverrunDefaults(seeded.config);
        const gasMixes = seeded.gasMixes;
        const listed = state.plans.some((plan) => plan.id === id);
        const plans = listed
          ? state.plans.map((plan) => (plan.id === id ? { ...plan, meta, config, gasMixes } : plan))
          : [...state.plans, { id, meta, levels: state.levels, gasMixes, config, variations: [] }];
        set({ plans, planMeta: meta, config, gasMixes, activePlanId: id, planFromAI: false });
      },

      setActivePlan(id) {
        const plan = get().plans.find((entry) => entry.id === id);
        if (!plan) return;
        set({ ...opened(plan, ensureOverrunDefaults(plan.config)), plannerActiveSection: "profile" });
      },

      commitActivePlan() {
        const state = get();
        const entry = state.plans.find((plan) => plan.id === state.activePlanId);
        if (!entry || state.planMeta === null) return null;
        const committed: PlanRecord = {
          ...entry,
          meta: state.planMeta,
          levels: state.levels,
          gasMixes: state.gasMixes,
          config: state.config,
        };
        const summary = state.planSummary ?? entry.summary;
        if (summary) committed.summary = summary;
        else delete committed.summary;
        set({ plans: state.plans.map((plan) => (plan === entry ? committed : plan)) });
        return committed;
      },

      deletePlan(id) {
        const state = get();
        const gone = state.plans.find((plan) => plan.id === id);
        if (!gone) return;
        const plans = state.plans.filter((plan) => plan !== gone);
        const serverId = gone.serverPlanId;
        const deletedServerPlanIds =
          serverId && !state.deletedServerPlanIds.includes(serverId) ? [...state.deletedServerPlanIds, serverId] : state.deletedServerPlanIds;
        if (state.activePlanId !== id) {
          set({ plans, deletedServerPlanIds });
          return;
        }
        const next = plans[0];
        const open = next
          ? opened(next, next.config)
          : { activePlanId: null, planMeta: null, planFromAI: false, ...resultsCleared(null) };
        set({ plans, deletedServerPlanIds, ...open });
      },

      loadFromAI(suggestion) {
        const plan = aiPlanImport(suggestion, get().config);
        set((state) => ({ plans: [...state.plans, plan], ...opened(plan, plan.config), planFromAI: true, plannerActiveSection: "profile" }));
        return plan;
      },

      clearAIFlag() {
        set({ planFromAI: false });
      },

      addLevel() {
        set((state) => ({ levels: [...state.levels, { id: nextId(state.levels), depth: 20, bottomTime: 15, label: "" }] }));
      },

      updateLevel(id, patch) {
        set((state) => ({
          levels: state.levels.map((level) => (level.id === id ? applyPatch(level, withoutId(patch)) : level)),
        }));
      },

      removeLevel(id) {
        set((state) => ({ levels: state.levels.filter((level) => level.id !== id) }));
      },

      setLevels(levels) {
        set({
          levels: levels.map((level, index) => ({
            id: index + 1,
            depth: finiteOr(level?.depth, 20),
            bottomTime: finiteOr(level?.bottomTime, 15),
            label: "",
          })),
        });
      },

      addGasMix(mix) {
        set((state) => ({ gasMixes: [...state.gasMixes, { ...mix, id: nextId(state.gasMixes) } as PlanGasMix] }));
      },

      updateGasMix(id, patch) {
        set((state) => ({
          gasMixes: state.gasMixes.map((mix) => (mix.id === id ? applyPatch(mix, withoutId(patch)) : mix)),
        }));
      },

      removeGasMix(id) {
        set((state) => ({ gasMixes: state.gasMixes.filter((mix) => mix.id !== id) }));
      },

      updateConfig(patch) {
        const state = get();
        const seeded = seedOxygenRow(applyPatch(state.config, patch), state.gasMixes);
        const config = ensureOverrunDefaults(seeded.config);
        set({ config, gasMixes: seeded.gasMixes });
        storePlannerDefaults(config);
      },

      setPlannerActiveSection(section) {
        set({ plannerActiveSection: section });
      },

      upsertServerPlans(incoming, pendingIds) {
        const pending = toSet(pendingIds);
        const state = get();
        const deleted = new Set(state.deletedServerPlanIds);
        const plans = [...state.plans];
        for (const plan of incoming) {
          if (plan.serverPlanId && deleted.has(plan.serverPlanId)) continue;
          const index = plans.findIndex(
            (local) => (plan.serverPlanId !== undefined && plan.serverPlanId !== "" && local.serverPlanId === plan.serverPlanId) || local.id === plan.id,
          );
          if (index < 0) {
            plans.push(plan);
            continue;
          }
          const local = plans[index];
          if (local.id === state.activePlanId || pending.has(local.id)) continue;
          plans[index] = { ...plan, id: local.id };
        }
        set({ plans });
      },

      reconcileServerPlans(serverIds, pendingIds) {
        const onServer = toSet(serverIds);
        const pending = toSet(pendingIds);
        const state = get();
        const removed = state.plans.filter(
          (plan) =>
            plan.serverPlanId !== undefined &&
            plan.serverPlanId !== "" &&
            !onServer.has(plan.serverPlanId) &&
            !pending.has(plan.id) &&
            plan.id !== state.activePlanId,
        );
        if (removed.length > 0) set({ plans: state.plans.filter((plan) => !removed.includes(plan)) });
        return removed;
      },

      tombstoneServerPlans(serverIds) {
        const known = new Set(get().deletedServerPlanIds);
        const added = [...new Set(serverIds)].filter((id) => !known.has(id));
        if (added.length > 0) set((state) => ({ deletedServerPlanIds: [...state.deletedServerPlanIds, ...added] }));
      },

      hydrateLocalPlans(incoming) {
        const known = new Set(get().plans.map((plan) => plan.id));
        const added: PlanRecord[] = [];
        for (const plan of incoming) {
          if (known.has(plan.id)) continue;
          known.add(plan.id);
          added.push(plan);
        }
        if (added.length > 0) set((state) => ({ plans: [...state.plans, ...added] }));
      },

      linkPlanToServer(id, serverPlanId) {
        set((state) => ({ plans: state.plans.map((plan) => (plan.id === id ? { ...plan, serverPlanId } : plan)) }));
      },

      setPlanStatus(id, status) {
        set((state) => ({ plans: state.plans.map((plan) => (plan.id === id ? { ...plan, status } : plan)) }));
      },

      ensurePlan(plan) {
        if (get().plans.some((entry) => entry.id === plan.id)) return;
        set((state) => ({ plans: [...state.plans, plan] }));
      },
    };
  });
}

/** The application's plan store. */
export const usePlanStore = createPlanStore();
