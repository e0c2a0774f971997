// What the dive profile chart draws for a step list, in pixels of a plot of a given size: gas runs,
// the ceiling and decompression band, switches, warning markers, the placed labels, the gas strip,
// the legend and the spoken text. Drawing-free, so the chart and its tests share one geometry.
import { formatFixed } from "../common-ui/format";
import type { ChartStep } from "./chart-step";
import { assignGasColours } from "./gas-colours";
import {
  depthDomain,
  depthGridRows,
  GAS_STRIP_PX,
  LabelPlacer,
  minutesSeconds,
  PLOT_MARGIN,
  readingAt,
  textBoxWidth,
  timeTicks,
  type Box,
  type TimeTick,
} from "./profile-geometry";
import { mergeSchedulePhases } from "./schedule";

export interface WarningMarker {
  timeMin: number;
  label: string;
  severity: "error" | "warning";
}

export interface ProfileOptions {
  showLabels?: boolean;
  showMaxDepth?: boolean;
  hideZoomControls?: boolean;
  gasColors?: Readonly<Record<string, string>>;
  warningMarkers?: readonly WarningMarker[];
  /** Closed-circuit runs are kept apart (and stroked by the caller's variable). */
  ccStrokeVar?: string;
  bailoutAtMin?: number;
  /** A stretch that is assumed, not planned: drawn as a hatched band with its label. */
  assumedSpan?: { fromMin: number; toMin: number; label: string };
}

export interface ProfileSize {
  /** The plot's full width (px) in the current zoom, margins included. */
  width: number;
  height: number;
}

export interface GasRun {
  gas: string;
  mode?: "CC" | "OC";
  colour: string;
  /** [minutes, metres]; a run starts at the previous run's last point. */
  points: [number, number][];
}

export interface PlacedText {
  kind: "level" | "stop" | "switch" | "setpoint" | "maxDepth" | "assumed";
  text: string;
  box: Box;
  colour?: string;
}

export interface GasBand {
  gas: string;
  mode?: "CC" | "OC";
  colour: string;
  fromMin: number;
  toMin: number;
  fullLabel: string;
  shortLabel: string;
}

export interface ProfileModel {
  steps: ChartStep[];
  durationMin: number;
  maxDepthM: number;
  domain: [number, number];
  plot: { left: number; top: number; width: number; height: number };
  x: (minutes: number) => number;
  y: (metres: number) => number;
  ticks: TimeTick[];
  gridRows: { depthM: number; label: string }[];
  runs: GasRun[];
  /** The ceiling line's points (from the first point with a ceiling above 0). */
  ceiling: [number, number][];
  /** The profile's points that bound the decompression band. */
  decoBand: [number, number][];
  switches: { time: number; depth: number; text: string; kind: "gas" | "setpoint" }[];
  markers: (WarningMarker & { depth: number })[];
  texts: PlacedText[];
  maxDepthPoint: [number, number] | null;
  bands: GasBand[];
  legend: { label: string; colour: string; kind: "gas" | "ceiling" | "obligation" }[];
  spoken: string;
  bailPoint: [number, number] | null;
  /** The assumed stretch within the profile and up to the head, in minutes. */
  assumed: { fromMin: number; toMin: number; label: string } | null;
  /** Closed-circuit runs are stroked with the caller's variable. */
  ccStroked: boolean;
}

const isShown = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const modeText = (mode?: string) => (mode ? ` ${mode}` : "");

/** The spoken summary of a profile. */
export function spokenProfile(steps: readonly ChartStep[]): string {
  if (steps.length === 0) return "Dive profile, no data.";
  const maxDepth = Math.max(...steps.map((step) => step.depth));
  const runtime = steps[steps.length - 1].time;
  const gases = [...new Set(steps.map((step) => step.gas))].join(", ");
  const ceiling = steps.some((step) => (step.ceiling ?? 0) > 0) ? " Includes a decompression ceiling." : "";
  return `Dive profile. Max depth ${formatFixed(maxDepth, 1)} m, runtime ${formatFixed(runtime, 0)} min. Gases: ${gases}.${ceiling} Use the left and right arrow keys to read values.`;
}

/** The spoken reading at a time, or null outside the profile. */
export function spokenReading(steps: readonly ChartStep[], time: number): string | null {
  const reading = readingAt(steps, time);
  if (!reading) return null;
  let text = `Runtime ${minutesSeconds(time)}, depth ${formatFixed(reading.depth, 1)} m`;
  if (reading.ceiling > 0) text += `, ceiling ${formatFixed(reading.ceiling, 1)} m`;
  text += `, ${reading.gas}${modeText(reading.mode)}`;
  if (reading.mode === "CC" && reading.ppO2 !== undefined) text += `, setpoint ${reading.ppO2}`;
  return text;
}

