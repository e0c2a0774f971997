// The engine's plan contract as the planner writes and reads it: the `PlanInput` JSON of the plan
// commands, the result fields the interface reads, and the tool commands' arguments and results.
// Answers are typed, not checked at run time: they come from our own engine.

// ---- Plan input ------------------------------------------------------------------------------

export type EngineTimeMode = "minutes" | "noDeco";

export interface DiveLevel {
  depthM: number;
  bottomTimeMin: number;
  timeMode?: EngineTimeMode | string;
  ndlMarginMin?: number;
}

export type EngineUseType =
  | "BottomGas"
  | "TravelGas"
  | "DecoGas"
  | "OcBailout"
  | "CcrDiluent"
  | "DiluentBailout"
  | "CcrOxygen";

/** A gas's ppO2 limit (bar) and switch depth (m) when breathed on one circuit. */
export interface GasCircuitLimits {
  maxPpo2: number;
  switchDepthM: number | null;
}

export interface PlannedGas {
  o2Percent: number;
  hePercent: number;
  switchDepthM: number | null;
  offboardDiluent: boolean;
  useType: EngineUseType;
  volumeMultiplier: number;
  tankSizeL: number | null;
  workingPressureBar: number | null;
  color: string | null;
  maxPpo2: number | null;
  limitsOc: GasCircuitLimits | null;
  limitsCcr: GasCircuitLimits | null;
}

export type EngineAlgorithm =
  | "Buhlmann"
  | "VpmB"
  | "Thalmann"
  | "HybridMaxCeiling"
  | "HybridFrontier"
  | "ThalmannGfSolver";

export type ThalmannVariant =
  | "VVal79"
  | "XValHe8023"
  | "XValHe9023"
  | "XValHe8040"
  | "XValHe9040"
  | "XValHe8050"
  | "XValHe9050";

export type FirstStopPolicy = "Committed" | "Continuous";
export type EngineCeilingPolicy = "MaxCeiling" | "BuhlmannOnly" | "ThalmannOnly" | "WeightedRisk";
export type EngineWaterType = "Salt" | "Fresh" | "En13319";
export type O2Workload = "Rest" | "Moderate" | "Effort" | "Extreme";

export interface HybridConfig {
  buhlmannWeight: number;
  thalmannWeight: number;
  ceilingPolicy?: EngineCeilingPolicy;
}

/** A setpoint that becomes active once the depth (m) or the run time (min) is reached. */
export interface CcrSetpoint {
  ppo2Bar: number;
  switch: { type: "atDepth" | "atTime"; value: number };
}

export interface DescentSegment {
  toDepthM: number | null;
  rateMPerMin: number;
}

/** Ascent rates in m/min. */
export interface AscentRates {
  maxDepthToFirstStop: number;
  betweenStops: number;
  lastStopToSurface: number;
}

export interface AirBreakConfig {
  enabled: boolean;
  cnsTriggerPercent?: number;
  runtimeTriggerMin?: number;
  decoIntervalMin: number;
  breakDurationMin: number;
  /** Position of the break gas in `gases`. */
  breakGasIndex?: number;
  breakSetpointBar?: number;
}

