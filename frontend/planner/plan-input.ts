// The plan as the engine reads it: `buildPlanInput` renames, converts units, maps the interface's
// words to the engine's spellings and fills defaults. It never fails: a missing or non-finite value
// takes its default. Numbers are otherwise sent as they stand.
import type {
  AirBreakConfig,
  CcrSetpoint,
  DiveLevel,
  EngineAlgorithm,
  EngineCeilingPolicy,
  EngineUseType,
  EngineWaterType,
  GasCircuitLimits,
  PlanConfig,
  PlanInput,
  PlannedGas,
  PrecedingDive,
} from "./engine-types";
import {
  circuitLimits,
  defaultPlannerConfig,
  gasCircuits,
  gasCylinders,
  type PlanGasMix,
  type PlanLevel,
  type PlannerConfig,
} from "./plan-model";

export interface BuildOptions {
  /** Per-row tissue reports; true when not given. */
  includeTissues?: boolean;
  precedingDives?: PrecedingDive[];
  startOffsetMin?: number | null;
}

const DEFAULTS = defaultPlannerConfig();

const isFiniteNumber = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const finiteOr = (value: unknown, fallback: number): number => (isFiniteNumber(value) ? value : fallback);
const boolOr = (value: unknown, fallback: boolean): boolean => (typeof value === "boolean" ? value : fallback);
const textOr = (value: unknown, fallback: string): string => (typeof value === "string" && value !== "" ? value : fallback);

const USE_TYPE: Record<string, EngineUseType> = {
  "Bottom Gas": "BottomGas",
  "Deco Gas": "DecoGas",
  "Travel Gas": "TravelGas",
  "OC Bailout": "OcBailout",
  "Onboard Diluent": "CcrDiluent",
  "Offboard Diluent": "CcrDiluent",
  "Diluent + Bailout": "DiluentBailout",
  "CCR Oxygen": "CcrOxygen",
};

const ALGORITHM: Record<string, EngineAlgorithm> = {
  buhlmann: "Buhlmann",
  thalmann: "Thalmann",
  vpm: "VpmB",
  hybrid: "HybridMaxCeiling",
  "hybrid-frontier": "HybridFrontier",
  "thalmann-gf-solver": "ThalmannGfSolver",
};

const CEILING_POLICY: Record<string, EngineCeilingPolicy> = {
  "max-ceiling": "MaxCeiling",
  "buhlmann-only": "BuhlmannOnly",
  "thalmann-only": "ThalmannOnly",
  "weighted-risk": "WeightedRisk",
};

/** Whether the engine knows the interface's algorithm word. */
export function isKnownAlgorithm(word: unknown): boolean {
  return typeof word === "string" && Object.hasOwn(ALGORITHM, word);
}

/** The word shown for a plan's algorithm: the stored text, or "none" when it has none. */
export function unknownAlgorithmWord(algorithm: unknown): string {
  return typeof algorithm === "string" && algorithm.trim() !== "" ? algorithm : "none";
}

const THALMANN_ALGORITHMS = new Set(["thalmann", "hybrid", "hybrid-frontier", "thalmann-gf-solver"]);
const HYBRID_ALGORITHMS = new Set(["hybrid", "hybrid-frontier"]);

/** The deepest level (m), or 30 m without a level; it is where the working setpoint switches. */
export function maxPlanDepth(levels: readonly PlanLevel[]): number {
  const depths = levels.map((level) => level.depth).filter(isFiniteNumber);
  return depths.length === 0 ? 30 : Math.max(...depths);
}

/** The rebreather's setpoints in the engine's order; empty for open circuit. */
export function setpointSchedule(levels: readonly PlanLevel[], config: Partial<PlannerConfig>): CcrSetpoint[] {
  if (config.ccrMode !== true) return [];
  const atDepth = (ppo2Bar: number, value: number): CcrSetpoint => ({ ppo2Bar, switch: { type: "atDepth", value } });
  const custom = Array.isArray(config.ccrCustomSetpoints) ? [...config.ccrCustomSetpoints] : [];
  custom.sort((a, b) => a.depthM - b.depthM);
  return [
    atDepth(finiteOr(config.ccrDescentSetpoint, 0.7), 0),
    atDepth(finiteOr(config.ccrWorkingSetpoint, 1.3), maxPlanDepth(levels)),
    ...custom.map((setpoint) => atDepth(setpoint.ppo2Bar, setpoint.depthM)),
  ];
}

