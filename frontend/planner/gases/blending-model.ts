// The blending calculator's request and how its answer reads.
import type { BlendingInput, BlendingResult, BlendSource } from "../engine-types";

export interface SourceCylinder {
  sizeL: number;
  pressureBar: number;
}

export interface BlendConditions {
  current: { o2: number; he: number; pressureBar: number };
  target: { o2: number; he: number };
  targetPressureBar: number;
  decanting: boolean;
  targetSizeL: number;
  oxygen: SourceCylinder[];
  helium: SourceCylinder[];
  topUp: SourceCylinder[];
}

export const MAX_SOURCES = 2;
export const READY_TO_BLEND = "Ready to calculate blending requirements";
export const PRESSURE_NOT_BELOW_TARGET = "Current pressure must be less than target pressure";

const usable = (sources: readonly SourceCylinder[]): BlendSource[] =>
  sources.filter((source) => source.sizeL > 0 && source.pressureBar > 0).map((source) => ({ sizeL: source.sizeL, pressureBar: source.pressureBar }));

export function blendingInput(conditions: BlendConditions): BlendingInput {
  const input: BlendingInput = {
    current: { o2Percent: conditions.current.o2, hePercent: conditions.current.he, pressureBar: conditions.current.pressureBar },
    target: { o2Percent: conditions.target.o2, hePercent: conditions.target.he },
    targetPressureBar: conditions.targetPressureBar,
  };
  if (conditions.decanting) {
    input.supply = {
      targetSizeL: conditions.targetSizeL,
      oxygenSources: usable(conditions.oxygen),
      heliumSources: usable(conditions.helium),
      topUpSources: usable(conditions.topUp),
    };
  }
  return input;
}

/** A warning's text, whether the engine sent a text or a warning record. */
export function warningText(warning: unknown): string {
  if (typeof warning === "string") return warning;
  if (warning && typeof warning === "object" && typeof (warning as { message?: unknown }).message === "string") return (warning as { message: string }).message;
  return String(warning);
}

/** Null when the fill can be calculated, else the reason shown in its place. */
export function blendingBlocker(conditions: BlendConditions, answer: BlendingResult | null, error: string | null): string | null {
  if (conditions.current.pressureBar < conditions.targetPressureBar && answer?.isValid === true && error === null) return null;
  if (error) return error;
  const first = answer?.warnings?.[0];
  if (first !== undefined) return warningText(first);
  return PRESSURE_NOT_BELOW_TARGET;
}

/** "32% O₂, 0% He, 68% N₂ @ 200 bar", figures rounded. */
export function finalMixText(answer: Pick<BlendingResult, "finalO2Percent" | "finalHePercent" | "finalN2Percent" | "finalPressureBar">): string {
  return `${Math.round(answer.finalO2Percent)}% O₂, ${Math.round(answer.finalHePercent)}% He, ${Math.round(answer.finalN2Percent)}% N₂ @ ${Math.round(answer.finalPressureBar)} bar`;
}

export const SOURCE_GAS_NAMES: Record<string, string> = { Oxygen: "Oxygen", Helium: "Helium", TopUp: "Air Top-up" };