/** The steps up to a head time, the last one cut at an interpolated point. */
export function stepsUntil(steps: readonly ChartStep[], head: number): ChartStep[] {
  if (steps.length === 0) return [];
  if (head >= steps[steps.length - 1].time) return [...steps];
  const shown = steps.filter((step) => step.time <= head);
  const reading = readingAt(steps, head);
  if (reading && (shown.length === 0 || shown[shown.length - 1].time < head)) {
    const next = steps.find((step) => step.time > head) ?? steps[steps.length - 1];
    shown.push({ ...next, time: head, depth: reading.depth, ceiling: reading.ceiling });
  }
  return shown;
}

/** The profile's drawing for a plot size; `head` hides everything after that time. */
export function profileModel(allSteps: readonly ChartStep[], options: ProfileOptions, size: ProfileSize, head = Infinity): ProfileModel {
  const steps = stepsUntil(allSteps, head);
  const durationMin = allSteps.length > 0 ? allSteps[allSteps.length - 1].time : 0;
  const maxDepthM = allSteps.reduce((deepest, step) => Math.max(deepest, isShown(step.depth) ? step.depth : 0), 0);
  const domain = depthDomain(maxDepthM);
  const top = options.hideZoomControls ? PLOT_MARGIN.topWithoutZoom : PLOT_MARGIN.top;
  const plot = {
    left: PLOT_MARGIN.left,
    top,
    width: Math.max(1, size.width - PLOT_MARGIN.left - PLOT_MARGIN.right),
    height: Math.max(1, size.height - top - PLOT_MARGIN.bottom - GAS_STRIP_PX),
  };
  const span = domain[1] - domain[0] || 1;
  const x = (minutes: number) => plot.left + (durationMin > 0 ? (minutes / durationMin) * plot.width : 0);
  const y = (metres: number) => plot.top + ((metres - domain[0]) / span) * plot.height;
  const colours = assignGasColours(
    allSteps.map((step) => step.gas),
    options.gasColors ?? {},
  );
  const colourOf = (gas: string) => colours.get(gas) ?? "#4a9eca";
  const splitByMode = options.ccStrokeVar !== undefined;

  const runs: GasRun[] = [];
  steps.forEach((step, index) => {
    const last = runs[runs.length - 1];
    const same = last && last.gas === step.gas && (!splitByMode || last.mode === step.mode);
    if (same) last.points.push([step.time, step.depth]);
    else {
      const previous = steps[index - 1];
      const points: [number, number][] = previous ? [[previous.time, previous.depth]] : [];
      points.push([step.time, step.depth]);
      runs.push({ gas: step.gas, mode: step.mode, colour: colourOf(step.gas), points });
    }
  });

  const firstCeiling = steps.findIndex((step) => (step.ceiling ?? 0) > 0);
  const withCeiling = firstCeiling < 0 ? [] : steps.slice(firstCeiling).filter((step) => (step.ceiling ?? 0) > 0);
  const ceiling = withCeiling.map((step): [number, number] => [step.time, step.ceiling]);
  const decoBand = withCeiling.map((step): [number, number] => [step.time, step.depth]);

  const placer = new LabelPlacer();
  const texts: PlacedText[] = [];

  // The assumed band sits under the deco band; its label is placed before every card.
  let assumed: ProfileModel["assumed"] = null;
  const given = options.assumedSpan;
  if (given && isShown(given.fromMin) && isShown(given.toMin) && allSteps.length > 0) {
    const fromMin = Math.max(allSteps[0].time, Math.min(given.fromMin, given.toMin));
    const toMin = Math.min(durationMin, Math.max(given.fromMin, given.toMin), head);
    if (toMin > fromMin) {
      assumed = { fromMin, toMin, label: given.label };
      const box = { x: x(fromMin) + 4, y: plot.top + 4, width: textBoxWidth(given.label), height: 14 };
      if (placer.place(box)) texts.push({ kind: "assumed", text: given.label, box });
    }
  }
  const switches: ProfileModel["switches"] = [];
  steps.forEach((step, index) => {
    if (index === 0) return;
    const previous = steps[index - 1];
    if (step.gas !== previous.gas || step.mode !== previous.mode) {
      const text = `→ ${step.gas}${modeText(step.mode)}`;
      switches.push({ time: step.time, depth: step.depth, text, kind: "gas" });
      const width = textBoxWidth(text);
      const box = { x: x(step.time) - width / 2, y: y(step.depth) - 30, width, height: 18 };
      if (placer.place(box)) texts.push({ kind: "switch", text, box, colour: colourOf(step.gas) });
    }
    if (step.type === "setpointSwitch") {
      const text = step.ppO2 !== undefined ? `→ ${step.ppO2} SP` : "SP";
      switches.push({ time: step.time, depth: step.depth, text, kind: "setpoint" });
      const width = textBoxWidth(text);
      const box = { x: x(step.time) - width / 2, y: y(step.depth) - 30, width, height: 18 };
      if (placer.place(box)) texts.push({ kind: "setpoint", text, box });
    }
  });

  const [first, last] = [allSteps[0]?.time ?? 0, durationMin];
  const markers = (options.warningMarkers ?? [])
    .filter((marker) => isShown(marker.timeMin) && marker.timeMin >= first && marker.timeMin <= last && marker.timeMin <= head)
    .map((marker) => ({ ...marker, depth: readingAt(allSteps, marker.timeMin)?.depth ?? 0 }));

  if (options.showLabels !== false) {
    const phases = mergeSchedulePhases(steps, true);
    phases.forEach((phase, index) => {
      if (index === 0) return;
      const minutes = Math.ceil(phase.endTime - phase.startTime - 1e-9);
      if (phase.type === "level" && phase.endTime - phase.startTime > 0 && minutes > 0) {
        const text = `${minutes} min @ ${formatFixed(phase.depth, 1)} m`;
        const width = textBoxWidth(text, 6.2);
        const centre = (x(phase.startTime) + x(phase.endTime)) / 2;
        const above = { x: centre - width / 2, y: y(phase.depth) - 18, width, height: 14 };
        const below = { x: centre - width / 2, y: y(phase.depth) + 6, width, height: 14 };
        const room = below.y + below.height <= plot.top + plot.height;
        const box = placer.place(above) ? above : room && placer.place(below) ? below : null;
        if (box) texts.push({ kind: "level", text, box });
      } else if (phase.type === "stop" && minutes > 0) {
        const text = `${minutes} min`;
        const box = { x: x(phase.startTime) + 6, y: y(phase.depth) + 4, width: textBoxWidth(text, 6.2), height: 14 };
        if (placer.place(box)) texts.push({ kind: "stop", text, box });
      }
    });
  }

  let maxDepthPoint: [number, number] | null = null;
  if (options.showMaxDepth && steps.length > 0) {
    const deepest = steps.reduce((best, step) => (step.depth > best.depth ? step : best), steps[0]);
    maxDepthPoint = [deepest.time, deepest.depth];
    const text = `Max ${formatFixed(deepest.depth, 1)} m`;
    const width = textBoxWidth(text);
    const [px, py] = [x(deepest.time), y(deepest.depth)];
    const box = placer.placeFirst([
      { x: px - width / 2, y: py + 8, width, height: 14 },
      { x: px + 8, y: py - 7, width, height: 14 },
      { x: px - width / 2, y: py - 22, width, height: 14 },
    ]);
    if (box) texts.push({ kind: "maxDepth", text, box });
  }

  const bands: GasBand[] = [];
  allSteps.forEach((step, index) => {
    const band = bands[bands.length - 1];
    if (band && band.gas === step.gas && band.mode === step.mode) {
      band.toMin = step.time;
      return;
    }
    const from = index === 0 ? step.time : allSteps[index - 1].time;
    if (band) band.toMin = from;
    const shortLabel = `${step.gas}${modeText(step.mode)}`;
    const fullLabel = index === 0 ? shortLabel : `${shortLabel} from ${formatFixed(step.depth, 1)} m`;
    bands.push({ gas: step.gas, mode: step.mode, colour: colourOf(step.gas), fromMin: from, toMin: step.time, fullLabel, shortLabel });
  });

  const legend: ProfileModel["legend"] = [];
  for (const label of new Set(allSteps.map((step) => `${step.gas}${modeText(step.mode)}`))) {
    const gas = allSteps.find((step) => `${step.gas}${modeText(step.mode)}` === label)?.gas ?? "";
    legend.push({ label, colour: colourOf(gas), kind: "gas" });
  }
  if (allSteps.some((step) => (step.ceiling ?? 0) > 0)) {
    legend.push({ label: "Deco ceiling", colour: "", kind: "ceiling" });
    legend.push({ label: "Deco obligation", colour: "", kind: "obligation" });
  }

  let bailPoint: [number, number] | null = null;
  if (isShown(options.bailoutAtMin) && options.bailoutAtMin <= head) {
    const reading = readingAt(allSteps, options.bailoutAtMin);
    if (reading) bailPoint = [options.bailoutAtMin, reading.depth];
  }

  return {
    steps,
    durationMin,
    maxDepthM,
    domain,
    plot,
    x,
    y,
    ticks: timeTicks(plot.width, durationMin).ticks,
    gridRows: depthGridRows(maxDepthM),
    runs,
    ceiling,
    decoBand,
    switches,
    markers,
    texts,
    maxDepthPoint,
    bands,
    legend,
    spoken: spokenProfile(allSteps),
    bailPoint,
    assumed,
    ccStroked: splitByMode,
  };
}
