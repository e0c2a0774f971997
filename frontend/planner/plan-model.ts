// The plan document as the interface keeps it: meta data, levels, gas mixes and the planner
// configuration, in the interface's own words (percentages, use-type names, cylinder sets). The
// rules here are how every screen reads a gas mix and how older stored records are brought up to date.
import type { GasReserveKind, PlanSummary } from "./engine-types";

export interface PlanInvitee {
  id: string;
  email: string;
  displayName?: string;
  avatarUrl?: string;
  role: string;
}

export interface PlanMeta {
  name: string;
  /** "YYYY-MM-DD" or empty. */
  date: string;
  /** "HH:MM" on a 24-hour clock, or empty. */
  time: string;
  location: string;
  invitees: PlanInvitee[];
  notes?: string;
}

export interface PlanLevel {
  id: number;
  /** Metres. */
  depth: number;
  /** Minutes. */
  bottomTime: number;
  label: string;
  timeMode?: string;
  ndlMarginMin?: number;
}

export const USE_TYPES = [
  "Bottom Gas",
  "Travel Gas",
  "Deco Gas",
  "Onboard Diluent",
  "Offboard Diluent",
  "OC Bailout",
  "Diluent + Bailout",
  "CCR Oxygen",
] as const;
export type UseType = (typeof USE_TYPES)[number];

export const MOUNTS = ["back", "sidemount", "sling", "drop", "onboard"] as const;
export type Mount = (typeof MOUNTS)[number];

export interface CylinderSet {
  /** Litres of one cylinder. */
  sizeL?: number;
  count: number;
  workingPressureBar?: number;
  mount: Mount;
}

export interface CircuitLimits {
  maxPpO2Bar: number;
  switchDepthM?: number;
}

/** Keys of gas records written before cylinder sets existed; read by `gasCylinders`. */
export interface LegacyCylinderFields {
  tankSize?: number;
  quantity?: number;
  workingPressure?: number;
  cylinderType?: string;
  cylinderConfig?: string;
}

/** Per-circuit limits of older records; read by `circuitLimits`. */
export interface LegacyLimitFields {
  ocMaxPpO2?: number;
  ocDepthLimitM?: number;
  ccMaxPpO2?: number;
  ccDepthLimitM?: number;
}

export interface PlanGasMix extends LegacyCylinderFields, LegacyLimitFields {
  id: number;
  name: string;
  o2: number;
  he: number;
  color: string;
  useType: UseType;
  /** Absent only in older records and assistant imports (see `gasCylinders`). */
  cylinders?: CylinderSet;
  switchDepth?: number;
  maxPpO2?: number;
  limitsOc?: CircuitLimits;
  limitsCcr?: CircuitLimits;
  dropDepthM?: number;
}

export type PlannerAlgorithm = "buhlmann" | "thalmann" | "thalmann-gf-solver" | "vpm" | "hybrid" | "hybrid-frontier";
export type CeilingPolicyWord = "max-ceiling" | "buhlmann-only" | "thalmann-only" | "weighted-risk";
export type WaterTypeWord = "salt" | "fresh" | "en13319";
export type O2WorkloadWord = "Rest" | "Moderate" | "Effort" | "Extreme";

export interface CustomSetpoint {
  depthM: number;
  ppo2Bar: number;
}

export interface PlannerAirBreaks {
  enabled: boolean;
  cnsTriggerPercent: number | null;
  runtimeTriggerMin: number | null;
  decoIntervalMin: number;
  breakDurationMin: number;
  breakGasIndex: number | null;
  breakSetpointBar: number | null;
  breakOn?: "loop" | "openCircuit";
}

export interface PlannerIcdConfig {
  checkN2FractionIncrease: boolean;
  maxN2FractionIncrease: number;
  checkHeFractionDecrease: boolean;
  maxHeFractionDecrease: number;
  checkPpn2Increase: boolean;
  maxPpn2Increase: number;
  checkPpheDecrease: boolean;
  maxPpheDecrease: number;
  checkCeilingSwitch: boolean;
  checkEadConsistency: boolean;
  eadToleranceM: number;
  minDepthM: number;
}

export interface PlannerOverrunConfig {
  enabled: boolean;
  rows: { extraTimeMin: number; extraDepthM: number }[];
}

