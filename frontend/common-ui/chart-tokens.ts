// The token values that charts take as plain values (a chart library cannot read CSS variables).
import { THEME_CHANGE_EVENT } from "./theme";

export const CHART_TOKEN_NAMES = [
  "depth-0", "depth-1", "depth-2", "depth-3",
  "ink-hi", "ink", "ink-mid", "ink-low",
  "line-subtle", "line", "line-strong",
  "accent", "accent-deep", "accent-bright", "accent-08", "accent-16", "accent-28",
  "gas-blue", "gas-green", "gas-yellow", "gas-orange", "gas-red",
  "model-buhlmann", "model-thalmann", "model-control",
  "hybrid-fast", "hybrid-balanced", "hybrid-robust", "hybrid-conservative",
  "ok", "warn", "danger", "danger-graphic",
  "chart-ink", "chart-overlay-ink", "chart-surface", "chart-amber", "chart-marker-core",
  "chart-tooltip-ink", "chart-tooltip-shadow", "chart-stop", "chart-deco-fill", "chart-deco-line",
  "chart-setpoint", "chart-mvalue", "chart-divergence-fill",
  "tissue-0", "tissue-1", "tissue-2", "tissue-3", "tissue-ramp-end",
  "tissue-seq-0", "tissue-seq-1", "tissue-seq-2", "tissue-over", "tissue-over-hatch",
] as const;

export type ChartTokenName = (typeof CHART_TOKEN_NAMES)[number];
export type ChartTokens = Readonly<Record<ChartTokenName, string>>;

let cached: ChartTokens | null = null;
let listening = false;

/** The chart tokens of the current theme, read from the root's computed style and trimmed; kept
 *  until the next theme change. */
export function chartTokens(): ChartTokens {
  if (!listening) {
    window.addEventListener(THEME_CHANGE_EVENT, () => {
      cached = null;
    });
    listening = true;
  }
  if (cached) return cached;
  const style = getComputedStyle(document.documentElement);
  const values = {} as Record<ChartTokenName, string>;
  for (const name of CHART_TOKEN_NAMES) values[name] = style.getPropertyValue(`--${name}`).trim();
  cached = Object.freeze(values);
  return cached;
}