/** The air-break rule as the engine reads it, or nothing when breaks are off. */
export function airBreakConfig(config: Partial<PlannerConfig>): AirBreakConfig | undefined {
  const breaks = config.airBreaks;
  if (!breaks || breaks.enabled !== true) return undefined;
  const hasGasIndex = breaks.breakGasIndex !== null && breaks.breakGasIndex !== undefined;
  const onLoop = config.ccrMode === true && (breaks.breakOn ? breaks.breakOn === "loop" : !hasGasIndex);
  const written: AirBreakConfig = { enabled: true } as AirBreakConfig;
  if (breaks.cnsTriggerPercent !== null && breaks.cnsTriggerPercent !== undefined) written.cnsTriggerPercent = breaks.cnsTriggerPercent;
  if (breaks.runtimeTriggerMin !== null && breaks.runtimeTriggerMin !== undefined) written.runtimeTriggerMin = breaks.runtimeTriggerMin;
  written.decoIntervalMin = finiteOr(breaks.decoIntervalMin, DEFAULTS.airBreaks.decoIntervalMin);
  written.breakDurationMin = finiteOr(breaks.breakDurationMin, DEFAULTS.airBreaks.breakDurationMin);
  if (!onLoop && hasGasIndex) written.breakGasIndex = breaks.breakGasIndex as number;
  if (onLoop && breaks.breakSetpointBar !== null && breaks.breakSetpointBar !== undefined) {
    written.breakSetpointBar = breaks.breakSetpointBar;
  }
  return written;
}

function engineLevel(level: PlanLevel): DiveLevel {
  const written: DiveLevel = { depthM: level.depth, bottomTimeMin: level.bottomTime };
  if (level.timeMode !== undefined && level.timeMode !== null) written.timeMode = level.timeMode;
  if (level.ndlMarginMin !== undefined && level.ndlMarginMin !== null) written.ndlMarginMin = level.ndlMarginMin;
  return written;
}

function engineLimits(mix: PlanGasMix, circuit: "oc" | "ccr"): GasCircuitLimits {
  const limits = circuitLimits(mix, circuit);
  return { maxPpo2: limits.maxPpO2Bar, switchDepthM: limits.switchDepthM ?? null };
}

function engineGas(mix: PlanGasMix): PlannedGas {
  const cylinders = gasCylinders(mix);
  const circuits = gasCircuits(mix);
  return {
    o2Percent: mix.o2,
    hePercent: mix.he,
    switchDepthM: mix.switchDepth ?? null,
    offboardDiluent: mix.useType === "Offboard Diluent",
    useType: USE_TYPE[mix.useType] ?? "BottomGas",
    volumeMultiplier: cylinders.count,
    tankSizeL: cylinders.sizeL ?? null,
    workingPressureBar: cylinders.workingPressureBar ?? null,
    color: typeof mix.color === "string" ? mix.color : null,
    maxPpo2: mix.maxPpO2 ?? null,
    limitsOc: circuits.oc ? engineLimits(mix, "oc") : null,
    limitsCcr: circuits.ccr ? engineLimits(mix, "ccr") : null,
  };
}

