// The tissue saturation graph's data and geometry, apart from any drawing: one column per result
// row with tissues, the layout of band and heat map, the colour ramp, and the texts it shows.
import { formatFixed, formatTrimmed, MISSING } from "../common-ui/format";
import { parseHexColour } from "../common-ui/gas-colour";
import type { RuntimeRow } from "../planner/engine-types";

export interface TissueCell {
  compartment: number;
  halfTimeMin: number;
  saturationPercent: number;
  isLeading: boolean;
  isControlling?: boolean;
}

export interface TissueColumn {
  timeMin: number;
  depthM: number;
  tissues: TissueCell[];
  leadingGfPercent: number;
}

type TissueRow = Pick<RuntimeRow, "timeMin" | "depthM" | "limitUsedPercent"> & {
  tissues?: readonly (TissueCell & { gfPercent?: number })[];
};

const isShown = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** One column per row that carries tissues, in order; rows without are skipped. */
export function tissueColumns(rows: readonly TissueRow[] | null | undefined): TissueColumn[] {
  const columns: TissueColumn[] = [];
  for (const row of rows ?? []) {
    const tissues = Array.isArray(row?.tissues) ? row.tissues : [];
    if (tissues.length === 0) continue;
    const leading = tissues.find((tissue) => tissue.isLeading);
    const controlling = tissues.find((tissue) => tissue.isControlling === true);
    const used = row.limitUsedPercent;
    const leadingGfPercent = isShown(used)
      ? used
      : isShown(controlling?.gfPercent)
        ? controlling.gfPercent
        : isShown(leading?.gfPercent)
          ? leading.gfPercent
          : 0;
    columns.push({
      timeMin: row.timeMin,
      depthM: row.depthM,
      tissues: tissues.map((tissue) => {
        const cell: TissueCell = {
          compartment: tissue.compartment,
          halfTimeMin: tissue.halfTimeMin,
          saturationPercent: tissue.saturationPercent,
          isLeading: tissue.isLeading === true,
        };
        if (tissue.isControlling !== undefined) cell.isControlling = tissue.isControlling;
        return cell;
      }),
      leadingGfPercent,
    });
  }
  return columns;
}

export type LimitKind = "gf" | "mptt";

export const LIMIT_LABELS: Record<LimitKind, { window: string; limit: string; used: string; short: string }> = {
  gf: { short: "GF", window: "GF window", limit: "M-value", used: "GF USED" },
  mptt: { short: "MPTT window", window: "MPTT window", limit: "MPTT limit", used: "WINDOW USED" },
};

export const TISSUE_MARGIN = { left: 64, right: 28 } as const;
export const BAND_HEIGHT_PX = 60;
export const BAND_GAP_PX = 6;
export const TIME_LABELS_PX = 26;

/** Row height by compartment count: 18 px from 9, 28 px from 5, else 40 px. */
export function tissueRowHeight(compartments: number): number {
  if (compartments >= 9) return 18;
  if (compartments >= 5) return 28;
  return 40;
}

export interface ColumnSlot {
  x: number;
  width: number;
}

/** Each column's slot across the plot width G = width − 92; cells sit 0.5 px narrower in theirs. */
export function columnSlots(columns: readonly Pick<TissueColumn, "timeMin">[], width: number): ColumnSlot[] {
  const plot = Math.max(0, width - TISSUE_MARGIN.left - TISSUE_MARGIN.right);
  const count = columns.length;
  if (count === 0) return [];
  const begin = columns[0].timeMin;
  const end = columns[count - 1].timeMin;
  const step = count > 1 ? (end - begin) / (count - 1) : 1;
  const span = Math.max(1e-6, end - begin + step);
  const starts = columns.map((column) => ((column.timeMin - begin) / span) * plot);
  return starts.map((start, index) => {
    const next = index + 1 < count ? starts[index + 1] : plot;
    return { x: TISSUE_MARGIN.left + start, width: Math.max(0.5, next - start - 0.5) };
  });
}