export interface PlannerReserveRule {
  kind: GasReserveKind;
  fixedBar?: number;
  teamDivers?: number;
  stressSacMultiplier?: number;
}

export type PlannerGasReserve = Partial<Record<"backGas" | "stageGas" | "decoGas" | "bailoutGas", PlannerReserveRule>>;

export interface PlannerConfig {
  /** Percent, 1-100. */
  gfLow: number;
  gfHigh: number;
  algorithm: PlannerAlgorithm | string;
  gfSolverManual: boolean;
  vpmConservatism: number;
  thalmannVariant: string;
  firstStopPolicy: "committed" | "continuous" | string;
  ccrMode: boolean;
  waterType: WaterTypeWord | string;
  /** Metres above sea level. */
  altitude: number;
  minStopTimeSec: number;
  lastStopDepthM: number;
  stopIncrementM: number;
  descentSegments: { toDepthM: number | null; rateMPerMin: number }[];
  ascentRates: { maxDepthToFirstStop: number; betweenStops: number; lastStopToSurface: number };
  workingSacLPerMin: number;
  decoSacLPerMin: number;
  ccrDescentSetpoint: number;
  ccrWorkingSetpoint: number;
  ccrDecoSetpoint: number;
  ccrCustomSetpoints: CustomSetpoint[];
  ccrBailoutWorkingSacLPerMin: number;
  ccrBailoutDecoSacLPerMin: number;
  ccrBailoutDecoDelayMin: number;
  scrubberDurationMin: number | null;
  ccrLoopVolumeL: number;
  ccrMaskClearCount: number;
  ccrMaskClearVolumeL: number;
  ccrDiluentFlushCount: number;
  ccrFlushLoopVolumes: number;
  ccrWingLiftL: number;
  ccrWingFromDiluent: boolean;
  ccrDrysuit: boolean;
  ccrSuitLiftL: number;
  ccrSuitFromDiluent: boolean;
  ccrDiluentBufferL: number;
  ccrGasReserveMultiple: number;
  ccrO2WorkingWorkload: O2WorkloadWord | string;
  ccrO2DecoWorkload: O2WorkloadWord | string;
  ccrO2CylinderL: number;
  ccrO2StartPressureBar: number;
  surfaceIntervalOverrideMin: number | null;
  airBreaks: PlannerAirBreaks;
  icdConfig: PlannerIcdConfig | null;
  ccrO2RowSeeded?: boolean;
  overrunConfig?: PlannerOverrunConfig | null;
  gasReserve?: PlannerGasReserve | null;
  hybridBuhlmannWeight?: number;
  hybridCeilingPolicy?: CeilingPolicyWord | string;
  waterTemperatureC?: number;
}

export type PlanStatus = "draft" | "finalized";

export interface PlanVariation {
  id: string;
  createdAt: string;
  [key: string]: unknown;
}

export interface PlanRecord {
  id: string;
  meta: PlanMeta;
  levels: PlanLevel[];
  gasMixes: PlanGasMix[];
  config: PlannerConfig;
  variations: PlanVariation[];
  summary?: PlanSummary;
  serverPlanId?: string;
  serverRole?: string;
  status?: PlanStatus;
  courseId?: string | null;
  courseName?: string | null;
  courseSequence?: number | null;
}

export const UNTITLED_PLAN = "Untitled Plan";

/** The name a plan shows and uploads under. */
export function planDisplayName(meta: Pick<PlanMeta, "name"> | null | undefined): string {
  const name = meta?.name;
  return typeof name === "string" && name.trim() !== "" ? name : UNTITLED_PLAN;
}

