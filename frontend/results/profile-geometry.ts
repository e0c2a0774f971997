// The dive profile's geometry, apart from any drawing: margins, the depth scale and its grid rows,
// time ticks, zoom widths, the demo profile, the reading under a time, and the label placer.
import type { ChartStep } from "./chart-step";

export const GAS_STRIP_PX = 44;
export const PLOT_MARGIN = { top: 48, topWithoutZoom: 22, right: 44, bottom: 26, left: 48 } as const;

/** The depth scale's domain (m), top to bottom: 5 % above the surface to 112 % of the deepest depth. */
export function depthDomain(maxDepthM: number): [number, number] {
  const deepest = Number.isFinite(maxDepthM) && maxDepthM > 0 ? maxDepthM : 0;
  return [-0.05 * deepest, 1.12 * deepest];
}

/** The grid rows' depths: floor(domain maximum / 10) of them, every 10 m. */
export function depthGridRows(maxDepthM: number): { depthM: number; label: string }[] {
  const count = Math.floor(depthDomain(maxDepthM)[1] / 10);
  return Array.from({ length: count }, (_, index) => {
    const depthM = (index + 1) * 10;
    return { depthM, label: `${depthM}m` };
  });
}

const TICK_STEPS_MIN = [1 / 6, 1 / 4, 1 / 2, 1, 2, 5, 10, 15, 20, 30, 60];
export const MIN_TICK_PX = 56;

/** "m:ss" of a time in minutes. */
export function minutesSeconds(minutes: number): string {
  const totalSeconds = Math.round(Math.max(0, minutes) * 60);
  const m = Math.floor(totalSeconds / 60);
  const s = totalSeconds % 60;
  return `${m}:${String(s).padStart(2, "0")}`;
}

export interface TimeTick {
  /** Minutes. */
  value: number;
  label: string;
}

/** The time axis' ticks for a plot width (px) and a dive length (min). */
export function timeTicks(plotWidthPx: number, diveMinutes: number): { stepMin: number; ticks: TimeTick[] } {
  if (!(diveMinutes > 0) || !(plotWidthPx > 0)) return { stepMin: 60, ticks: [{ value: 0, label: "" }] };
  const pxPerMinute = plotWidthPx / diveMinutes;
  const stepMin = TICK_STEPS_MIN.find((step) => step * pxPerMinute >= MIN_TICK_PX) ?? 60;
  const ticks: TimeTick[] = [];
  for (let index = 0; index * stepMin <= diveMinutes + 1e-9; index++) {
    const value = Math.round(index * stepMin * 600) / 600;
    const label = index === 0 ? "" : stepMin >= 1 ? String(Math.round(value)) : minutesSeconds(value);
    ticks.push({ value, label });
  }
  return { stepMin, ticks };
}

export type ZoomMode = "auto" | "1min" | "5min" | "10min" | "full" | "fit";
export const ZOOM_BUTTONS: readonly { mode: ZoomMode; label: string }[] = [
  { mode: "auto", label: "Auto" },
  { mode: "1min", label: "1 min" },
  { mode: "5min", label: "5 min" },
  { mode: "10min", label: "10 min" },
  { mode: "full", label: "Full" },
];

/** Whether a zoom button shows as pressed: "Full" is pressed in "fit" too. */
export function isZoomPressed(button: ZoomMode, current: ZoomMode): boolean {
  return button === current || (button === "full" && current === "fit");
}

/** The plot's width (px) in a zoom mode, for a visible width and a dive length in minutes. */
export function zoomPlotWidth(mode: ZoomMode, visibleWidthPx: number, diveMinutes: number): number {
  const W = visibleWidthPx;
  const T = diveMinutes > 0 ? diveMinutes : 1;
  switch (mode) {
    case "1min":
      return (W * T) / 1;
    case "5min":
      return (W * T) / 5;
    case "10min":
      return (W * T) / 10;
    case "auto":
      return Math.max(W, T * Math.min(50, Math.max(20, W / T)));
    default:
      return W;
  }
}

// The demo dive's stops: depth (m), start (min), duration (min), ceiling at its end (m), new gas.
const DEMO_STOPS: readonly [number, number, number, number, string?][] = [
  [30, 28, 2, 27],
  [27, 31, 2, 24],
  [24, 34, 2, 21],
  [21, 37, 3, 18, "50%"],
  [18, 41, 3, 15],
  [15, 45, 3, 12],
  [12, 49, 4, 9],
  [9, 54, 5, 6, "80%"],
  [6, 60, 12, 0],
];

