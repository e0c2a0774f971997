// The planner defaults: the last settings used, kept per breathing mode on the device, and how a
// new plan takes them. Every stored key is checked against the default config before it is used.
import { defaultPlannerConfig, type PlannerConfig } from "../plan-model";

export const PLANNER_DEFAULTS_KEY = "benthorix.plannerDefaults.v1";

export interface PlannerDefaults {
  oc?: Record<string, unknown>;
  ccr?: Record<string, unknown>;
  /** Milliseconds since the epoch. */
  updatedAt: number;
}

/** Keys that belong to one plan and never become defaults. */
const PLAN_OWN_KEYS = new Set(["ccrMode", "surfaceIntervalOverrideMin", "ccrO2RowSeeded"]);
/** Keys the default config lacks that a new plan still takes when stored. */
const OPTIONAL_KEYS = new Set(["hybridBuhlmannWeight", "hybridCeilingPolicy", "overrunConfig", "gasReserve"]);

type Listener = (defaults: PlannerDefaults) => void;
const listeners = new Set<Listener>();

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored defaults, or null when there are none or they cannot be read. */
export function readPlannerDefaults(): PlannerDefaults | null {
  try {
    const text = storage()?.getItem(PLANNER_DEFAULTS_KEY);
    if (!text) return null;
    const parsed: unknown = JSON.parse(text);
    if (!isObject(parsed)) return null;
    const defaults: PlannerDefaults = { updatedAt: typeof parsed.updatedAt === "number" && Number.isFinite(parsed.updatedAt) ? parsed.updatedAt : 0 };
    if (isObject(parsed.oc)) defaults.oc = parsed.oc;
    if (isObject(parsed.ccr)) defaults.ccr = parsed.ccr;
    return defaults;
  } catch {
    return null;
  }
}

/** Writes the defaults (errors ignored); `announce` tells the listeners. */
export function writePlannerDefaults(defaults: PlannerDefaults, announce = true): void {
  try {
    storage()?.setItem(PLANNER_DEFAULTS_KEY, JSON.stringify(defaults));
  } catch {
    // A full or blocked storage only loses the remembered settings.
  }
  if (announce) for (const listener of [...listeners]) listener(defaults);
}

/** Calls `listener` with every saved change; returns the unsubscribe. */
export function subscribePlannerDefaults(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The config as the defaults of its mode keep it. */
export function defaultsOfConfig(config: PlannerConfig): Record<string, unknown> {
  const kept: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(config)) {
    if (PLAN_OWN_KEYS.has(key) || value === undefined) continue;
    kept[key] = value;
  }
  // A gas position means nothing in another plan.
  if (isObject(kept.airBreaks)) kept.airBreaks = { ...kept.airBreaks, breakGasIndex: null };
  return structuredClone(kept);
}

/** Saves the config as the defaults of its breathing mode, stamped `now`. */
export function savePlannerDefaults(config: PlannerConfig, now: number = Date.now()): void {
  const previous = readPlannerDefaults();
  const mode = config.ccrMode === true ? "ccr" : "oc";
  const next: PlannerDefaults = { ...(previous ?? {}), [mode]: defaultsOfConfig(config), updatedAt: now };
  writePlannerDefaults(next);
}

/** Whether a stored value may stand in for the default value. */
function fits(base: unknown, value: unknown): boolean {
  if (base === null) return value === null || (typeof value === "number" && Number.isFinite(value));
  if (Array.isArray(base)) return Array.isArray(value);
  if (isObject(base)) return isObject(value);
  if (typeof base !== typeof value) return false;
  return typeof value !== "number" || Number.isFinite(value);
}

function mergedObject(base: Record<string, unknown>, stored: Record<string, unknown>): Record<string, unknown> {
  const merged: Record<string, unknown> = { ...base };
  for (const [key, value] of Object.entries(stored)) {
    // An inner key the default has keeps its kind, so no text or NaN reaches a numeric setting.
    if (key in base ? fits(base[key], value) : value !== undefined) merged[key] = value;
  }
  return merged;
}

/** The config of a new plan of a mode: the default config overlaid, key by key, with the mode's stored defaults. */
export function configFromDefaults(ccrMode: boolean, stored: PlannerDefaults | null = readPlannerDefaults()): PlannerConfig {
  const config = defaultPlannerConfig() as unknown as Record<string, unknown>;
  const saved = stored?.[ccrMode ? "ccr" : "oc"];
  if (isObject(saved)) {
    for (const [key, value] of Object.entries(saved)) {
      if (PLAN_OWN_KEYS.has(key)) continue;
      if (key in config) {
        const base = config[key];
        if (!fits(base, value)) continue;
        config[key] = isObject(base) && isObject(value) ? mergedObject(base, value) : structuredClone(value);
      } else if (OPTIONAL_KEYS.has(key) && value !== undefined) {
        config[key] = structuredClone(value);
      }
    }
  }
  config.ccrMode = ccrMode;
  return config as unknown as PlannerConfig;
}
