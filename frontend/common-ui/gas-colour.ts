// Gas colours in the current theme: the presets follow the theme's gas tokens; a diver's own colour
// is darkened in the light theme until it stays readable on a pale background.
import { chartTokens, type ChartTokenName } from "./chart-tokens";

const PRESETS: Readonly<Record<string, ChartTokenName>> = {
  "#4a9eca": "gas-blue",
  "#64c88c": "gas-green",
  "#d4b832": "gas-yellow",
  "#e8954a": "gas-orange",
  "#e07878": "gas-red",
};

const DARK_GAS_BLUE = "#4a9eca";
const MAX_LIGHT_LUMINANCE = 0.16;

function toLinear(channel: number): number {
  const c = channel / 255;
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

function fromLinear(linear: number): number {
  const c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * linear ** (1 / 2.4) - 0.055;
  return Math.min(255, Math.max(0, Math.round(c * 255)));
}

/** The red, green and blue of a #rgb or #rrggbb text, or null. */
export function parseHexColour(text: string): [number, number, number] | null {
  const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i.exec(text);
  if (short) return [short[1], short[2], short[3]].map((d) => parseInt(d + d, 16)) as [number, number, number];
  const long = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(text);
  if (long) return [long[1], long[2], long[3]].map((d) => parseInt(d, 16)) as [number, number, number];
  return null;
}

/** Relative luminance (0.2126 R + 0.7152 G + 0.0722 B of the linear channels) of 8-bit sRGB. */
export function relativeLuminance([r, g, b]: readonly [number, number, number]): number {
  return 0.2126 * toLinear(r) + 0.7152 * toLinear(g) + 0.0722 * toLinear(b);
}

function hex(channel: number): string {
  return channel.toString(16).padStart(2, "0");
}

/** The colour to draw a gas in under the current theme. */
export function adaptGasColour(colour: string): string {
  const tokens = chartTokens();
  const preset = PRESETS[colour.trim().toLowerCase()];
  if (preset) return tokens[preset] || colour;

  // No theme loaded reads as the dark one: nothing is changed without a reason.
  const gasBlue = tokens["gas-blue"].toLowerCase();
  if (gasBlue === DARK_GAS_BLUE || gasBlue === "") return colour;

  const rgb = parseHexColour(colour.trim());
  if (!rgb) return colour;
  const luminance = relativeLuminance(rgb);
  if (luminance <= MAX_LIGHT_LUMINANCE) return colour;
  const scale = MAX_LIGHT_LUMINANCE / luminance;
  const [r, g, b] = rgb.map((c) => fromLinear(toLinear(c) * scale));
  return `#${hex(r)}${hex(g)}${hex(b)}`;
}