/** The base of every new config, in its defined key order; a fresh object each call. */
export function defaultPlannerConfig(): PlannerConfig {
  return {
    gfLow: 40,
    gfHigh: 70,
    algorithm: "buhlmann",
    gfSolverManual: false,
    vpmConservatism: 0,
    thalmannVariant: "VVal79",
    firstStopPolicy: "committed",
    ccrMode: false,
    waterType: "salt",
    altitude: 0,
    minStopTimeSec: 60,
    lastStopDepthM: 6,
    stopIncrementM: 3,
    descentSegments: [{ toDepthM: null, rateMPerMin: 20 }],
    ascentRates: { maxDepthToFirstStop: 9, betweenStops: 3, lastStopToSurface: 1 },
    workingSacLPerMin: 15,
    decoSacLPerMin: 12,
    ccrDescentSetpoint: 0.7,
    ccrWorkingSetpoint: 1.3,
    ccrDecoSetpoint: 1.3,
    ccrCustomSetpoints: [],
    ccrBailoutWorkingSacLPerMin: 50,
    ccrBailoutDecoSacLPerMin: 25,
    ccrBailoutDecoDelayMin: 10,
    scrubberDurationMin: null,
    ccrLoopVolumeL: 5,
    ccrMaskClearCount: 2,
    ccrMaskClearVolumeL: 1,
    ccrDiluentFlushCount: 1,
    ccrFlushLoopVolumes: 2,
    ccrWingLiftL: 4,
    ccrWingFromDiluent: true,
    ccrDrysuit: true,
    ccrSuitLiftL: 3,
    ccrSuitFromDiluent: false,
    ccrDiluentBufferL: 0,
    ccrGasReserveMultiple: 2,
    ccrO2WorkingWorkload: "Effort",
    ccrO2DecoWorkload: "Rest",
    ccrO2CylinderL: 3,
    ccrO2StartPressureBar: 200,
    surfaceIntervalOverrideMin: null,
    airBreaks: {
      enabled: false,
      cnsTriggerPercent: 80,
      runtimeTriggerMin: null,
      decoIntervalMin: 20,
      breakDurationMin: 5,
      breakGasIndex: null,
      breakSetpointBar: null,
    },
    icdConfig: {
      checkN2FractionIncrease: true,
      maxN2FractionIncrease: 20,
      checkHeFractionDecrease: true,
      maxHeFractionDecrease: 15,
      checkPpn2Increase: true,
      maxPpn2Increase: 0.5,
      checkPpheDecrease: true,
      maxPpheDecrease: 0.5,
      checkCeilingSwitch: true,
      checkEadConsistency: true,
      eadToleranceM: 2,
      minDepthM: 80,
    },
  };
}

// ---- Palette ---------------------------------------------------------------------------------

export const GAS_PALETTE = ["#4a9eca", "#64c88c", "#d4b832", "#e8954a", "#e07878"] as const;

/** The colour of a new gas: the first palette colour no other gas uses, else by count mod 5. */
export function nextGasColor(otherMixes: readonly Pick<PlanGasMix, "color">[]): string {
  const used = new Set(otherMixes.map((mix) => (typeof mix.color === "string" ? mix.color.toLowerCase() : "")));
  const free = GAS_PALETTE.find((color) => !used.has(color));
  return free ?? GAS_PALETTE[otherMixes.length % GAS_PALETTE.length];
}

// ---- Rule 1: cylinders -------------------------------------------------------------------------

const isPositive = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value) && value > 0;
const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const isMount = (value: unknown): value is Mount => (MOUNTS as readonly unknown[]).includes(value);

const LEGACY_CYLINDER_KEYS = ["tankSize", "quantity", "workingPressure", "cylinderType", "cylinderConfig"] as const;

const MOUNT_BY_CONFIGURATION: Record<string, Mount> = {
  "single-tank": "back",
  "backmount-double": "back",
  sidemount: "sidemount",
  "stage-tank": "sling",
  "offboard-diluent": "sling",
  "oc-bailout": "sling",
  "diluent-bailout": "sling",
  "drop-tank": "drop",
  "onboard-diluent": "onboard",
};

const MOUNT_BY_CYLINDER_TYPE: Record<string, Mount> = { Sidemount: "sidemount", Stage: "sling" };

function mountFromUseType(useType: unknown): Mount {
  if (useType === "Onboard Diluent" || useType === "CCR Oxygen") return "onboard";
  if (useType === undefined || useType === null || useType === "" || useType === "Bottom Gas") return "back";
  return "sling";
}

function roundedCount(value: unknown, minimum: number): number {
  const count = isFiniteNumber(value) ? Math.round(value) : 1;
  return Math.max(minimum, count, 1);
}

