// A small page-layout engine over jsPDF: a cursor moving down A4 pages, automatic breaks with a
// running header, tables with content-aware column widths and page-reference cells, figure strips,
// the profile and tissue charts and the warnings list. Charts are drawn as vectors.
import { jsPDF } from "jspdf";

import type { ReportColumn, ReportFigure, ReportLabelValue, ReportProfile, ReportTable, ReportTissue, ReportTone, ReportWarning } from "./pdf-model";
import { sanitizePdfText } from "./pdf-text";

export const PAGE_W = 210;
export const MARGIN = 16;
export const CONTENT_W = 178;
export const TOP = 25;
export const BOTTOM = 277;
export const FOOTER_Y = 283;
export const PT = 0.352778;

export const COLOURS = {
  title: "#0b1524",
  text: "#17253b",
  muted: "#46586f",
  label: "#576677",
  accent: "#14577d",
  cover: "#091730",
  coverText: "#f2f6fb",
  coverMeta: "#a9b6c9",
  coverLine: "#22375c",
  coverProfile: "#4a9eca",
  coverProfileFill: "#0e2342",
  rule: "#c9d4e0",
  rowLine: "#e3e9f1",
  header: "#eef3f8",
  stop: "#f6efdb",
  switch: "#e7eff6",
  ok: "#1f7a52",
  warn: "#8a5d0a",
  danger: "#b8453c",
  badgeError: "#f9e9e7",
  badgeWarning: "#f6efdb",
  ceiling: "#c8544a",
  profileFill: "#e9f0f7",
  track: "#f0f4f8",
  tissueLow: "#2b7ba8",
  tissueMid: "#b06a14",
  tissueHigh: "#a81a1a",
  safety: "#f6f9fc",
} as const;

const TONE: Record<ReportTone, string> = {
  default: COLOURS.text,
  strong: COLOURS.title,
  muted: COLOURS.muted,
  ok: COLOURS.ok,
  warn: COLOURS.warn,
  danger: COLOURS.danger,
};

const finite = (value: number, fallback = 0): number => (Number.isFinite(value) ? value : fallback);

/** Time and depth axis steps of the profile chart. */
export function profileSteps(runtimeMin: number, maxDepthM: number): { timeStep: number; timeAxis: number; depthStep: number; depthAxis: number } {
  const runtime = Math.max(0, finite(runtimeMin));
  const depth = Math.max(0, finite(maxDepthM));
  const timeStep = [2, 5, 10, 15, 20, 30, 60, 120].find((step) => runtime / step <= 8) ?? 120;
  const depthStep = [2, 5, 10, 15, 20, 25].find((step) => (1.05 * depth) / step <= 8) ?? 25;
  return {
    timeStep,
    timeAxis: Math.max(timeStep, timeStep * Math.ceil(runtime / timeStep)),
    depthStep,
    depthAxis: Math.max(depthStep, depthStep * Math.ceil((1.05 * depth) / depthStep)),
  };
}

/** Widths of a table's columns: flex shares, then short columns fed from the slack of others. */
export function columnWidths(width: number, needs: readonly number[], flexes: readonly number[]): number[] {
  const total = flexes.reduce((sum, flex) => sum + flex, 0) || 1;
  const shares = flexes.map((flex) => (width * flex) / total);
  const shortfall = shares.map((share, i) => Math.max(0, needs[i] - share));
  const slack = shares.map((share, i) => Math.max(0, share - needs[i]));
  const c = shortfall.reduce((sum, v) => sum + v, 0);
  const g = slack.reduce((sum, v) => sum + v, 0);
  if (c <= 0 || g <= 0) return shares;
  const grow = Math.min(1, g / c);
  const give = Math.min(1, c / g);
  return shares.map((share, i) => share + shortfall[i] * grow - slack[i] * give);
}

export interface TableOptions {
  width?: number;
  boxed?: boolean;
}