function engineConfig(levels: readonly PlanLevel[], config: Partial<PlannerConfig>, includeTissues: boolean): PlanConfig {
  const algorithm = typeof config.algorithm === "string" ? config.algorithm : "";
  const ccrMode = config.ccrMode === true;
  const out: Record<string, unknown> = {};
  // A word the interface does not know goes to the engine as it stands, so the plan fails with the
  // engine's own refusal of it instead of "missing field", and the diver can choose a model.
  if (isKnownAlgorithm(algorithm)) out.algorithm = ALGORITHM[algorithm];
  else if (typeof config.algorithm === "string") out.algorithm = config.algorithm;
  if (THALMANN_ALGORITHMS.has(algorithm)) out.thalmannVariant = textOr(config.thalmannVariant, "VVal79");
  out.firstStopPolicy = config.firstStopPolicy === "continuous" ? "Continuous" : "Committed";
  if (HYBRID_ALGORITHMS.has(algorithm)) {
    const buhlmannWeight = finiteOr(config.hybridBuhlmannWeight, 0.5);
    const policy = config.hybridCeilingPolicy ?? "max-ceiling";
    const hybrid: Record<string, unknown> = { buhlmannWeight, thalmannWeight: 1 - buhlmannWeight };
    if (CEILING_POLICY[policy]) hybrid.ceilingPolicy = CEILING_POLICY[policy];
    out.hybridConfig = hybrid;
  }
  out.gfLow = finiteOr(config.gfLow, 40) / 100;
  out.gfHigh = finiteOr(config.gfHigh, 70) / 100;
  if (algorithm === "thalmann-gf-solver") out.gfSolverManual = config.gfSolverManual === true;
  out.ccrMode = ccrMode;
  out.ccrSetpoints = setpointSchedule(levels, config);
  out.waterType = ({ fresh: "Fresh", en13319: "En13319" } as Record<string, EngineWaterType>)[config.waterType ?? ""] ?? "Salt";
  if (isFiniteNumber(config.waterTemperatureC)) out.waterTemperatureC = config.waterTemperatureC;
  out.altitudeM = finiteOr(config.altitude, DEFAULTS.altitude);
  out.descentSegments = Array.isArray(config.descentSegments) && config.descentSegments.length > 0
    ? config.descentSegments
    : DEFAULTS.descentSegments;
  out.ascentRates = config.ascentRates && typeof config.ascentRates === "object" ? config.ascentRates : DEFAULTS.ascentRates;
  out.maxPpo2Bottom = 1.4;
  out.maxPpo2Deco = 1.6;
  out.stopIncrementM = finiteOr(config.stopIncrementM, DEFAULTS.stopIncrementM);
  out.lastStopDepthM = finiteOr(config.lastStopDepthM, DEFAULTS.lastStopDepthM);
  out.minStopTimeMin = finiteOr(config.minStopTimeSec, 60) / 60;
  out.icdConfig = config.icdConfig ?? null;
  out.includeTissues = includeTissues;
  // More gas when a stored config lacks the rates.
  out.workingSacLPerMin = finiteOr(config.workingSacLPerMin, 20);
  out.decoSacLPerMin = finiteOr(config.decoSacLPerMin, 12);
  if (ccrMode) {
    out.ccrDecoSetpointBar = finiteOr(config.ccrDecoSetpoint, 1.3);
    out.ccrBailoutWorkingSacLPerMin = finiteOr(config.ccrBailoutWorkingSacLPerMin, 50);
    out.ccrBailoutDecoSacLPerMin = finiteOr(config.ccrBailoutDecoSacLPerMin, 25);
    out.ccrBailoutDecoDelayMin = finiteOr(config.ccrBailoutDecoDelayMin, 10);
    out.ccrLoopVolumeL = finiteOr(config.ccrLoopVolumeL, DEFAULTS.ccrLoopVolumeL);
    out.ccrMaskClearCount = finiteOr(config.ccrMaskClearCount, DEFAULTS.ccrMaskClearCount);
    out.ccrMaskClearVolumeL = finiteOr(config.ccrMaskClearVolumeL, DEFAULTS.ccrMaskClearVolumeL);
    out.ccrDiluentFlushCount = finiteOr(config.ccrDiluentFlushCount, DEFAULTS.ccrDiluentFlushCount);
    out.ccrFlushLoopVolumes = finiteOr(config.ccrFlushLoopVolumes, DEFAULTS.ccrFlushLoopVolumes);
    out.ccrWingLiftL = finiteOr(config.ccrWingLiftL, DEFAULTS.ccrWingLiftL);
    out.ccrWingFromDiluent = boolOr(config.ccrWingFromDiluent, DEFAULTS.ccrWingFromDiluent);
    out.ccrSuitFromDiluent = boolOr(config.ccrSuitFromDiluent, DEFAULTS.ccrSuitFromDiluent);
    out.ccrDiluentBufferL = finiteOr(config.ccrDiluentBufferL, DEFAULTS.ccrDiluentBufferL);
    out.ccrGasReserveMultiple = finiteOr(config.ccrGasReserveMultiple, DEFAULTS.ccrGasReserveMultiple);
    out.ccrO2WorkingWorkload = textOr(config.ccrO2WorkingWorkload, DEFAULTS.ccrO2WorkingWorkload);
    out.ccrO2DecoWorkload = textOr(config.ccrO2DecoWorkload, DEFAULTS.ccrO2DecoWorkload);
    out.ccrO2CylinderL = finiteOr(config.ccrO2CylinderL, DEFAULTS.ccrO2CylinderL);
    out.ccrO2StartPressureBar = finiteOr(config.ccrO2StartPressureBar, DEFAULTS.ccrO2StartPressureBar);
    out.ccrSuitLiftL = boolOr(config.ccrDrysuit, true) ? finiteOr(config.ccrSuitLiftL, DEFAULTS.ccrSuitLiftL) : 0;
    if (isFiniteNumber(config.scrubberDurationMin) && config.scrubberDurationMin > 0) {
      out.scrubberDurationMin = config.scrubberDurationMin;
    }
  }
  const breaks = airBreakConfig(config);
  if (breaks) out.airBreaks = breaks;
  if (config.gasReserve !== null && config.gasReserve !== undefined) out.gasReserve = config.gasReserve;
  const overrun = config.overrunConfig;
  if (overrun && overrun.enabled === true) {
    const rows = (Array.isArray(overrun.rows) ? overrun.rows : [])
      .filter((row) => isFiniteNumber(row?.extraTimeMin) && isFiniteNumber(row?.extraDepthM))
      .filter((row) => row.extraTimeMin >= 0 && row.extraDepthM >= 0)
      .map((row) => ({ extraTimeMin: row.extraTimeMin, extraDepthM: row.extraDepthM }));
    out.overrunConfig = { enabled: true, rows };
  }
  return out as unknown as PlanConfig;
}