export interface IcdCheckConfig {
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

export interface OverrunRow {
  extraTimeMin: number;
  extraDepthM: number;
}

export interface OverrunConfig {
  enabled: boolean;
  rows: OverrunRow[];
}

export type GasReserveKind = "Thirds" | "Halves" | "RockBottom" | "FixedBar" | "None";

export interface GasReserveRule {
  kind: GasReserveKind;
  fixedBar?: number;
  teamDivers?: number;
  stressSacMultiplier?: number;
}

export interface GasReservePolicy {
  backGas?: GasReserveRule;
  stageGas?: GasReserveRule;
  decoGas?: GasReserveRule;
  bailoutGas?: GasReserveRule;
}

/** The `PlanConfig` keys the planner writes; every other key takes the engine's default. */
export interface PlanConfig {
  algorithm?: EngineAlgorithm;
  thalmannVariant?: ThalmannVariant | string;
  firstStopPolicy: FirstStopPolicy;
  hybridConfig?: HybridConfig;
  gfLow: number;
  gfHigh: number;
  gfSolverManual?: boolean;
  ccrMode: boolean;
  ccrSetpoints: CcrSetpoint[];
  waterType: EngineWaterType;
  waterTemperatureC?: number;
  altitudeM: number;
  descentSegments: DescentSegment[];
  ascentRates: AscentRates;
  maxPpo2Bottom: number;
  maxPpo2Deco: number;
  stopIncrementM: number;
  lastStopDepthM: number;
  minStopTimeMin: number;
  icdConfig: IcdCheckConfig | null;
  includeTissues: boolean;
  workingSacLPerMin: number;
  decoSacLPerMin: number;
  ccrDecoSetpointBar?: number;
  ccrBailoutWorkingSacLPerMin?: number;
  ccrBailoutDecoSacLPerMin?: number;
  ccrBailoutDecoDelayMin?: number;
  ccrLoopVolumeL?: number;
  ccrMaskClearCount?: number;
  ccrMaskClearVolumeL?: number;
  ccrDiluentFlushCount?: number;
  ccrFlushLoopVolumes?: number;
  ccrWingLiftL?: number;
  ccrWingFromDiluent?: boolean;
  ccrSuitLiftL?: number;
  ccrSuitFromDiluent?: boolean;
  ccrDiluentBufferL?: number;
  ccrGasReserveMultiple?: number;
  ccrO2WorkingWorkload?: O2Workload | string;
  ccrO2DecoWorkload?: O2Workload | string;
  ccrO2CylinderL?: number;
  ccrO2StartPressureBar?: number;
  scrubberDurationMin?: number;
  airBreaks?: AirBreakConfig;
  gasReserve?: GasReservePolicy;
  overrunConfig?: OverrunConfig;
}

/** An earlier dive of a repetitive series, `startOffsetMin` minutes after the series' first dive. */
export interface PrecedingDive {
  startOffsetMin: number;
  levels: DiveLevel[];
  gases: PlannedGas[];
  config: PlanConfig;
}

export interface PlanInput {
  levels: DiveLevel[];
  gases: PlannedGas[];
  config: PlanConfig;
  precedingDives?: PrecedingDive[];
  startOffsetMin?: number | null;
  surfaceIntervalOverrideMin?: number;
}

// ---- Plan results ----------------------------------------------------------------------------

export type StepType = "Descent" | "Level" | "Stop" | "Ascent" | "GasSwitch" | "SetpointSwitch" | "SafetyStop";

export interface CompartmentReport {
  /** 0-based. */
  compartment: number;
  halfTimeMin: number;
  /** Load as a percentage of the compartment's limit. */
  saturationPercent: number;
  gfPercent: number;
  isLeading: boolean;
  isControlling: boolean;
}

export interface GasDetail {
  ppN2Bar: number;
  ppHeBar: number;
  fo2Percent: number;
  fn2Percent: number;
  fhePercent: number;
  densityGl: number;
  endM: number;
}

export interface RuntimeRow {
  timeMin: number;
  depthM: number;
  ceilingM: number;
  /** Label such as "air", "50%", "16/40". */
  gas: string;
  ppo2: number | null;
  mode: "CC" | "OC";
  stepType: StepType;
  cnsPercent: number;
  otu: number;
  /** Absent on the surface row and on gas-switch rows. */
  gasDetail?: GasDetail;
  limitUsedPercent?: number | null;
  /** Only when tissues were asked for. */
  tissues?: CompartmentReport[];
}

export type GasRole = "openCircuit" | "loopDiluent" | "loopOxygen" | "loopDiluentAndBailout" | "bailout" | "airBreak";

export interface GasUseRow {
  o2Percent: number;
  hePercent: number;
  volumeLiters: number;
  remainingBar: number | null;
  gasIndex: number;
  gasIndices: number[];
  gasId: number | string | null;
  effectiveSizeL: number | null;
  fillPressureBar: number | null;
  openingVolumeL: number | null;
  deliveredL: number | null;
  endVolumeL: number | null;
  deficitL: number | null;
  deficitBar: number | null;
  role: GasRole;
  loopDrawL: number | null;
  loopDrawBar: number | null;
}

export interface GasWaypointRow {
  levelIndex: number;
  /** Null without cylinder data. */
  gasName: string | null;
  waypointRemainingBar: number | null;
  minimumGasBar: number | null;
  /** Null on a level breathed on the loop. */
  belowTurnPressure: boolean | null;
}

export interface GasLedgerPhase {
  kind: StepType;
  label: string;
  startDepthM: number;
  endDepthM: number;
  endTimeMin: number;
  durationMin: number;
  sacLPerMin: number;
  usedL: number;
  usedBar: number | null;
  balanceL: number | null;
  balanceBar: number | null;
  exhausted: boolean;
  minimumGasBar: number | null;
  minimumGasL: number | null;
  gasToNextSwitchBar: number | null;
  belowTurnPressure: boolean | null;
}

export type GasVerdict = "Short" | "IntoReserve" | "Ok";

export interface GasLedgerEntry {
  gasId: number | string | null;
  gasIndices: number[];
  gasName: string;
  o2Percent: number;
  hePercent: number;
  cylinderLabel: string | null;
  effectiveSizeL: number | null;
  fillPressureBar: number | null;
  openingVolumeL: number | null;
  phases: GasLedgerPhase[];
  requiredL: number;
  deliveredL: number | null;
  closingVolumeL: number | null;
  closingPressureBar: number | null;
  shortfallL: number | null;
  shortfallBar: number | null;
  reserveVolumeL: number | null;
  reservePressureBar: number | null;
  reserveRule: string;
  marginL: number | null;
  marginBar: number | null;
  verdict: GasVerdict;
  firstBreathedAtMin: number | null;
  firstBreathedDepthM: number | null;
}

export type GasSufficiency = "Ample" | "Thin" | "Short";

export interface GasBudgetTerm {
  kind: string;
  litresL: number;
  bar: number | null;
}

export interface CcrOxygenBudget {
  requiredL: number;
  requiredBar: number | null;
  availableL: number | null;
  sufficiency: GasSufficiency;
  metabolicLPerMin: number;
  breakdown: { metabolicL: number; loopFillL: number };
  terms?: GasBudgetTerm[];
}

export interface CcrDiluentBudget {
  gasName: string;
  gasIndex: number;
  depthM: number;
  offboard: boolean;
  requiredL: number;
  requiredBar: number | null;
  availableL: number | null;
  sufficiency: GasSufficiency;
  breakdown: { descentFillL: number; maskClearL: number; flushL: number; wingL: number; suitL: number; bufferL: number };
  terms?: GasBudgetTerm[];
}

export interface CcrGasBudget {
  oxygen: CcrOxygenBudget;
  diluents: CcrDiluentBudget[];
  loopConfig: { maskClearCount: number; diluentFlushCount: number };
  reserveMultiple: number;
}

export interface PlanUnresolvable {
  reason: string;
  /** Text for the diver. */
  detail: string;
  depthM: number | null;
}

export interface PlanSummary {
  maxDepthM: number;
  totalRuntimeMin: number;
  ttsMin: number;
  firstStopDepthM: number | null;
  cnsPercent: number;
  otu: number;
  gasConsumption: GasUseRow[];
  levelGasLedger: GasWaypointRow[];
  gasLedger: GasLedgerEntry[];
  /** Rebreather plans only. */
  ccrGasPlan?: CcrGasBudget;
  /** Only when there is no schedule. */
  unresolvable?: PlanUnresolvable;
}

export type WarningSeverity = "Error" | "Warning" | "Info";
export type WarningScopeKind = "primary" | "bailout" | "lossOfDeco" | "contingency" | "overrun";

export interface WarningScope {
  kind: WarningScopeKind;
  scenarioId?: string | null;
  label?: string | null;
}

export interface PlanWarning {
  severity: WarningSeverity;
  /** The engine's warning-code name, such as "gasDensityAboveLimit". */
  code: string;
  message: string;
  timeMin: number | null;
  scope?: WarningScope;
}

export interface SeriesLeg {
  index: number;
  surfaceIntervalMin: number | null;
  startOffsetMin: number;
  runtimeMin: number;
  maxDepthM: number;
  entryMaxInertBar: number;
  surfaceEquilibriumInertBar: number;
  entryCnsPercent: number;
  isPlannedDive: boolean;
}

export interface SeriesRecord {
  legs: SeriesLeg[];
  longestSurfaceIntervalMin: number | null;
  seriesOtu: number;
}

export type FrontierLabel = "Fast" | "Balanced" | "Robust" | "Conservative";

export interface HybridStop {
  depthM: number;
  durationS: number;
  gasLabel: string;
  controllingModel: string;
  buhlmannCeilingBeforeM: number;
  buhlmannCeilingAfterM: number;
  thalmannCeilingBeforeM: number;
  thalmannCeilingAfterM: number;
}

export interface HybridFrontierEntry {
  label: FrontierLabel;
  lambda: number;
  totalRuntimeS: number;
  totalDecoS: number;
  hybridRisk: number;
  stops: HybridStop[];
}

export interface HybridOutput {
  selectedLabel: FrontierLabel | string | null;
  frontier: HybridFrontierEntry[];
  buhlmannFinalRisk: number;
  thalmannFinalRisk: number;
  hybridFinalRisk: number;
  maxModelDisagreementM: number;
  meanModelDisagreementM: number;
  fractionBuhlmannControlled: number;
  fractionThalmannControlled: number;
  fallbackUsed: boolean;
  fallbackReason: string | null;
  solverStats: { labelsCreated: number; labelsPruned: number; runtimeMs: number; timeoutHit: boolean };
  timeline: { timeMin: number; depthM: number; bhlCeilingM: number; thalCeilingM: number; controlling: string }[];
}

export interface GfSolverOutput {
  fittedGfLow: number;
  fittedGfHigh: number;
  rawGfLow: number;
  rawGfHigh: number;
  rmseGfError: number;
  samplesUsed: number;
  samplesDiscarded: number;
  thalmannSteps: RuntimeRow[];
  thalmannVariant: string;
  ttsDifferenceMin: number;
  maxDivergenceM: number;
  searchFitness: number;
  timeline: { timeMin: number; depthM: number; bhlCeilingM: number; thalCeilingM: number; divergenceM: number }[];
}

/** The answer of `plan_dive`; a plan that cannot be scheduled carries `summary.unresolvable`. */
export interface PlanResult {
  steps: RuntimeRow[];
  summary: PlanSummary;
  warnings: PlanWarning[];
  hybridOutput?: HybridOutput;
  gfSolverOutput?: GfSolverOutput;
  series?: SeriesRecord;
}

/** A scenario's own plan. */
export interface ScenarioOutput {
  steps: RuntimeRow[];
  summary: PlanSummary;
  warnings: PlanWarning[];
}

export interface BailoutScenario {
  id: string;
  /** "All bailout gases" for the plan on every bailout gas. */
  label: string;
  gasIndices: number[];
  bailoutAtMin: number;
  bailoutDepthM: number;
  /** Set when no carried gas is breathable at the bail depth. */
  loopAssumedToM: number | null;
  output: ScenarioOutput;
}

export interface LostGasScenario {
  id: string;
  label: string;
  lostGasIndices: number[];
  output: ScenarioOutput;
}

export interface OverrunScenario {
  id: string;
  label: string;
  extraTimeMin: number;
  extraDepthM: number;
  bailouts: BailoutScenario[];
  lossOfDeco: LostGasScenario[];
  output: ScenarioOutput;
}

export interface ContingencyGasFigure {
  gas: string;
  verdict: string | null;
  /** "bounded", "estimated" or another engine word. */
  confidence: string;
  volumeLiters: number | null;
  volumeLowL: number | null;
  volumeHighL: number | null;
}

export interface LoopContingencyScenario {
  id: string;
  label: string;
  atMin: number;
  atDepthM: number;
  detail: { gasFigures: ContingencyGasFigure[] };
  output: ScenarioOutput;
}

export interface CcrBailoutResult {
  bailoutAtMin: number;
  bailoutDepthM: number;
  scenarios: BailoutScenario[];
  warnings: PlanWarning[];
  contingencies: LoopContingencyScenario[];
  worstDecoScenarioId: string | null;
  worstGasScenarioId: string | null;
  lossOfDeco: LostGasScenario[];
  overruns: OverrunScenario[];
}

export interface ScenarioTissuesResult {
  scenarioId: string;
  steps: { timeMin: number; depthM: number; tissues: CompartmentReport[] }[];
}

// ---- Tool commands ---------------------------------------------------------------------------

export interface GasFractions {
  o2Percent: number;
  hePercent: number;
}

export type ToolWaterType = "salt" | "fresh" | "en13319";
export type ToolSeverity = "Warning" | "Error" | "Info";
/** "ok" or a worse rating. */
export type LimitStatus = string;

export interface ToolWarning {
  severity: ToolSeverity;
  message: string;
  code: string;
}

export interface CheckGasSetArgs {
  input: PlanInput;
}
/** `check_gas_set` answers plan warnings about the gas set. */
export type CheckGasSetResult = PlanWarning[];

export interface AnalysisInput {
  mix: GasFractions;
  depthM: number;
  maxPpo2: number;
  waterType: ToolWaterType;
  altitudeM: number;
}

export interface AnalysisResult {
  ppo2: number;
  eadM: number;
  endM: number;
  densityGl: number;
  modM: number | null;
  modAboveSurface: boolean;
  minDepthM: number;
  ppo2Status: LimitStatus;
  densityStatus: LimitStatus;
  narcosisStatus: LimitStatus;
  modStatus: LimitStatus;
  ppo2FloorBar: number;
  ppo2LimitBar: number;
  densityAdvisoryGl: number;
  densityLimitGl: number;
  narcosisAdvisoryM: number;
  warnings: ToolWarning[];
}

export interface OptimalMixInput {
  targetDepthM: number;
  maxPpo2: number;
  maxEadM: number;
  maxDensityGl: number;
  waterType: ToolWaterType;
  altitudeM: number;
}

export interface OptimalMixResult {
  o2Percent: number;
  hePercent: number;
  n2Percent: number;
  densityGl: number;
  eadM: number;
  densityLimited: boolean;
}

export interface BlendSource {
  sizeL: number;
  pressureBar: number;
}

export interface BlendingInput {
  current: GasFractions & { pressureBar: number };
  target: GasFractions;
  targetPressureBar: number;
  cylinderSizeL?: number;
  supply?: {
    targetSizeL: number;
    oxygenSources: BlendSource[];
    heliumSources: BlendSource[];
    topUpSources: BlendSource[];
  };
}

export interface DecantPlan {
  achievable: boolean;
  achievedPressureBar: number;
  shortfallBar: number;
  stages: {
    sourceIndex: number;
    sourceSizeL: number;
    transferredBar: number;
    transferredVolumeL: number;
    sourceAfterBar: number;
  }[];
}

export interface BlendStep {
  number: number;
  action: string;
  amountBar: number;
  afterO2Percent: number;
  afterHePercent: number;
  afterPressureBar: number;
  instruction: string;
  decant?: DecantPlan;
}

export interface BlendingResult {
  steps: BlendStep[];
  finalO2Percent: number;
  finalHePercent: number;
  finalN2Percent: number;
  finalPressureBar: number;
  isValid: boolean;
  warnings?: string[] | ToolWarning[];
  supplyReport?: {
    achievable: boolean;
    warnings: string[] | ToolWarning[];
    remaining: { gas: "Oxygen" | "Helium" | "TopUp"; sizeL: number; remainingPressureBar: number; deliveredVolumeL: number }[];
  };
  addedVolumes?: { oxygenL: number; heliumL: number; topUpL: number };
  bleedToBar?: number;
}

export interface PlannedStep {
  time: number;
  depth: number;
  /** "stop" marks a decompression stop. */
  type: string;
  /** Two decimals, or absent. */
  ppO2?: string;
  [key: string]: unknown;
}

export interface ActualSample {
  timeMin: number;
  depthM: number;
  ppo2Bar?: number;
  tempC?: number;
  o2Percent?: number;
  hePercent?: number;
}

export interface AnalyzeAdherenceArgs {
  planned: PlannedStep[];
  actual: ActualSample[];
}

export interface AdherenceReport {
  adherenceScore: number;
  descentDelayMin: number | null;
  maxDepthDeltaM: number | null;
  meanDepthDeviationM: number | null;
  withinPlanFraction: number | null;
  runtimeDeltaMin: number | null;
  peakAscentRateMpm: number | null;
  stops: { depthM: number; plannedMin: number; actualMin: number }[];
  differences: { id: string; severity: "warn" | "note" | "info"; title: string; detail: string }[];
  ascentRateOrdinal: number;
  stopPlannedMin: number | null;
  stopHeldMin: number | null;
  stopShortfallOrdinal: number;
  stopShapeOrdinal: number;
  plannedDeepStopPercent: number | null;
  actualDeepStopPercent: number | null;
  sawtoothOscillations: number;
  sawtoothProfile: string | null;
  sawtoothReversalM: number | null;
  meanSetpointDeviationBar: number | null;
  setpointStabilityOrdinal: number;
  peakPpo2Bar: number | null;
  plannedPeakPpo2Bar: number | null;
  ppo2LimitBar: number | null;
  ppo2Exceeded: boolean;
}

export interface MixLimitsInput {
  gas: GasFractions;
  maxPpo2: number;
  maxEndM: number;
  maxDensityGl: number;
  waterType: "salt" | "fresh";
  altitudeM: number;
}

export interface MixLimitsResult {
  modM: number | null;
  modAboveSurface: boolean;
  endLimitM: number | null;
  densityLimitM: number | null;
  minDepthM: number;
  maxDepthM: number;
  limitedBy: "ppo2" | "narcosis" | "density";
}

export interface DiluentCheckInput {
  gas: GasFractions;
  depthM: number;
  setpointBar: number;
  waterType: ToolWaterType;
  altitudeM: number;
}

export interface DiluentCheckResult {
  flushPpo2Bar: number;
  surfacePpo2Bar: number;
  hypoxicAtSurface: boolean;
  minBreathableDepthM: number;
  flushLimitDepthM: number | null;
  flushLimitBar: number;
  loopAdvisoryBar: number;
  endM: number;
  densityGl: number;
  flushStatus: LimitStatus;
  warnings: ToolWarning[];
}

export interface NoDecoLimitInput {
  depthM: number;
  gas: GasFractions;
  algorithm: "buhlmann" | "thalmann";
  /** Percent. */
  gfLow: number;
  gfHigh: number;
  thalmannVariant: ThalmannVariant | string;
  waterType: ToolWaterType;
  altitudeM: number;
  previous: null;
}

export interface NoDecoLimitResult {
  /** Whole minutes; null when beyond the cap. */
  ndlMin: number | null;
  capMin: number;
  freshNdlMin: number | null;
  limitingCompartment: number | null;
  ppo2Bar: number;
  warnings: ToolWarning[];
}

export interface RepetitiveDiveInput {
  previous: { depthM: number; bottomMin: number; gas: GasFractions };
  surfaceIntervalMin: number;
  next: { depthM: number; gas: GasFractions };
  algorithm: "buhlmann" | "thalmann";
  gfLow: number;
  gfHigh: number;
  thalmannVariant: ThalmannVariant | string;
  waterType: ToolWaterType;
  altitudeM: number;
}

export interface RepetitiveDiveResult {
  cnsAfterDivePercent: number;
  cnsNowPercent: number;
  otu: number;
  nextNdlMin: number | null;
  freshNdlMin: number | null;
  capMin: number;
  leadingLoadingPercent: number;
}

export interface RmvFromDiveInput {
  cylinderSizeL: number;
  cylinderCount: number;
  startPressureBar: number;
  endPressureBar: number;
  durationMin: number;
  avgDepthM: number;
  waterType: ToolWaterType;
  altitudeM: number;
}

export interface RmvFromDiveResult {
  gasUsedL: number;
  rmvLPerMin: number;
  sacBarPerMin: number;
  avgAmbientBar: number;
}

export interface MinimumGasInput {
  depthM: number;
  targetDepthM: number;
  rmvLPerMin: number;
  stressFactor: number;
  divers: number;
  problemSolvingMin: number;
  ascentRateMPerMin: number;
  stopMin: number;
  cylinderSizeL: number;
  cylinderCount: number;
  waterType: ToolWaterType;
  altitudeM: number;
}

export interface MinimumGasResult {
  volumeL: number;
  pressureBar: number;
  ascentTimeMin: number;
  avgAscentAmbientBar: number;
}

export interface OxygenExposureInput {
  ppo2Bar: number;
  durationMin: number;
}

export interface OxygenExposureResult {
  cnsPercent: number;
  otu: number;
  singleExposureLimitMin: number | null;
  otuLimitMin: number | null;
  cnsStatus: LimitStatus;
  otuStatus: LimitStatus;
  cnsAdvisoryPercent: number;
  cnsLimitPercent: number;
  otuAdvisory: number;
  otuLimit: number;
}

export interface IcdSwitchInput {
  fromGas: GasFractions;
  toGas: GasFractions;
  depthM: number;
  ceilingM: number | null;
}

export type IcdViolation =
  | { kind: "n2FractionIncreaseTooLarge" | "heFractionDecreaseTooLarge"; actualPct: number; limitPct: number }
  | { kind: "ppN2IncreaseTooLarge" | "ppHeDecreaseTooLarge"; actualBar: number; limitBar: number }
  | { kind: "switchAtCeiling"; ceilingM: number }
  | { kind: "eadMismatch"; fromEadM: number; toEadM: number; diffM: number };

export interface IcdSwitchResult {
  safe: boolean;
  violations: IcdViolation[];
}

/** Arguments and answers of the engine commands the planner and the tools call. */
export interface EngineCalls {
  plan_dive: { args: { input: PlanInput }; result: PlanResult };
  plan_ccr_bailout: { args: { input: PlanInput }; result: CcrBailoutResult };
  plan_scenario_tissues: { args: { input: PlanInput; scenarioId: string }; result: ScenarioTissuesResult };
  check_gas_set: { args: CheckGasSetArgs; result: CheckGasSetResult };
  analyze_gas: { args: { input: AnalysisInput }; result: AnalysisResult };
  compute_optimal_mix: { args: { input: OptimalMixInput }; result: OptimalMixResult };
  calculate_gas_blend: { args: { input: BlendingInput }; result: BlendingResult };
  analyze_adherence: { args: AnalyzeAdherenceArgs; result: AdherenceReport };
  tools_mix_limits: { args: { input: MixLimitsInput }; result: MixLimitsResult };
  tools_diluent_check: { args: { input: DiluentCheckInput }; result: DiluentCheckResult };
  tools_no_deco_limit: { args: { input: NoDecoLimitInput }; result: NoDecoLimitResult };
  tools_repetitive_dive: { args: { input: RepetitiveDiveInput }; result: RepetitiveDiveResult };
  tools_rmv_from_dive: { args: { input: RmvFromDiveInput }; result: RmvFromDiveResult };
  tools_minimum_gas: { args: { input: MinimumGasInput }; result: MinimumGasResult };
  tools_oxygen_exposure: { args: { input: OxygenExposureInput }; result: OxygenExposureResult };
  icd_check_switch: { args: { input: IcdSwitchInput; config: null }; result: IcdSwitchResult };
}