export class PlanPdfWriter {
  readonly doc: jsPDF;
  y = TOP;
  label = "";
  baseLabel = "";
  section = 0;
  readonly pageMap: Record<string, number> = {};

  constructor(
    readonly planName: string,
    readonly givenPages: Readonly<Record<string, number>> | null,
  ) {
    this.doc = new jsPDF({ orientation: "portrait", unit: "mm", format: "a4", compress: true });
    this.doc.setFont("helvetica", "normal");
  }

  // ---- state and primitives ----

  font(size: number, bold = false, colour: string = COLOURS.text): void {
    this.doc.setFont("helvetica", bold ? "bold" : "normal");
    this.doc.setFontSize(size);
    this.doc.setTextColor(colour);
  }

  width(value: string, size: number, bold = false, spacing = 0): number {
    this.doc.setFont("helvetica", bold ? "bold" : "normal");
    this.doc.setFontSize(size);
    const text = sanitizePdfText(value);
    return this.doc.getTextWidth(text) + spacing * text.length;
  }

  text(value: string, x: number, y: number, options: { align?: "left" | "right" | "center"; charSpace?: number; angle?: number } = {}): void {
    const text = sanitizePdfText(value);
    if (text === "" || !Number.isFinite(x) || !Number.isFinite(y)) return;
    const opts: Record<string, unknown> = {};
    if (options.align && options.align !== "left") opts.align = options.align;
    if (options.charSpace) opts.charSpace = options.charSpace;
    if (options.angle) opts.angle = options.angle;
    // jsPDF aligns right without the character spacing; shift by it so the text ends at x.
    let at = x;
    if (options.charSpace && options.align === "right") {
      delete opts.align;
      at = x - this.doc.getTextWidth(text) - options.charSpace * text.length;
    }
    this.doc.text(text, at, y, opts);
  }

  /** `value` shortened letter by letter until it and "…" fit `max` mm. */
  fit(value: string, max: number, size: number, bold = false, spacing = 0): string {
    let text = sanitizePdfText(value);
    if (this.width(text, size, bold, spacing) <= max) return text;
    while (text.length > 0 && this.width(`${text}…`, size, bold, spacing) > max) text = text.slice(0, -1);
    return `${text.trimEnd()}…`;
  }

  micro(value: string, x: number, y: number, options: { size?: number; colour?: string; align?: "left" | "right"; max?: number; spacing?: number } = {}): void {
    const size = options.size ?? 6.2;
    const spacing = options.spacing ?? 0.35;
    this.font(size, true, options.colour ?? COLOURS.label);
    const upper = sanitizePdfText(value).toUpperCase();
    const shown = options.max ? this.fit(upper, options.max, size, true, spacing) : upper;
    this.font(size, true, options.colour ?? COLOURS.label);
    this.text(shown, x, y, { align: options.align, charSpace: spacing });
  }

  line(x1: number, y1: number, x2: number, y2: number, colour: string = COLOURS.rule, width = 0.2): void {
    if (![x1, y1, x2, y2].every(Number.isFinite)) return;
    this.doc.setDrawColor(colour);
    this.doc.setLineWidth(width);
    this.doc.line(x1, y1, x2, y2);
  }

  rect(x: number, y: number, w: number, h: number, fill: string, style: "F" | "S" | "FD" = "F"): void {
    if (![x, y, w, h].every(Number.isFinite)) return;
    this.doc.setFillColor(fill);
    this.doc.setDrawColor(fill);
    this.doc.rect(x, y, w, h, style);
  }

  logo(x: number, y: number, size: number, colour: string): void {
    // A ring with a wave through it.
    this.doc.setDrawColor(colour);
    this.doc.setLineWidth(size * 0.09);
    this.doc.circle(x + size / 2, y + size / 2, size * 0.45, "S");
    this.doc.setLineCap("round");
    const w = size * 0.6;
    const x0 = x + size * 0.2;
    const yc = y + size * 0.55;
    this.doc.lines(
      [
        [w / 4, -size * 0.15],
        [w / 4, size * 0.15],
        [w / 4, -size * 0.15],
        [w / 4, size * 0.15],
      ],
      x0,
      yc,
      [1, 1],
      "S",
      false,
    );
    this.doc.setLineCap("butt");
  }