/** The engine's `PlanInput` for a plan; options add tissues and the series' earlier dives. */
export function buildPlanInput(
  levels: readonly PlanLevel[],
  gasMixes: readonly PlanGasMix[],
  config: Partial<PlannerConfig>,
  options: BuildOptions = {},
): PlanInput {
  const input: PlanInput = {
    levels: (levels ?? []).map(engineLevel),
    gases: (gasMixes ?? []).map(engineGas),
    config: engineConfig(levels ?? [], config ?? {}, options.includeTissues ?? true),
  };
  const preceding = options.precedingDives;
  if (Array.isArray(preceding) && preceding.length > 0) {
    input.precedingDives = preceding;
    input.startOffsetMin = options.startOffsetMin ?? null;
    const override = config?.surfaceIntervalOverrideMin;
    if (isFiniteNumber(override)) input.surfaceIntervalOverrideMin = Math.min(2880, Math.max(0, Math.round(override)));
  }
  return input;
}

const SHARED_CONFIG_KEYS = [
  "waterType",
  "altitudeM",
  "descentSegments",
  "ascentRates",
  "stopIncrementM",
  "lastStopDepthM",
  "minStopTimeMin",
  "icdConfig",
] as const;

export interface SharedConfigSplit {
  sharedConfig: { levels: DiveLevel[]; config: Partial<PlanConfig> };
  memberSettings: { gases: PlannedGas[]; config: Partial<PlanConfig> };
}

/** The plan split into what a dive team shares (profile, water) and what each member sets. */
export function splitSharedConfig(
  levels: readonly PlanLevel[],
  gasMixes: readonly PlanGasMix[],
  config: Partial<PlannerConfig>,
): SharedConfigSplit {
  const input = buildPlanInput(levels, gasMixes, config);
  const built = input.config as unknown as Record<string, unknown>;
  const shared: Record<string, unknown> = {};
  const member: Record<string, unknown> = {};
  for (const key of SHARED_CONFIG_KEYS) if (key in built) shared[key] = built[key];
  for (const [key, value] of Object.entries(built)) {
    if (!(SHARED_CONFIG_KEYS as readonly string[]).includes(key)) member[key] = value;
  }
  return {
    sharedConfig: { levels: input.levels, config: shared as Partial<PlanConfig> },
    memberSettings: { gases: input.gases, config: member as Partial<PlanConfig> },
  };
}