/** The band's top value: 100, or the highest leading share above it. */
export function bandTop(columns: readonly Pick<TissueColumn, "leadingGfPercent">[]): number {
  return columns.reduce((top, column) => (isShown(column.leadingGfPercent) ? Math.max(top, column.leadingGfPercent) : top), 100);
}

/** The band's y (px) of a value; negative values sit on the 0 line. */
export function bandY(value: number, top: number): number {
  return 18 + 36 * (1 - Math.max(0, isShown(value) ? value : 0) / top);
}

export type Rgb = [number, number, number];
export const RAMP_DEFAULT: readonly [Rgb, Rgb, Rgb] = [
  [19, 40, 79],
  [42, 120, 214],
  [205, 226, 251],
];

/** A theme colour role's value as RGB: a three- or six-digit hex colour, or rgb(); else null. */
export function parseRoleColour(text: string | null | undefined): Rgb | null {
  const value = (text ?? "").trim();
  const hex = parseHexColour(value);
  if (hex) return hex;
  const rgb = /^rgba?\(\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)/i.exec(value);
  return rgb ? [Number(rgb[1]), Number(rgb[2]), Number(rgb[3])] : null;
}

/** The ramp's three stops, each from its theme role when that reads as a colour. */
export function rampStops(roles: readonly (string | null | undefined)[] = []): [Rgb, Rgb, Rgb] {
  return RAMP_DEFAULT.map((stop, index) => parseRoleColour(roles[index]) ?? stop) as [Rgb, Rgb, Rgb];
}

/** The colour of a load (% of limit), clamped to 0..100 along the ramp. */
export function loadColour(percent: number, stops: readonly [Rgb, Rgb, Rgb] = RAMP_DEFAULT): string {
  const value = Math.min(100, Math.max(0, isShown(percent) ? percent : 0));
  const [from, to, share] = value <= 50 ? [stops[0], stops[1], value / 50] : [stops[1], stops[2], (value - 50) / 50];
  const channel = (index: number) => Math.round(from[index] + (to[index] - from[index]) * share);
  return `rgb(${channel(0)}, ${channel(1)}, ${channel(2)})`;
}

export const isOverLimit = (percent: number): boolean => isShown(percent) && percent > 100;

/** "C3". */
export const compartmentName = (index: number): string => `C${index + 1}`;

/** "12.5′". */
export const halfTimeText = (minutes: number): string => `${formatTrimmed(minutes, 2)}′`;

/** A share of the window: "-" when not finite, "Below ambient" when negative, else "{x.x} %". */
export function windowPercentText(percent: number | null | undefined): string {
  if (!isShown(percent)) return MISSING;
  if (percent < 0) return "Below ambient";
  return `${formatFixed(percent, 1)} %`;
}

/** The time labels' step (min) for the last column's time. */
export function tissueTimeStep(lastMin: number): number {
  if (lastMin <= 30) return 5;
  if (lastMin <= 80) return 10;
  if (lastMin <= 150) return 20;
  return 30;
}

/** The graph's spoken label. */
export function spokenTissues(columns: readonly TissueColumn[], kind: LimitKind): string {
  if (columns.length === 0) return "Tissue saturation, no data.";
  let peak: { cell: TissueCell; time: number } | null = null;
  for (const column of columns) {
    for (const cell of column.tissues) {
      if (isShown(cell.saturationPercent) && (peak === null || cell.saturationPercent > peak.cell.saturationPercent)) peak = { cell, time: column.timeMin };
    }
  }
  const minutes = formatFixed(columns[columns.length - 1].timeMin, 0);
  const compartments = Math.max(...columns.map((column) => column.tissues.length));
  const limit = LIMIT_LABELS[kind].limit;
  const peakText = peak
    ? ` Peak load ${compartmentName(peak.cell.compartment)} at ${formatFixed(peak.cell.saturationPercent, 1)} % of its ${limit}, at ${formatFixed(peak.time, 0)} min${peak.cell.saturationPercent > 100 ? ", over the limit" : ""}.`
    : "";
  return `Tissue saturation heat map over ${minutes} min, ${compartments} compartments.${peakText} Use the left and right arrow keys to read each minute, or open the table.`;
}