  // ---- pages ----

  newPage(): void {
    this.doc.addPage();
    this.runningHeader();
    this.y = TOP;
  }

  private runningHeader(): void {
    const name = sanitizePdfText(this.planName).toUpperCase();
    this.font(6, true, COLOURS.label);
    const left = this.fit(name, 90, 6, true, 0.3);
    this.text(left, MARGIN, 13, { charSpace: 0.3 });
    const used = this.width(left, 6, true, 0.3) + 6;
    this.micro(this.label, PAGE_W - MARGIN, 13, { size: 6, colour: COLOURS.accent, align: "right", max: CONTENT_W - used, spacing: 0.3 });
    this.line(MARGIN, 15.5, PAGE_W - MARGIN, 15.5);
  }

  ensure(height: number): void {
    if (this.y + height > BOTTOM) {
      this.label = this.baseLabel;
      this.newPage();
    }
  }

  sectionStart(title: string): void {
    this.section += 1;
    this.baseLabel = this.label = `SECTION 0${this.section} · ${sanitizePdfText(title).toUpperCase()}`;
    this.newPage();
    this.rect(MARGIN, this.y - 2.2, 7, 1.1, COLOURS.accent);
    this.micro(`Section 0${this.section}`, MARGIN + 9, this.y - 1, { size: 6.5, colour: COLOURS.accent });
    this.y += 8;
    this.font(17, true, COLOURS.title);
    this.text(this.fit(title, CONTENT_W, 17, true), MARGIN, this.y);
    this.y += 4;
    this.line(MARGIN, this.y, PAGE_W - MARGIN, this.y);
    this.y += 8;
  }

  subHeading(title: string): void {
    this.ensure(26);
    this.y += 2;
    this.font(10.5, true, COLOURS.title);
    this.text(this.fit(title, CONTENT_W, 10.5, true), MARGIN, this.y);
    this.y += 2.5;
    this.line(MARGIN, this.y, MARGIN + 22, this.y, COLOURS.accent, 0.4);
    this.y += 5;
  }

  miniHeading(title: string): void {
    this.ensure(22);
    this.y += 1.5;
    this.micro(title, MARGIN, this.y, { size: 6.4, colour: COLOURS.accent });
    this.y += 4.5;
  }

  prose(value: string, size = 8.2, colour: string = COLOURS.muted, width = CONTENT_W): void {
    const lines = this.wrap(value, width, size, false);
    for (const line of lines) {
      this.ensure(size * PT * 1.5);
      this.font(size, false, colour);
      this.text(line, MARGIN, this.y + size * PT);
      this.y += 1.45 * size * PT;
    }
    this.y += 2;
  }

  /** Lines of `value` within `width`; line feeds in it start new lines. */
  wrap(value: string, width: number, size: number, bold: boolean): string[] {
    this.doc.setFont("helvetica", bold ? "bold" : "normal");
    this.doc.setFontSize(size);
    const lines: string[] = [];
    for (const paragraph of sanitizePdfText(value, true).split("\n")) {
      const split = this.doc.splitTextToSize(paragraph, width) as string[];
      lines.push(...(split.length > 0 ? split : [""]));
    }
    return lines;
  }

  record(id: string): void {
    this.pageMap[id] = this.doc.getNumberOfPages();
  }

  // ---- tables ----

  private cellNeed(text: string, strong: boolean, wrap: boolean, swatch: boolean, left: boolean): number {
    const parts = wrap ? text.split(/\s+·\s+/) : [text];
    const widest = Math.max(0, ...parts.map((part) => this.width(part, 7.6, strong)));
    return widest + (swatch && left ? 3.6 : 0);
  }