function withPositive(set: CylinderSet, sizeL: unknown, workingPressureBar: unknown): CylinderSet {
  if (isPositive(sizeL)) set.sizeL = sizeL;
  if (isPositive(workingPressureBar)) set.workingPressureBar = workingPressureBar;
  return set;
}

/** The cylinders a gas mix is carried in, from its set or from the legacy keys; never fails. */
export function gasCylinders(mix: Partial<PlanGasMix>): CylinderSet {
  const stored = mix.cylinders as Partial<CylinderSet> | undefined | null;
  if (stored && typeof stored === "object") {
    const mount = isMount(stored.mount) ? stored.mount : mountFromUseType(mix.useType);
    return withPositive({ count: roundedCount(stored.count, 1), mount }, stored.sizeL, stored.workingPressureBar);
  }
  const configuration = typeof mix.cylinderConfig === "string" ? mix.cylinderConfig : "";
  const mount =
    MOUNT_BY_CONFIGURATION[configuration] ??
    MOUNT_BY_CYLINDER_TYPE[typeof mix.cylinderType === "string" ? mix.cylinderType : ""] ??
    mountFromUseType(mix.useType);
  const doubled = configuration === "backmount-double" || configuration === "sidemount";
  const count = roundedCount(mix.quantity, doubled ? 2 : 1);
  return withPositive({ count, mount }, mix.tankSize, mix.workingPressure);
}

// ---- Rule 2: migration ---------------------------------------------------------------------------

const USE_TYPE_BY_CONFIGURATION: Record<string, UseType> = {
  "onboard-diluent": "Onboard Diluent",
  "offboard-diluent": "Offboard Diluent",
  "oc-bailout": "OC Bailout",
  "diluent-bailout": "Diluent + Bailout",
};

function needsMigration(mix: PlanGasMix): boolean {
  return !mix.cylinders || LEGACY_CYLINDER_KEYS.some((key) => key in mix);
}

/** Gas mixes with cylinder sets and no legacy keys; the very same list when nothing changed. */
export function migrateGasMixes<T extends PlanGasMix>(mixes: T[]): T[] {
  if (!Array.isArray(mixes) || !mixes.some(needsMigration)) return mixes;
  return mixes.map((mix) => {
    if (!needsMigration(mix)) return mix;
    const migrated: Record<string, unknown> = { ...(mix as object), cylinders: gasCylinders(mix) };
    for (const key of LEGACY_CYLINDER_KEYS) delete migrated[key];
    if (!mix.useType) {
      const fromConfiguration = USE_TYPE_BY_CONFIGURATION[typeof mix.cylinderConfig === "string" ? mix.cylinderConfig : ""];
      if (fromConfiguration) migrated.useType = fromConfiguration;
    }
    return migrated as T;
  });
}

// ---- Rules 3 to 6: circuits, limits, roles -------------------------------------------------------

export interface GasCircuits {
  oc: boolean;
  ccr: boolean;
}

/** Which circuits a gas is breathed on. */
export function gasCircuits(mix: Partial<PlanGasMix>): GasCircuits {
  const useType = mix.useType as string | undefined;
  const configuration = mix.cylinderConfig;
  if (useType === "Diluent + Bailout" || (!useType && configuration === "diluent-bailout")) return { oc: true, ccr: true };
  if (useType === "CCR Oxygen" || useType === "Onboard Diluent" || useType === "Offboard Diluent") return { oc: false, ccr: true };
  if (!useType && (configuration === "onboard-diluent" || configuration === "offboard-diluent")) return { oc: false, ccr: true };
  if (!useType && !configuration && mix.cylinders?.mount === "onboard") return { oc: false, ccr: true };
  return { oc: true, ccr: false };
}

function smallestPositive(...values: unknown[]): number | undefined {
  const positive = values.filter(isPositive);
  return positive.length === 0 ? undefined : Math.min(...positive);
}

