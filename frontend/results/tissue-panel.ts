// What the review's tissues view shows: the main plan's graph, a scenario's, or a message, and the
// model name in its header.
import type { PlanUnresolvable } from "../planner/engine-types";
import type { PlannerConfig } from "../planner/plan-model";
import type { LimitKind, TissueColumn } from "./tissue-columns";

export interface TissuePanelInput {
  /** The focused scenario's label; null for the main plan. */
  focusedLabel: string | null;
  unresolvable: PlanUnresolvable | null;
  mainColumns: TissueColumn[];
  /** Undefined when no scenario tissues are held for the focused scenario. */
  scenarioColumns: TissueColumn[] | undefined;
  scenarioLoading: boolean;
  scenarioError: string | null;
  online: boolean;
  /** Scenario tissues are computed on this device (desktop build), so a connection plays no part. */
  computedLocally: boolean;
  algorithmName: string;
  planComputed: boolean;
}

export interface TissuePanelState {
  columns: TissueColumn[] | null;
  message: string | null;
  loading: boolean;
}

const draw = (columns: TissueColumn[]): TissuePanelState => ({ columns, message: null, loading: false });
const say = (message: string, loading = false): TissuePanelState => ({ columns: null, message, loading });

/** The tissues view's content; the first rule that applies wins. */
export function tissuePanelState(input: TissuePanelInput): TissuePanelState {
  const label = input.focusedLabel;
  if (input.unresolvable) return say(input.unresolvable.detail);
  if (label !== null) {
    if (input.scenarioColumns && input.scenarioColumns.length > 0) return draw(input.scenarioColumns);
    if (input.scenarioLoading) return say(`Computing tissue loading for ${label}...`, true);
    if (input.scenarioError !== null) {
      // The offline text is only true where the scenario runs on the service: in a browser.
      if (input.online || input.computedLocally) return say(`Could not compute tissue loading for ${label}: ${input.scenarioError}`);
      return say(
        `Tissue loading for ${label} is computed on Benthorix's servers, so it needs a connection. Its profile, schedule and gas figures above are already computed and stay available.`,
      );
    }
    if (input.scenarioColumns) {
      return say(`${input.algorithmName} reports no per-compartment loading, so ${label} has no saturation graph. Its schedule, gas and profile above are unaffected.`);
    }
    return say(`Select ${label} again to compute its tissue loading.`);
  }
  if (input.mainColumns.length > 0) return draw(input.mainColumns);
  if (input.planComputed) {
    return say(
      `${input.algorithmName} reports no per-compartment loading, so this plan has no saturation graph. Plan it on Bühlmann or Thalmann to see how each compartment loads and offgasses.`,
    );
  }
  return say("Run the plan to see how each tissue compartment loads and offgasses.");
}

/** The model's name as the views write it. */
export function modelDisplayName(config: Pick<Partial<PlannerConfig>, "algorithm" | "thalmannVariant">): string {
  switch (config.algorithm) {
    case "buhlmann":
      return "Bühlmann ZHL-16C";
    case "thalmann":
      return `Thalmann ${config.thalmannVariant && config.thalmannVariant !== "VVal79" ? config.thalmannVariant : "VVal-79"}`;
    case "hybrid":
      return "Hybrid OC";
    case "hybrid-frontier":
      return "Benthorix Frontier";
    case "thalmann-gf-solver":
      return "Thalmann GF Calibration";
    default:
      return "This algorithm";
  }
}

/** The limit a plan's tissues are drawn against: the MPTT for Thalmann, else the GF window. */
export function tissueLimitKind(config: Pick<Partial<PlannerConfig>, "algorithm">): LimitKind {
  return config.algorithm === "thalmann" ? "mptt" : "gf";
}

/** The tissues view's header: "{model} · MPTT LIMIT" or "{model} · GF {low}/{high}". */
export function tissueHeader(config: Pick<Partial<PlannerConfig>, "algorithm" | "thalmannVariant" | "gfLow" | "gfHigh">): string {
  const name = modelDisplayName(config);
  if (tissueLimitKind(config) === "mptt") return `${name} · MPTT LIMIT`;
  return `${name} · GF ${config.gfLow}/${config.gfHigh}`;
}