  widths(table: ReportTable, width: number): number[] {
    const needs = table.columns.map((col, i) => {
      const alignLeft = col.align !== "right";
      const gap = alignLeft && i > 0 && table.columns[i - 1].align === "right" ? 2.4 : 0;
      let need = Math.max(this.width(col.label.toUpperCase(), 6.2, true, 0.35), col.unit ? this.width(col.unit, 5.6) : 0);
      for (const row of table.rows) {
        const c = row.cells[i];
        if (!c) continue;
        const shown = c.pageRef !== undefined ? "000" : c.text;
        need = Math.max(need, this.cellNeed(shown, c.tone === "strong", col.wrap === true, !!c.swatchHex, alignLeft));
      }
      return need + 4 + gap + 0.5;
    });
    return columnWidths(width, needs, table.columns.map((col) => (Number.isFinite(col.flex) && (col.flex ?? 0) > 0 ? col.flex! : 1)));
  }

  private tableHeader(columns: readonly ReportColumn[], xs: number[], ws: number[], width: number): number {
    const height = columns.some((col) => col.unit) ? 8.4 : 6.2;
    this.rect(MARGIN, this.y, width, height, COLOURS.header);
    this.line(MARGIN, this.y, MARGIN + width, this.y);
    this.line(MARGIN, this.y + height, MARGIN + width, this.y + height);
    columns.forEach((col, i) => {
      const right = col.align === "right";
      const x = right ? xs[i] + ws[i] - 2 : xs[i] + 2 + this.leftGap(columns, i);
      this.micro(col.label, x, this.y + 4.1, { colour: COLOURS.muted, align: right ? "right" : "left", spacing: 0.3, max: ws[i] - 3 });
      if (col.unit) {
        this.font(5.6, false, COLOURS.label);
        this.text(col.unit, x, this.y + 7, { align: right ? "right" : "left" });
      }
    });
    const top = this.y;
    this.y += height;
    return top;
  }

  private leftGap(columns: readonly ReportColumn[], i: number): number {
    return columns[i].align !== "right" && i > 0 && columns[i - 1].align === "right" ? 2.4 : 0;
  }

  table(table: ReportTable, options: TableOptions = {}): void {
    if (!table || table.columns.length === 0) return;
    const width = Math.min(options.width ?? CONTENT_W, CONTENT_W);
    const ws = this.widths(table, width);
    const xs: number[] = [];
    ws.reduce((x, w) => (xs.push(x), x + w), MARGIN);
    const headerHeight = table.columns.some((col) => col.unit) ? 8.4 : 6.2;
    this.ensure(headerHeight + 5.6);
    let boxTop = this.tableHeader(table.columns, xs, ws, width);
    const closeBox = () => {
      if (options.boxed) {
        this.doc.setDrawColor(COLOURS.rule);
        this.doc.setLineWidth(0.2);
        this.doc.rect(MARGIN, boxTop, width, this.y - boxTop, "S");
      }
    };
    for (const row of table.rows) {
      const lines = row.cells.map((c, i) => {
        const col = table.columns[i];
        if (!col) return [""];
        const text = c.pageRef !== undefined ? (this.givenPages?.[c.pageRef] !== undefined ? String(this.givenPages[c.pageRef]) : "") : c.text;
        const room = ws[i] - 4 - this.leftGap(table.columns, i) - (c.swatchHex && col.align !== "right" ? 3.6 : 0);
        if (col.wrap) return this.wrapParts(text, room, c.tone === "strong");
        return [this.fit(text, room, 7.6, c.tone === "strong")];
      });
      const extra = Math.max(0, ...lines.map((l) => l.length - 1));
      const height = 5.6 + 3.2 * extra;
      if (this.y + height > BOTTOM) {
        closeBox();
        this.label = this.baseLabel || this.label;
        this.newPage();
        boxTop = this.tableHeader(table.columns, xs, ws, width);
      }
      if (row.kind === "stop") this.rect(MARGIN, this.y, width, height, COLOURS.stop);
      else if (row.kind === "switch") this.rect(MARGIN, this.y, width, height, COLOURS.switch);
      row.cells.forEach((c, i) => {
        const col = table.columns[i];
        if (!col) return;
        const right = col.align === "right";
        const tone: ReportTone = row.kind === "surface" ? "muted" : (c.tone ?? "default");
        this.font(7.6, c.tone === "strong", TONE[tone] ?? COLOURS.text);
        let x = right ? xs[i] + ws[i] - 2 : xs[i] + 2 + this.leftGap(table.columns, i);
        if (c.swatchHex && /^#[0-9a-fA-F]{6}$/.test(c.swatchHex)) {
          const sx = right ? x - this.width(lines[i][0] ?? "", 7.6, c.tone === "strong") - 3.4 : x;
          this.doc.setFillColor(c.swatchHex);
          this.doc.roundedRect(sx, this.y + 1.65, 2.3, 2.3, 0.5, 0.5, "F");
          if (!right) x += 3.6;
        }
        this.font(7.6, c.tone === "strong", TONE[tone] ?? COLOURS.text);
        lines[i].forEach((line, n) => this.text(line, x, this.y + 3.8 + 3.2 * n, { align: right ? "right" : "left" }));
      });
      this.y += height;
      this.line(MARGIN, this.y, MARGIN + width, this.y, COLOURS.rowLine, 0.2);
    }
    closeBox();
    this.y += 4;
  }