/** The gas's ppO2 limit (bar) and switch depth (m) on one circuit: stored, or from older keys. */
export function circuitLimits(mix: Partial<PlanGasMix>, circuit: "oc" | "ccr"): CircuitLimits {
  const stored = circuit === "oc" ? mix.limitsOc : mix.limitsCcr;
  if (stored && typeof stored === "object") return stored;
  let maxPpO2Bar: number;
  let switchDepthM: number | undefined;
  if (circuit === "oc") {
    maxPpO2Bar = isFiniteNumber(mix.ocMaxPpO2) ? mix.ocMaxPpO2 : isFiniteNumber(mix.maxPpO2) ? mix.maxPpO2 : 1.4;
    switchDepthM = smallestPositive(mix.ocDepthLimitM, mix.switchDepth);
  } else {
    const legacy = mix.useType === "Diluent + Bailout" ? mix.ccMaxPpO2 : mix.maxPpO2;
    maxPpO2Bar = isFiniteNumber(legacy) ? legacy : 1.1;
    switchDepthM = smallestPositive(mix.ccDepthLimitM, mix.switchDepth);
  }
  return switchDepthM === undefined ? { maxPpO2Bar } : { maxPpO2Bar, switchDepthM };
}

/** The ppO2 limit (bar) a gas gets when its role is chosen. */
export function defaultPpO2ForUseType(useType: string): number {
  switch (useType) {
    case "Travel Gas":
      return 1.5;
    case "Deco Gas":
    case "CCR Oxygen":
      return 1.6;
    case "Onboard Diluent":
    case "Offboard Diluent":
      return 1.1;
    default:
      return 1.4;
  }
}

export function isPrimaryGas(mix: Partial<PlanGasMix>): boolean {
  const mount = gasCylinders(mix).mount;
  return mix.useType === "Bottom Gas" || mount === "back" || mount === "sidemount";
}

/** A gas breathed from the start of the dive. */
export function isCarriedFromStart(mix: Partial<PlanGasMix>): boolean {
  if (mix.useType === "CCR Oxygen") return false;
  return isPrimaryGas(mix) || mix.useType === "Onboard Diluent" || gasCylinders(mix).mount === "onboard";
}

// ---- Rules 7 to 9: a new plan ---------------------------------------------------------------------

export interface StartProfile {
  levels: PlanLevel[];
  gasMixes: PlanGasMix[];
}

/**
 * The first level and the gases of a new plan: the latest plan of the same mode's first level and
 * all of its gases (never its bottom gas without the deco gases the depth needs), else defaults.
 */
export function startProfile(plans: readonly PlanRecord[], ccrMode: boolean): StartProfile {
  const primaryUse: UseType = ccrMode ? "Onboard Diluent" : "Bottom Gas";
  for (let i = plans.length - 1; i >= 0; i--) {
    const plan = plans[i];
    if ((plan.config?.ccrMode ?? false) !== ccrMode || !plan.levels?.length) continue;
    if (!plan.gasMixes?.some((mix) => mix.useType === primaryUse)) continue;
    const first = plan.levels[0];
    return {
      levels: [{ id: 1, depth: first.depth, bottomTime: first.bottomTime, label: "" }],
      gasMixes: plan.gasMixes.map((mix, index) => ({ ...structuredClone(mix), id: index + 1 })),
    };
  }
  // A back-mounted twin set: one 12 L is short on an ordinary decompression dive.
  const cylinders: CylinderSet = ccrMode
    ? { sizeL: 3, count: 1, workingPressureBar: 200, mount: "onboard" }
    : { sizeL: 12, count: 2, workingPressureBar: 232, mount: "back" };
  return {
    levels: [{ id: 1, depth: 30, bottomTime: 20, label: "" }],
    gasMixes: [{ id: 1, name: "Air", o2: 21, he: 0, color: "#4a9eca", useType: primaryUse, cylinders }],
  };
}

export function nextId(items: readonly { id: number }[]): number {
  let largest = 0;
  for (const item of items) if (isFiniteNumber(item.id) && item.id > largest) largest = item.id;
  return largest + 1;
}

/** Gives a rebreather plan its oxygen row once; a row the diver deleted is not brought back. */
export function seedOxygenRow(
  config: PlannerConfig,
  gasMixes: PlanGasMix[],
): { config: PlannerConfig; gasMixes: PlanGasMix[] } {
  if (!config.ccrMode) return { config, gasMixes };
  const seeded = config.ccrO2RowSeeded === true ? config : { ...config, ccrO2RowSeeded: true };
  if (config.ccrO2RowSeeded === true || gasMixes.some((mix) => mix.useType === "CCR Oxygen")) {
    return { config: seeded, gasMixes };
  }
  const oxygen: PlanGasMix = {
    id: nextId(gasMixes),
    name: "O₂",
    o2: 100,
    he: 0,
    color: "#64c88c",
    useType: "CCR Oxygen",
    cylinders: { sizeL: 3, count: 1, workingPressureBar: 200, mount: "onboard" },
    limitsCcr: { maxPpO2Bar: 1.6 },
  };
  return { config: seeded, gasMixes: [...gasMixes, oxygen] };
}

