// The weight of a finding in the interface's words, read from the engine's. Every view that lists
// engine findings (gas cards, the review, the report) reads them through this one mapping, so a
// danger the engine calls an error is never shown lighter anywhere.
export type Severity = "error" | "warning" | "info";

/** The engine's "Error", "Warning" or "Info" at the same weight; an unknown word counts as a warning. */
export function severityOf(engineSeverity: unknown): Severity {
  if (engineSeverity === "Error") return "error";
  if (engineSeverity === "Info") return "info";
  return "warning";
}

const RANK: Record<Severity, number> = { error: 0, warning: 1, info: 2 };

/** Negative when `a` weighs more than `b`: errors sort first, then warnings, then notes. */
export function compareSeverity(a: Severity, b: Severity): number {
  return RANK[a] - RANK[b];
}