  private wrapParts(text: string, room: number, strong: boolean): string[] {
    const parts = sanitizePdfText(text).split("  ·  ");
    const lines: string[] = [];
    let current = "";
    for (const part of parts) {
      const joined = current === "" ? part : `${current}  ·  ${part}`;
      if (current !== "" && this.width(joined, 7.6, strong) > room) {
        lines.push(current);
        current = part;
      } else current = joined;
    }
    lines.push(current);
    return lines.map((line) => this.fit(line, room, 7.6, strong));
  }

  // ---- figures ----

  figureStrip(figures: readonly ReportFigure[], width = CONTENT_W): void {
    if (figures.length === 0) return;
    this.ensure(15);
    const each = width / figures.length;
    figures.forEach((figure, i) => {
      const x = MARGIN + i * each;
      if (i > 0) this.line(x, this.y, x, this.y + 15);
      const pad = i > 0 ? 3 : 0;
      this.micro(figure.label, x + pad, this.y + 4, { max: each - pad - 1 });
      this.font(15, true, COLOURS.title);
      const value = this.fit(figure.value, each - pad - 8, 15, true);
      this.text(value, x + pad, this.y + 11.5);
      if (figure.unit) {
        const vw = this.width(value, 15, true);
        this.font(7, false, COLOURS.label);
        this.text(figure.unit, x + pad + vw + 1, this.y + 11.5);
      }
    });
    this.y += 15;
  }

  keyValueGrid(items: readonly ReportLabelValue[]): void {
    const colW = CONTENT_W / 4;
    for (let i = 0; i < items.length; i += 4) {
      this.ensure(11.5);
      items.slice(i, i + 4).forEach((item, j) => {
        const x = MARGIN + j * colW;
        this.micro(item.label, x, this.y + 4, { size: 6, max: colW - 2 });
        this.font(10.5, true, COLOURS.title);
        this.text(this.fit(item.value, colW - 2, 10.5, true), x, this.y + 9.5);
      });
      this.y += 11.5;
    }
    this.y += 2;
  }

  // ---- charts ----