export function defaultOverrunConfig(): PlannerOverrunConfig {
  return {
    enabled: true,
    rows: [
      { extraTimeMin: 5, extraDepthM: 3 },
      { extraTimeMin: 5, extraDepthM: 6 },
    ],
  };
}

/** A config that lacks an overrun table gets the default one; any table, even empty, is kept. */
export function ensureOverrunDefaults(config: PlannerConfig): PlannerConfig {
  if (config.overrunConfig !== undefined && config.overrunConfig !== null) return config;
  return { ...config, overrunConfig: defaultOverrunConfig() };
}

// ---- Rule 10: patches ------------------------------------------------------------------------------

function holdsNonFinite(value: unknown, depth = 0): boolean {
  if (typeof value === "number") return !Number.isFinite(value);
  if (depth > 64 || value === null || typeof value !== "object") return false;
  return Object.values(value as Record<string, unknown>).some((inner) => holdsNonFinite(inner, depth + 1));
}

/** The patch without the keys whose value is or holds a number that is not finite. */
export function sanitizePatch<T extends object>(patch: Partial<T> | null | undefined): Partial<T> {
  const clean: Partial<T> = {};
  if (!patch || typeof patch !== "object") return clean;
  for (const [key, value] of Object.entries(patch)) {
    if (!holdsNonFinite(value)) (clean as Record<string, unknown>)[key] = value;
  }
  return clean;
}

/** Shallow merge of a sanitized patch over a value. */
export function applyPatch<T extends object>(value: T, patch: Partial<T> | null | undefined): T {
  return { ...value, ...sanitizePatch(patch) };
}

// ---- Reading stored records and status ---------------------------------------------------------------

/** A plan as read from storage or the service: variations, gas migration and overrun defaults. */
export function readPlanRecord(record: PlanRecord): PlanRecord {
  const variations = Array.isArray(record.variations) ? record.variations : [];
  const gasMixes = migrateGasMixes(Array.isArray(record.gasMixes) ? record.gasMixes : []);
  const config = ensureOverrunDefaults({ ...defaultPlannerConfig(), ...(record.config ?? {}) });
  return { ...record, variations, gasMixes, config };
}

/** A status as the service reports it: "completed" and "finalized" read as finalized. */
export function readPlanStatus(status: unknown): PlanStatus {
  return status === "finalized" || status === "completed" ? "finalized" : "draft";
}

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;
const TIME_TEXT = /^(\d{1,2}):(\d{2})$/;

/** The plan's planned moment in local time: 23:59 without an entry time, null without a date. */
export function plannedMoment(meta: Pick<PlanMeta, "date" | "time"> | null | undefined): Date | null {
  const date = DATE_TEXT.exec((meta?.date ?? "").trim());
  if (!date) return null;
  const [year, month, day] = [Number(date[1]), Number(date[2]), Number(date[3])];
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  const time = TIME_TEXT.exec((meta?.time ?? "").trim());
  let hours = 23;
  let minutes = 59;
  if (time && Number(time[1]) <= 23 && Number(time[2]) <= 59) {
    hours = Number(time[1]);
    minutes = Number(time[2]);
  }
  return new Date(year, month - 1, day, hours, minutes);
}

export type PlanDisplayStatus = PlanStatus | "completed";

const HOUR_MS = 3_600_000;

/** "completed" for a finalized plan whose planned moment lies an hour or more in the past. */
export function planDisplayStatus(plan: Pick<PlanRecord, "status" | "meta">, now: Date = new Date()): PlanDisplayStatus {
  const status = readPlanStatus(plan.status);
  if (status !== "finalized") return status;
  const moment = plannedMoment(plan.meta);
  return moment !== null && now.getTime() - moment.getTime() >= HOUR_MS ? "completed" : "finalized";
}