/** The 60 m dive on 16/40 drawn when a chart is given no steps. */
export function demoProfile(): ChartStep[] {
  const steps: ChartStep[] = [];
  const add = (time: number, depth: number, type: ChartStep["type"], ceiling: number, gas: string) =>
    steps.push({ time, depth, ceiling, gas, mode: "OC", type });
  let gas = "16/40";
  [0, 20, 40, 60].forEach((depth, minute) => add(minute, depth, "descent", 0, gas));
  for (let minute = 4; minute <= 25; minute++) {
    const ceiling = minute < 5 ? 0 : Math.round(1 + 29 * ((minute - 5) / 20) ** 1.8);
    add(minute, 60, "level", ceiling, gas);
  }
  [50, 40, 30].forEach((depth, index) => add(26 + index, depth, "ascent", 30, gas));
  DEMO_STOPS.forEach(([depth, start, duration, endCeiling, switchTo], index) => {
    if (switchTo) gas = switchTo;
    for (let minute = 1; minute <= duration; minute++) {
      add(start + minute, depth, "stop", Math.round(depth + ((endCeiling - depth) * minute) / duration), gas);
    }
    const next = DEMO_STOPS[index + 1];
    if (next) add(start + duration + 1, next[0], "ascent", endCeiling, gas);
  });
  [4, 2, 0].forEach((depth, index) => add(73 + index, depth, "ascent", 0, gas));
  return steps;
}

export interface Reading {
  /** Minutes. */
  time: number;
  depth: number;
  ceiling: number;
  gas: string;
  mode?: "CC" | "OC";
  ppO2?: string;
}

/**
 * The values under a time: depth and ceiling interpolated between the steps around it; gas, mode
 * and setpoint of the first step after the first whose time is at or after it. Null outside.
 */
export function readingAt(steps: readonly ChartStep[], time: number): Reading | null {
  if (steps.length === 0 || !Number.isFinite(time)) return null;
  const first = steps[0].time;
  const last = steps[steps.length - 1].time;
  if (time < first - 1e-9 || time > last + 1e-9) return null;
  let after = steps.findIndex((step, index) => index > 0 && step.time >= time - 1e-9);
  if (after < 0) after = steps.length - 1;
  const next = steps[after];
  const previous = steps[Math.max(0, after - 1)];
  const span = next.time - previous.time;
  const share = span > 0 ? Math.min(1, Math.max(0, (time - previous.time) / span)) : 1;
  const lerp = (a: number, b: number) => a + (b - a) * share;
  const reading: Reading = {
    time,
    depth: lerp(previous.depth, next.depth),
    ceiling: lerp(previous.ceiling ?? 0, next.ceiling ?? 0),
    gas: next.gas,
  };
  if (next.mode) reading.mode = next.mode;
  if (next.ppO2 !== undefined) reading.ppO2 = next.ppO2;
  return reading;
}

export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const LABEL_SPACING_PX = 2;

/** Estimated box width of a text: 6.6 px a character (6.2 for level and stop labels) and a margin. */
export function textBoxWidth(text: string, perCharacterPx = 6.6, marginPx = 8): number {
  return text.length * perCharacterPx + marginPx;
}

/** Places boxes in order; one that would come within 2 px of a placed box is not drawn. */
export class LabelPlacer {
  private readonly placed: Box[] = [];

  fits(box: Box): boolean {
    return this.placed.every(
      (other) =>
        box.x + box.width + LABEL_SPACING_PX <= other.x ||
        other.x + other.width + LABEL_SPACING_PX <= box.x ||
        box.y + box.height + LABEL_SPACING_PX <= other.y ||
        other.y + other.height + LABEL_SPACING_PX <= box.y,
    );
  }

  /** True, and the box is kept, when it fits. */
  place(box: Box): boolean {
    if (!this.fits(box)) return false;
    this.placed.push(box);
    return true;
  }

  /** The first of `candidates` that fits, kept; null when none does. */
  placeFirst(candidates: readonly Box[]): Box | null {
    for (const box of candidates) if (this.place(box)) return box;
    return null;
  }
}