  profileChart(profile: ReportProfile, colours: Readonly<Record<string, string>>): void {
    const points = profile.points.filter((p) => Number.isFinite(p.timeMin) && Number.isFinite(p.depthM));
    if (points.length === 0) return;
    this.ensure(98);
    const left = 27;
    const right = 194;
    const top = this.y + 2;
    const height = 64;
    const runtime = finite(points[points.length - 1].timeMin);
    const maxDepth = Math.max(...points.map((p) => p.depthM));
    const { timeStep, timeAxis, depthStep, depthAxis } = profileSteps(runtime, maxDepth);
    const px = (t: number) => left + (finite(t) / timeAxis) * (right - left);
    const py = (d: number) => top + (Math.max(0, finite(d)) / depthAxis) * height;
    // Grid.
    for (let t = 0; t <= timeAxis + 1e-9; t += timeStep) this.line(px(t), top, px(t), top + height, COLOURS.rowLine, 0.16);
    for (let d = 0; d <= depthAxis + 1e-9; d += depthStep) this.line(left, py(d), right, py(d), COLOURS.rowLine, 0.16);
    // Area under the surface.
    const deltas: [number, number][] = [];
    let prev = { x: px(points[0].timeMin), y: py(0) };
    const start = prev;
    for (const p of points) {
      const next = { x: px(p.timeMin), y: py(p.depthM) };
      deltas.push([next.x - prev.x, next.y - prev.y]);
      prev = next;
    }
    deltas.push([0, py(0) - prev.y]);
    this.doc.setFillColor(COLOURS.profileFill);
    this.doc.lines(deltas, start.x, start.y, [1, 1], "F", true);
    // Runs per gas.
    this.doc.setLineCap("round");
    this.doc.setLineJoin("round");
    this.doc.setLineWidth(1);
    for (let i = 1; i < points.length; i++) {
      const gas = points[i].gas;
      const colour = /^#[0-9a-fA-F]{6}$/.test(colours[gas] ?? "") ? colours[gas] : COLOURS.accent;
      this.doc.setDrawColor(colour);
      this.doc.line(px(points[i - 1].timeMin), py(points[i - 1].depthM), px(points[i].timeMin), py(points[i].depthM));
    }
    this.doc.setLineCap("butt");
    this.doc.setLineJoin("miter");
    // Ceiling.
    const ceiling = profile.ceiling.filter((p) => Number.isFinite(p.timeMin) && Number.isFinite(p.depthM));
    if (ceiling.length > 1) {
      this.doc.setDrawColor(COLOURS.ceiling);
      this.doc.setLineWidth(0.5);
      this.doc.setLineDashPattern([1.6, 1.3], 0);
      const gap = Math.max(3, timeStep / 2);
      for (let i = 1; i < ceiling.length; i++) {
        if (ceiling[i].timeMin - ceiling[i - 1].timeMin > gap) continue;
        this.doc.line(px(ceiling[i - 1].timeMin), py(ceiling[i - 1].depthM), px(ceiling[i].timeMin), py(ceiling[i].depthM));
      }
      this.doc.setLineDashPattern([], 0);
    }
    // Axes and ticks.
    this.line(left, top, left, top + height, COLOURS.label, 0.3);
    this.line(left, top, right, top, COLOURS.label, 0.3);
    this.font(6, false, COLOURS.label);
    // The last tick ends at the plot's edge so no label passes the margin.
    for (let t = 0; t <= timeAxis + 1e-9; t += timeStep) this.text(String(t), px(t), top + height + 3.5, { align: t + timeStep > timeAxis + 1e-9 ? "right" : "center" });
    for (let d = 0; d <= depthAxis + 1e-9; d += depthStep) this.text(String(d), left - 1.5, py(d) + 1, { align: "right" });
    this.text("Runtime · min", (left + right) / 2, top + height + 8, { align: "center" });
    this.font(6, true, COLOURS.label);
    this.text("DEPTH · M", left - 8, top + height / 2 + 6, { angle: 90, charSpace: 0.35 });
    // Deepest point.
    const deepest = points.reduce((best, p) => (p.depthM > best.depthM ? p : best), points[0]);
    const dx = px(deepest.timeMin);
    const dy = py(deepest.depthM);
    this.doc.setFillColor(COLOURS.title);
    this.doc.circle(dx, dy, 0.9, "F");
    this.font(6.5, true, COLOURS.title);
    const label = `${deepest.depthM.toFixed(1)} m`;
    if (dx > right - 20) this.text(label, dx - 2, dy + 3.5, { align: "right" });
    else this.text(label, dx + 2, dy + 3.5);
    this.y = top + height + 12;
    // Legend.
    const gases = [...new Set(points.map((p) => p.gas).filter((gas) => gas !== ""))];
    let x = MARGIN;
    for (const gas of gases) {
      const colour = /^#[0-9a-fA-F]{6}$/.test(colours[gas] ?? "") ? colours[gas] : COLOURS.accent;
      this.rect(x, this.y - 2.2, 2.6, 2.6, colour);
      this.micro(gas, x + 4, this.y, { size: 6 });
      x += 8 + this.width(gas.toUpperCase(), 6, true, 0.35);
    }
    if (ceiling.length > 0) {
      this.doc.setDrawColor(COLOURS.ceiling);
      this.doc.setLineWidth(0.5);
      this.doc.setLineDashPattern([1.6, 1.3], 0);
      this.doc.line(x, this.y - 0.9, x + 6, this.y - 0.9);
      this.doc.setLineDashPattern([], 0);
      this.micro("Ceiling", x + 8, this.y, { size: 6 });
    }
    this.y += 6;
  }

