// Which colour each gas of a profile is drawn in: the planner's own colours where the engine labels
// a mix the same way, else a colour from the mix, kept apart from the profile's other gases.
import type { PlanGasMix } from "../planner/plan-model";

export const GAS_BLUE = "#4a9eca";
export const GAS_GREEN = "#64c88c";
export const GAS_YELLOW = "#d4b832";
export const GAS_ORANGE = "#e8954a";
export const GAS_RED = "#e07878";
/** Taken in this order when a gas's own colour is already used. */
export const COLLISION_PALETTE = [GAS_BLUE, GAS_ORANGE, GAS_GREEN, GAS_YELLOW, GAS_RED] as const;

export interface GasFractions {
  o2: number;
  he: number;
}

/** The mix of an engine gas label: "air", "{o2}/{he}", "{o2}" or "{o2}%"; anything else reads as air. */
export function parseGasLabel(label: string): GasFractions {
  const text = typeof label === "string" ? label.trim() : "";
  if (text.toLowerCase() === "air") return { o2: 21, he: 0 };
  const trimix = /^(\d+)\/(\d+)$/.exec(text);
  if (trimix) return { o2: Number(trimix[1]), he: Number(trimix[2]) };
  const single = /^(\d+)%?$/.exec(text);
  if (single) return { o2: Number(single[1]), he: 0 };
  return { o2: 21, he: 0 };
}

/** A gas's own colour: an override, blue for the profile's first gas, else by its mix. */
export function gasColour(label: string, isFirstGas: boolean, overrides: Readonly<Record<string, string>> = {}): string {
  const override = overrides[label];
  if (override) return override;
  if (isFirstGas) return GAS_BLUE;
  const { o2, he } = parseGasLabel(label);
  if (o2 > 75) return GAS_GREEN;
  if (o2 > 45) return GAS_YELLOW;
  if (o2 < 15) return GAS_RED;
  if (he > 10) return GAS_ORANGE;
  return GAS_BLUE;
}

/** Colours for the distinct gases of a profile, in order of first appearance, none sharing one. */
export function assignGasColours(gases: readonly string[], overrides: Readonly<Record<string, string>> = {}): Map<string, string> {
  const colours = new Map<string, string>();
  const taken = new Set<string>();
  for (const gas of gases) {
    if (colours.has(gas)) continue;
    let colour = gasColour(gas, colours.size === 0, overrides);
    if (taken.has(colour.toLowerCase())) colour = COLLISION_PALETTE.find((entry) => !taken.has(entry.toLowerCase())) ?? colour;
    colours.set(gas, colour);
    taken.add(colour.toLowerCase());
  }
  return colours;
}

/** The engine's label for a plan's gas mix: "18/45", "air", "100%", "50%". */
export function gasMixLabel(mix: Pick<PlanGasMix, "o2" | "he">): string {
  const o2 = Math.round(mix.o2);
  const he = Math.round(mix.he);
  if (mix.he > 0) return `${o2}/${he}`;
  if (o2 === 21) return "air";
  if (o2 === 100) return "100%";
  return `${o2}%`;
}

/** The plan's gas-mix labels mapped to each mix's chosen colour; the first mix of a label wins. */
export function planGasColours(mixes: readonly Pick<PlanGasMix, "o2" | "he" | "color">[]): Record<string, string> {
  const colours: Record<string, string> = {};
  for (const mix of mixes) {
    const label = gasMixLabel(mix);
    if (typeof mix.color === "string" && mix.color !== "" && !(label in colours)) colours[label] = mix.color;
  }
  return colours;
}
