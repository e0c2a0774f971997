// The ECharts option of a profile model, layers bottom to top; coordinates come from the model, so
// the grid matches the model's plot exactly.
import type { EChartsOption } from "echarts";

import type { ProfileModel } from "./profile-model";
import { GAS_STRIP_PX, PLOT_MARGIN } from "./profile-geometry";
import { stripLabels } from "./profile-overlays";

export interface ProfileColours {
  ink: string;
  grid: string;
  decoFill: string;
  decoLine: string;
  setpoint: string;
  error: string;
  warning: string;
  surface: string;
  /** The stroke of closed-circuit runs when the model keeps them apart. */
  ccStroke?: string;
}

export const DEFAULT_PROFILE_COLOURS: ProfileColours = {
  ink: "#a9b6c9",
  grid: "rgba(200, 208, 220, 0.15)",
  decoFill: "rgba(240, 160, 64, 0.10)",
  decoLine: "#f0a040",
  setpoint: "#f0a040",
  error: "#e88585",
  warning: "#ffb43c",
  surface: "#091730",
};

const FONT = { fontSize: 11, fontFamily: "sans-serif" };

/** An 8 px tile with one 45° stroke, for the assumed band. */
export function hatchPattern(colour: string): string {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><path d="M-2 2L2-2M0 8L8 0M6 10L10 6" stroke="${colour}" stroke-width="1.5"/></svg>`;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}

/** An "rgb(…)"/"rgba(…)" or hex colour as its channels and alpha; null for anything else. */
function colourChannels(colour: string): [number, number, number, number] | null {
  const rgb = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/.exec(colour.trim());
  if (rgb) return [Number(rgb[1]), Number(rgb[2]), Number(rgb[3]), rgb[4] === undefined ? 1 : Number(rgb[4])];
  const hex = /^#([0-9a-f]{6})$/i.exec(colour.trim());
  if (hex) return [0, 2, 4].map((at) => Number.parseInt(hex[1].slice(at, at + 2), 16)).concat(1) as [number, number, number, number];
  return null;
}

// The decompression band runs from the surface down to the profile. It is strongest at the surface,
// the water the obligation closes, and clears toward the profile, so that it marks the obligation
// without covering the plot in one flat block.
export function decoGradient(decoFill: string): string | Record<string, unknown> {
  const channels = colourChannels(decoFill);
  if (!channels) return decoFill;
  const [r, g, b, alpha] = channels;
  const at = (share: number) => `rgba(${r}, ${g}, ${b}, ${Math.min(1, alpha * share).toFixed(3)})`;
  return { type: "linear", x: 0, y: 0, x2: 0, y2: 1, global: false, colorStops: [{ offset: 0, color: at(2.5) }, { offset: 0.6, color: at(0.6) }, { offset: 1, color: at(0) }] };
}

/**
 * The option that draws `model` on a chart `height` px high. `depthLabels` false leaves the depth
 * labels to a fixed axis outside the scrolling plot; `pulse` false draws the bail point still;
 * `bandLabels` false leaves the gas strip's labels to the caller, which keeps them in the part of
 * each band in view.
 */
export function profileChartOption(
  model: ProfileModel,
  height: number,
  colours: ProfileColours,
  depthLabels = true,
  gasFillAlpha = 0.12,
  pulse = true,
  bandLabels = true,
): EChartsOption {
  const { plot } = model;
  const series: NonNullable<EChartsOption["series"]> & unknown[] = [];
  const graphic: Record<string, unknown>[] = [];

  // 1. Grid rows and time columns.
  for (const row of model.gridRows) {
    const y = model.y(row.depthM);
    graphic.push({ type: "line", silent: true, shape: { x1: plot.left, y1: y, x2: plot.left + plot.width, y2: y }, style: { stroke: colours.grid, lineWidth: 1 } });
    if (depthLabels) {
      graphic.push({ type: "text", silent: true, x: plot.left - 6, y, style: { text: row.label, fill: colours.ink, align: "right", verticalAlign: "middle", ...FONT } });
    }
  }
  for (const tick of model.ticks) {
    const x = model.x(tick.value);
    graphic.push({ type: "line", silent: true, shape: { x1: x, y1: plot.top, x2: x, y2: plot.top + plot.height }, style: { stroke: colours.grid, lineWidth: 1 } });
  }

  // 2. Gas fills, 4. the decompression band and the ceiling, 5. the profile.
  model.runs.forEach((run, index) => {
    series.push({
      id: `fill-${index}`,
      type: "line",
      silent: true,
      data: run.points,
      symbol: "none",
      lineStyle: { width: 0 },
      areaStyle: { color: run.colour, opacity: gasFillAlpha, origin: "end" },
      z: 1,
      animation: false,
    });
  });
  // 3. The assumed stretch: hatched at 45° in the warning colour.
  if (model.assumed) {
    const [ax1, ax2] = [model.x(model.assumed.fromMin), model.x(model.assumed.toMin)];
    graphic.push({
      type: "rect",
      silent: true,
      shape: { x: ax1, y: plot.top, width: Math.max(0, ax2 - ax1), height: plot.height },
      style: { fill: { image: hatchPattern(colours.warning), repeat: "repeat" }, stroke: colours.warning, lineWidth: 1, opacity: 0.55 },
      info: "assumed-span",
      z: 1,
    });
  }
  if (model.decoBand.length > 0) {
    series.push({
      id: "deco-band",
      name: "Deco obligation",
      type: "line",
      silent: true,
      data: model.decoBand,
      symbol: "none",
      lineStyle: { width: 0 },
      areaStyle: { color: decoGradient(colours.decoFill), opacity: 1, origin: 0 },
      z: 2,
      animation: false,
    });
    series.push({
      id: "ceiling",
      name: "Deco ceiling",
      type: "line",
      silent: true,
      data: model.ceiling,
      symbol: "none",
      lineStyle: { color: colours.decoLine, width: 1.5, type: [3, 3] },
      z: 3,
      animation: false,
    });
  }
  model.runs.forEach((run, index) => {
    series.push({
      id: `profile-${index}`,
      name: run.gas,
      type: "line",
      silent: true,
      data: run.points,
      symbol: "none",
      lineStyle: { color: model.ccStroked && run.mode === "CC" && colours.ccStroke ? colours.ccStroke : run.colour, width: 2.5 },
      z: 4,
      animation: false,
    });
  });

  // 6. The bail point.
  if (model.bailPoint) {
    const [bx, by] = [model.x(model.bailPoint[0]), model.y(model.bailPoint[1])];
    graphic.push({ type: "circle", silent: true, shape: { cx: bx, cy: by, r: 10 }, style: { fill: colours.error, opacity: 0.25 }, info: "bail-halo" });
    graphic.push({
      type: "circle",
      silent: true,
      shape: { cx: bx, cy: by, r: 9 },
      style: { fill: "none", stroke: colours.error, lineWidth: 1.5, opacity: 0.8 },
      info: "bail-pulse",
      keyframeAnimation: pulse ? { duration: 1600, loop: true, keyframes: [{ percent: 0, style: { opacity: 0.8 } }, { percent: 1, style: { opacity: 0 } }] } : undefined,
    });
    graphic.push({ type: "circle", silent: true, shape: { cx: bx, cy: by, r: 2.5 }, style: { fill: colours.error }, info: "bail-core" });
  }

  // 7, 8. Switches: a dashed line and a diamond; their cards are placed texts.
  for (const item of model.switches) {
    const [sx, sy] = [model.x(item.time), model.y(item.depth)];
    const stroke = item.kind === "setpoint" ? colours.setpoint : colours.ink;
    graphic.push({
      type: "line",
      silent: true,
      shape: { x1: sx, y1: plot.top, x2: sx, y2: plot.top + plot.height },
      style: { stroke, lineWidth: 1, lineDash: item.kind === "setpoint" ? [2, 5] : [3, 3], opacity: 0.7 },
    });
    graphic.push({ type: "rect", silent: true, x: sx, y: sy, rotation: Math.PI / 4, shape: { x: -3.5, y: -3.5, width: 7, height: 7 }, style: { fill: colours.surface, stroke, lineWidth: 1.5 } });
  }

  // 9. Warning markers.
  for (const marker of model.markers) {
    const [mx, my] = [model.x(marker.timeMin), model.y(marker.depth)];
    const colour = marker.severity === "error" ? colours.error : colours.warning;
    graphic.push({
      type: "rect",
      x: mx,
      y: my,
      rotation: Math.PI / 4,
      shape: { x: -4.5, y: -4.5, width: 9, height: 9 },
      style: { fill: colour, stroke: colours.surface, lineWidth: 1 },
      silent: true,
      info: marker.label,
    });
  }

  // 7, 8, 10, 11. Cards and labels that found room.
  if (model.maxDepthPoint) {
    const [dx, dy] = [model.x(model.maxDepthPoint[0]), model.y(model.maxDepthPoint[1])];
    graphic.push({ type: "circle", silent: true, shape: { cx: dx, cy: dy, r: 3.5 }, style: { fill: colours.ink } });
  }
  for (const text of model.texts) {
    const card = text.kind === "switch" || text.kind === "setpoint";
    if (card) {
      graphic.push({
        type: "rect",
        silent: true,
        shape: { x: text.box.x, y: text.box.y, width: text.box.width, height: text.box.height, r: 4 },
        style: { fill: colours.surface, stroke: text.kind === "setpoint" ? colours.setpoint : (text.colour ?? colours.ink), lineWidth: 1 },
      });
    }
    graphic.push({
      type: "text",
      silent: true,
      x: text.box.x + text.box.width / 2,
      y: text.box.y + text.box.height / 2,
      style: {
        text: text.text,
        fill: text.kind === "setpoint" ? colours.setpoint : text.kind === "assumed" ? colours.warning : colours.ink,
        align: "center",
        verticalAlign: "middle",
        ...FONT,
      },
      info: `label-${text.kind}`,
    });
  }

  // 12. Time labels, and the gas strip below the plot.
  for (const tick of model.ticks) {
    if (tick.label === "") continue;
    graphic.push({ type: "text", silent: true, x: model.x(tick.value), y: plot.top + plot.height + 6, style: { text: tick.label, fill: colours.ink, align: "center", verticalAlign: "top", ...FONT } });
  }
  graphic.push({ type: "text", silent: true, x: plot.left + plot.width + 6, y: plot.top + plot.height + 6, style: { text: "min", fill: colours.ink, align: "left", verticalAlign: "top", ...FONT } });
  const stripTop = height - GAS_STRIP_PX + 6;
  model.bands.forEach((band, index) => {
    const [x1, x2] = [model.x(band.fromMin), model.x(band.toMin)];
    graphic.push({ type: "rect", silent: true, shape: { x: x1, y: stripTop, width: Math.max(0, x2 - x1), height: GAS_STRIP_PX - 12 }, style: { fill: band.colour, opacity: 0.18 } });
    graphic.push({ type: "rect", silent: true, shape: { x: x1, y: stripTop, width: Math.max(0, x2 - x1), height: 3 }, style: { fill: band.colour } });
    if (index > 0) graphic.push({ type: "line", silent: true, shape: { x1, y1: stripTop, x2: x1, y2: height - 6 }, style: { stroke: colours.ink, lineDash: [3, 3], opacity: 0.6 } });
  });
  if (bandLabels) {
    for (const label of stripLabels(model, 0, Infinity)) {
      graphic.push({ type: "rect", silent: true, shape: { x: label.x, y: stripTop + 12, width: 8, height: 8 }, style: { fill: label.colour } });
      graphic.push({ type: "text", silent: true, x: label.x + 12, y: stripTop + 16, style: { text: label.text, fill: colours.ink, align: "left", verticalAlign: "middle", ...FONT } });
    }
  }

  return {
    animation: false,
    grid: { left: PLOT_MARGIN.left, top: plot.top, width: plot.width, height: plot.height, containLabel: false },
    xAxis: { type: "value", min: 0, max: Math.max(model.durationMin, 1e-6), show: false },
    yAxis: { type: "value", inverse: true, min: model.domain[0], max: model.domain[1] || 1, show: false },
    series,
    graphic: { elements: graphic } as EChartsOption["graphic"],
  } as EChartsOption;
}