  tissueChart(tissues: readonly ReportTissue[], limitLabel: string): void {
    const rows = tissues.filter((t) => Number.isFinite(t.saturationPercent));
    if (rows.length === 0) return;
    this.subHeading("Tissue Saturation at Surfacing");
    this.ensure(rows.length * 4.5 + 12);
    const highest = Math.max(...rows.map((t) => t.saturationPercent));
    const scale = Math.max(120, 20 * Math.ceil(highest / 20));
    const trackX = MARGIN + 27;
    const trackW = CONTENT_W - 27 - 12;
    const top = this.y;
    rows.forEach((tissue, i) => {
      const y = top + i * 4.5;
      this.font(5.8, true, COLOURS.label);
      this.text(`C${tissue.compartment + 1} · ${Number.isFinite(tissue.halfTimeMin) ? Math.round(tissue.halfTimeMin) : "-"} MIN`, MARGIN, y + 2.8, { charSpace: 0.2 });
      this.doc.setFillColor(COLOURS.track);
      this.doc.roundedRect(trackX, y + 0.8, trackW, 2.6, 1.2, 1.2, "F");
      const load = tissue.saturationPercent;
      const bar = Math.max(0.8, Math.min(Math.max(load, 0) / scale, 1) * trackW);
      this.doc.setFillColor(load >= 100 ? COLOURS.tissueHigh : load >= 70 ? COLOURS.tissueMid : COLOURS.tissueLow);
      this.doc.roundedRect(trackX, y + 0.8, bar, 2.6, 1.2, 1.2, "F");
      this.font(6, true, COLOURS.text);
      this.text(`${Math.round(load)}%`, PAGE_W - MARGIN, y + 2.9, { align: "right" });
    });
    const bottom = top + rows.length * 4.5;
    const x100 = trackX + (100 / scale) * trackW;
    this.doc.setDrawColor(COLOURS.ceiling);
    this.doc.setLineWidth(0.35);
    this.doc.setLineDashPattern([1.2, 1], 0);
    this.doc.line(x100, top - 1, x100, bottom + 0.5);
    this.doc.setLineDashPattern([], 0);
    this.font(5.8, true, COLOURS.ceiling);
    this.text("100%", x100, bottom + 3.5, { align: "center" });
    this.font(6, false, COLOURS.label);
    this.text(`% of ${limitLabel}`, trackX, bottom + 7);
    this.y = bottom + 11;
  }

