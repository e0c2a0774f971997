// The gradient-factor pair: a low above the high is held on screen and stored only once in order.

export interface GfPair {
  low: number;
  high: number;
}

export const gfLowMessage = (high: number) => `GF Low must be at most GF High (${high} %)`;
export const gfHighMessage = (low: number) => `GF High must be at least GF Low (${low} %)`;

export function gfPairInOrder(pair: GfPair): boolean {
  return pair.low <= pair.high;
}

/** Both cross messages while the shown pair is out of order, else none. */
export function gfPairMessages(pair: GfPair): { low: string | null; high: string | null } {
  if (gfPairInOrder(pair)) return { low: null, high: null };
  return { low: gfLowMessage(pair.high), high: gfHighMessage(pair.low) };
}

export const GF_PRESETS = [
  { name: "Conservative", low: 30, high: 70 },
  // The pair a new plan starts from, so that it is never shown as "Custom".
  { name: "Moderate", low: 40, high: 70 },
  { name: "Standard", low: 40, high: 85 },
  { name: "Aggressive", low: 50, high: 95 },
] as const;

/** The preset a pair matches, or null for a custom pair. */
export function matchingPreset(pair: GfPair): (typeof GF_PRESETS)[number] | null {
  return GF_PRESETS.find((preset) => preset.low === pair.low && preset.high === pair.high) ?? null;
}