  // ---- warnings and settings ----

  warnings(list: readonly ReportWarning[], compact = false): void {
    const size = compact ? 7.8 : 8.4;
    const lineH = compact ? 3.7 : 4.3;
    const minH = compact ? 6.4 : 7.5;
    for (const warning of list) {
      const when = Number.isFinite(warning.timeMin) && warning.timeMin !== null ? `  ·  @ ${Math.round(warning.timeMin)} min` : "";
      const lines = this.wrap(`${warning.message}${when}`, 154, size, false);
      const height = Math.max(minH, lines.length * lineH + 2.6);
      this.ensure(height);
      const badge = warning.severity === "Info" ? "NOTE" : warning.severity.toUpperCase();
      const fill = warning.severity === "Error" ? COLOURS.badgeError : warning.severity === "Info" ? COLOURS.header : COLOURS.badgeWarning;
      const ink = warning.severity === "Error" ? COLOURS.danger : warning.severity === "Info" ? COLOURS.muted : COLOURS.warn;
      this.doc.setFillColor(fill);
      this.doc.roundedRect(MARGIN, this.y + 1, 18, 5, 1, 1, "F");
      this.micro(badge, MARGIN + 9 - this.width(badge, 5.6, true, 0.3) / 2, this.y + 4.4, { size: 5.6, colour: ink, spacing: 0.3 });
      this.font(size, false, COLOURS.text);
      lines.forEach((line, i) => this.text(line, MARGIN + 22, this.y + 4.4 + i * lineH));
      this.y += height;
      this.line(MARGIN, this.y, PAGE_W - MARGIN, this.y, COLOURS.rowLine);
    }
    this.y += 3;
  }

  settingsColumns(groups: readonly { title: string; rows: readonly ReportLabelValue[] }[]): void {
    const colW = 85;
    const gap = 8;
    let start = this.y;
    const ys = [start, start];
    for (const group of groups) {
      const h = 6 + group.rows.length * 4.6 + 4;
      let col = ys[0] <= ys[1] ? 0 : 1;
      if (ys[col] + h > BOTTOM) {
        const other = 1 - col;
        if (ys[other] + h <= BOTTOM) col = other;
        else {
          this.label = this.baseLabel;
          this.newPage();
          start = this.y;
          ys[0] = ys[1] = start;
          col = 0;
        }
      }
      const x = MARGIN + col * (colW + gap);
      let y = ys[col];
      this.micro(group.title, x, y + 3);
      this.line(x, y + 4.5, x + colW, y + 4.5);
      y += 6;
      for (const row of group.rows) {
        this.font(7.4, false, COLOURS.muted);
        this.text(this.fit(row.label, colW * 0.58, 7.4), x, y + 3.2);
        this.font(7.4, true, COLOURS.title);
        this.text(this.fit(row.value, colW * 0.4, 7.4, true), x + colW, y + 3.2, { align: "right" });
        y += 4.6;
      }
      ys[col] = y + 4;
    }
    this.y = Math.max(ys[0], ys[1]) + 2;
  }

  // ---- footers ----

  footers(): void {
    const total = this.doc.getNumberOfPages();
    for (let page = 2; page <= total; page++) {
      this.doc.setPage(page);
      this.line(MARGIN, FOOTER_Y, PAGE_W - MARGIN, FOOTER_Y);
      this.logo(MARGIN, FOOTER_Y + 2, 3, COLOURS.cover);
      this.font(6, true, COLOURS.label);
      this.text(this.fit(this.planName, 70, 6, true), PAGE_W / 2, FOOTER_Y + 4.3, { align: "center" });
      this.micro(`Page ${page} of ${total}`, PAGE_W - MARGIN, FOOTER_Y + 4.3, { size: 6, spacing: 0.4, align: "right" });
    }
  }
}
