// The tissue saturation graph: the leading compartment's use of its window over a heat map of every
// compartment's load, drawn with ECharts (SVG) from the column geometry, with a reading by pointer
// or keys and a table view of the same data.
import * as echarts from "echarts";
import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";

import { Button } from "../common-ui/button";
import { chartTokens } from "../common-ui/chart-tokens";
import { DataTable } from "../common-ui/data-table";
import { formatFixed } from "../common-ui/format";
import {
  BAND_GAP_PX,
  BAND_HEIGHT_PX,
  bandTop,
  bandY,
  columnSlots,
  compartmentName,
  halfTimeText,
  isOverLimit,
  LIMIT_LABELS,
  loadColour,
  rampStops,
  spokenTissues,
  TIME_LABELS_PX,
  TISSUE_MARGIN,
  tissueRowHeight,
  tissueTimeStep,
  windowPercentText,
  type LimitKind,
  type TissueCell,
  type TissueColumn,
} from "./tissue-columns";

export const NO_TISSUE_DATA = "Run plan for tissue data";

export interface TissueGraphProps {
  columns: readonly TissueColumn[];
  gfLow?: number;
  gfHigh?: number;
  limit?: LimitKind;
}

const leadingOf = (column: TissueColumn): TissueCell | undefined => column.tissues.find((cell) => cell.isLeading) ?? column.tissues[0];
const controllingOf = (column: TissueColumn): TissueCell | undefined => column.tissues.find((cell) => cell.isControlling === true);
const compartmentText = (cell: TissueCell) => `${compartmentName(cell.compartment)} (${halfTimeText(cell.halfTimeMin)} ½t)`;

/** The spoken reading of one column. */
export function spokenColumn(column: TissueColumn, limit: LimitKind): string {
  const leading = leadingOf(column);
  const controlling = controllingOf(column);
  const load = leading?.saturationPercent ?? Number.NaN;
  let text = `${formatFixed(column.timeMin, 0)} min, ${formatFixed(column.depthM, 1)} m. Leading ${leading ? compartmentName(leading.compartment) : "-"}, load ${formatFixed(load, 1)} % of limit`;
  if (isOverLimit(load)) text += ", over the limit";
  text += `. ${LIMIT_LABELS[limit].window === "GF window" ? "GF window" : "MPTT window"} used ${windowPercentText(column.leadingGfPercent)}`;
  if (controlling && leading && controlling.compartment !== leading.compartment) text += `, set by ${compartmentName(controlling.compartment)}`;
  return `${text}.`;
}

/** The graph's drawing for `width` px, with column `selected` outlined, its height and column slots. */
export function tissueGraphOption(columns: readonly TissueColumn[], width: number, props: TissueGraphProps, selected: number | null) {
  const tokens = chartTokens();
  const stops = rampStops([tokens["tissue-seq-0"], tokens["tissue-seq-1"], tokens["tissue-seq-2"]]);
  const ink = tokens["chart-ink"] || "#a9b6c9";
  const over = tokens["tissue-over"] || "#e88585";
  const hatch = tokens["tissue-over-hatch"] || "#091730";
  const accent = tokens.accent || "#4a9eca";
  const amber = tokens["chart-amber"] || "#f0a040";
  const mvalue = tokens["chart-mvalue"] || ink;
  const compartments = Math.max(...columns.map((column) => column.tissues.length));
  const rowHeight = tissueRowHeight(compartments);
  const slots = columnSlots(columns, width);
  const top = bandTop(columns);
  const gridTop = BAND_HEIGHT_PX + BAND_GAP_PX;
  const right = width - TISSUE_MARGIN.right;
  const elements: Record<string, unknown>[] = [];
  const font = { fontSize: 11, fontFamily: "sans-serif" };
  // The middle of the column's slot; its cell is drawn 0.5 px narrower.
  const centre = (index: number) => slots[index].x + (slots[index].width + 0.5) / 2;

  // The band: 0 and 100 lines, the gradient factors, the leading share as area and line.
  const y0 = bandY(0, top);
  const y100 = bandY(100, top);
  elements.push({ type: "line", silent: true, shape: { x1: TISSUE_MARGIN.left, y1: y0, x2: right, y2: y0 }, style: { stroke: mvalue, opacity: 0.3 } });
  elements.push({ type: "line", silent: true, shape: { x1: TISSUE_MARGIN.left, y1: y100, x2: right, y2: y100 }, style: { stroke: mvalue, lineDash: [1, 3] } });
  elements.push({ type: "text", silent: true, x: TISSUE_MARGIN.left - 6, y: y0, style: { text: "0", fill: ink, align: "right", verticalAlign: "middle", ...font } });
  elements.push({ type: "text", silent: true, x: TISSUE_MARGIN.left - 6, y: y100, style: { text: "100", fill: ink, align: "right", verticalAlign: "middle", ...font } });
  for (const [value, label, colour] of [[props.gfLow, "Lo", accent], [props.gfHigh, "Hi", amber]] as const) {
    if (typeof value !== "number" || !Number.isFinite(value)) continue;
    const y = bandY(value, top);
    elements.push({ type: "line", silent: true, shape: { x1: TISSUE_MARGIN.left, y1: y, x2: right, y2: y }, style: { stroke: colour, lineDash: [4, 3] } });
    elements.push({ type: "text", silent: true, x: right + 4, y, style: { text: label, fill: colour, align: "left", verticalAlign: "middle", ...font } });
  }
  const share = columns.map((column, index) => [centre(index), bandY(column.leadingGfPercent, top)]);
  if (share.length > 0) {
    elements.push({ type: "polygon", silent: true, shape: { points: [[share[0][0], y0], ...share, [share[share.length - 1][0], y0]] }, style: { fill: accent, opacity: 0.1 } });
    elements.push({ type: "polyline", silent: true, shape: { points: share }, style: { stroke: accent, lineWidth: 1.5, fill: "none" } });
  }
  elements.push({
    type: "text",
    silent: true,
    x: TISSUE_MARGIN.left,
    y: 4,
    style: { text: `Leading compartment, % of ${props.limit === "mptt" ? "MPTT" : "GF"} window`, fill: ink, align: "left", verticalAlign: "top", ...font },
  });

  // The heat map, the leading compartment's path and the row labels.
  columns.forEach((column, index) => {
    const slot = slots[index];
    for (const cell of column.tissues) {
      const y = gridTop + cell.compartment * rowHeight;
      const overLimit = isOverLimit(cell.saturationPercent);
      elements.push({
        type: "rect",
        silent: true,
        shape: { x: slot.x, y, width: slot.width, height: Math.max(0.5, rowHeight - 1) },
        style: overLimit
          ? { fill: { image: hatchPattern(over, hatch), repeat: "repeat" } as unknown as string }
          : { fill: loadColour(cell.saturationPercent, stops) },
      });
    }
  });
  const leadingPath = columns.map((column, index) => {
    const leading = leadingOf(column);
    return [centre(index), gridTop + (leading?.compartment ?? 0) * rowHeight + rowHeight / 2];
  });
  if (leadingPath.length > 1) elements.push({ type: "polyline", silent: true, shape: { points: leadingPath }, style: { stroke: "#ffffff", opacity: 0.35, lineWidth: 1, fill: "none" } });
  const every = Math.max(1, Math.round(columns.length / 40));
  const radius = Math.min(3, Math.max(1.5, (0.4 * (width - 92)) / columns.length), 0.35 * rowHeight);
  leadingPath.forEach((point, index) => {
    if (index % every === 0) elements.push({ type: "circle", silent: true, shape: { cx: point[0], cy: point[1], r: radius }, style: { fill: "#ffffff", opacity: 0.8 } });
  });
  for (const cell of columns[0].tissues) {
    elements.push({
      type: "text",
      silent: true,
      x: TISSUE_MARGIN.left - 6,
      y: gridTop + cell.compartment * rowHeight + rowHeight / 2,
      style: { text: rowHeight >= 28 ? `${compartmentName(cell.compartment)}\n${halfTimeText(cell.halfTimeMin)}` : `${compartmentName(cell.compartment)} ${halfTimeText(cell.halfTimeMin)}`, fill: ink, align: "right", verticalAlign: "middle", fontSize: 10 },
    });
  }

  // Time labels.
  const last = columns[columns.length - 1].timeMin;
  const first = columns[0].timeMin;
  const span = Math.max(1e-6, last - first + (columns.length > 1 ? (last - first) / (columns.length - 1) : 1));
  const step = tissueTimeStep(last);
  const labelsY = gridTop + compartments * rowHeight + 6;
  for (let time = 0; time <= last + 1e-9; time += step) {
    if (time < first) continue;
    const x = TISSUE_MARGIN.left + ((time - first) / span) * (width - 92);
    if (x > right - 18) continue;
    elements.push({ type: "text", silent: true, x, y: labelsY, style: { text: String(time), fill: ink, align: "center", verticalAlign: "top", ...font } });
  }
  elements.push({ type: "text", silent: true, x: right, y: labelsY, style: { text: "min", fill: ink, align: "left", verticalAlign: "top", ...font } });

  if (selected !== null && slots[selected]) {
    const slot = slots[selected];
    elements.push({ type: "rect", silent: true, shape: { x: slot.x - 1, y: gridTop - 1, width: slot.width + 2, height: compartments * rowHeight + 1 }, style: { fill: "none", stroke: "#ffffff", lineWidth: 1.5 } });
    elements.push({ type: "line", silent: true, shape: { x1: centre(selected), y1: 18, x2: centre(selected), y2: y0 }, style: { stroke: accent, lineDash: [2, 2] } });
  }

  const height = gridTop + compartments * rowHeight + TIME_LABELS_PX;
  return { option: { animation: false, graphic: { elements } }, height, slots };
}

// A 6 px pattern of 2 px hatch lines at 45° over the over-limit colour.
function hatchPattern(fill: string, line: string): string {
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="6" height="6"><rect width="6" height="6" fill="${fill}"/><path d="M-1 7L7 -1M-1 1L1 -1M5 7L7 5" stroke="${line}" stroke-width="2"/></svg>`;
  return `data:image/svg+xml;utf8,${encodeURIComponent(svg)}`;
}

export function TissueGraph({ columns, gfLow, gfHigh, limit = "gf" }: TissueGraphProps) {
  const wrap = useRef<HTMLDivElement>(null);
  const surface = useRef<HTMLDivElement>(null);
  const chart = useRef<echarts.ECharts | null>(null);
  const [width, setWidth] = useState(0);
  const [selected, setSelected] = useState<number | null>(null);
  const [asTable, setAsTable] = useState(false);
  const labels = LIMIT_LABELS[limit];
  const spoken = spokenTissues([...columns], limit);

  useEffect(() => {
    const element = wrap.current;
    if (!element) return;
    const measure = () => setWidth(element.clientWidth);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  useEffect(() => setSelected(null), [columns.length, columns.at(-1)?.timeMin]);

  const drawn = useMemo(
    () => (columns.length > 0 && width > 0 ? tissueGraphOption(columns, width, { columns, gfLow, gfHigh, limit }, selected) : null),
    [columns, width, gfLow, gfHigh, limit, selected],
  );
  useEffect(() => {
    const element = surface.current;
    if (!element || !drawn || asTable) return;
    if (!chart.current) chart.current = echarts.init(element, undefined, { renderer: "svg", width, height: drawn.height });
    else chart.current.resize({ width, height: drawn.height });
    chart.current.setOption(drawn.option, { notMerge: true });
  }, [drawn, asTable]);
  useEffect(() => () => chart.current?.dispose(), []);
  useEffect(() => {
    if (asTable) {
      chart.current?.dispose();
      chart.current = null;
    }
  }, [asTable]);

  if (columns.length === 0) return <p className="tissue-graph__empty">{NO_TISSUE_DATA}</p>;

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const lastIndex = columns.length - 1;
    const stride = event.shiftKey ? 10 : 1;
    const from = selected ?? -1;
    const moves: Record<string, () => number | null> = {
      ArrowRight: () => Math.min(lastIndex, from + stride),
      ArrowLeft: () => Math.max(0, (selected ?? 0) - stride),
      Home: () => 0,
      End: () => lastIndex,
      Escape: () => null,
    };
    if (!(event.key in moves)) return;
    event.preventDefault();
    setSelected(moves[event.key]());
  };
  const column = selected !== null ? columns[selected] : null;
  const leading = column ? leadingOf(column) : undefined;
  const controlling = column ? controllingOf(column) : undefined;
  const overLimit = column ? isOverLimit(leading?.saturationPercent ?? Number.NaN) || column.leadingGfPercent > 100 : false;
  const slot = selected !== null ? drawn?.slots[selected] : undefined;
  const cardLeft = slot ? (slot.x + slot.width + 8 + 236 > width ? Math.max(0, slot.x - 8 - 236) : slot.x + slot.width + 8) : 0;

  return (
    <div className="tissue-graph" ref={wrap}>
      <div className="tissue-graph__bar">
        <div className="tissue-graph__legend">
          <span>Compartment load, % of limit</span>
          <span>0</span>
          <span className="tissue-graph__ramp" aria-hidden="true" />
          <span>100</span>
          <span className="tissue-graph__over-swatch" aria-hidden="true" />
          <span>Over limit</span>
        </div>
        <Button variant="secondary" small onClick={() => setAsTable(!asTable)}>
          {asTable ? "Show chart" : "Show table"}
        </Button>
      </div>
      {asTable ? (
        <DataTable
          label="Tissue saturation table"
          stickyHeader
          columns={[
            { key: "time", label: "Time", unit: "min" },
            { key: "depth", label: "Depth", unit: "m" },
            { key: "leading", label: "Leading" },
            { key: "load", label: "Load", unit: "% of limit" },
            { key: "window", label: labels.short, unit: "% used" },
          ]}
          rows={columns.map((entry, index) => {
            const lead = leadingOf(entry);
            const load = lead?.saturationPercent ?? Number.NaN;
            return {
              id: `c${index}`,
              data: {
                time: formatFixed(entry.timeMin, 0),
                depth: formatFixed(entry.depthM, 1),
                leading: lead ? `${compartmentName(lead.compartment)} (${halfTimeText(lead.halfTimeMin)})` : "-",
                load: isOverLimit(load) ? <strong className="tissue-graph__over">{`▲ ${formatFixed(load, 1)}`}</strong> : formatFixed(load, 1),
                window: windowPercentText(entry.leadingGfPercent),
              },
            };
          })}
        />
      ) : (
        <div
          className="tissue-graph__plot"
          role="img"
          aria-label={spoken}
          tabIndex={0}
          onKeyDown={onKeyDown}
          onPointerMove={(event) => {
            const rect = surface.current?.getBoundingClientRect();
            if (!rect || !drawn) return;
            const x = event.clientX - rect.left;
            let index: number | null = null;
            drawn.slots.forEach((entry, i) => {
              if (entry.x <= x) index = i;
            });
            setSelected(x < TISSUE_MARGIN.left || x > width - TISSUE_MARGIN.right ? null : index);
          }}
          onPointerLeave={() => setSelected(null)}
        >
          <div ref={surface} className="tissue-graph__surface" style={{ width: "100%", height: drawn?.height ?? 0 }} />
          {column && leading ? (
            <div className={`tissue-graph__card${overLimit ? " tissue-graph__card--over" : ""}`} style={{ left: cardLeft }}>
              <p className="tissue-graph__card-title">{`${formatFixed(column.timeMin, 0)} min · ${formatFixed(column.depthM, 1)} m`}</p>
              <dl>
                <dt>LEADING</dt>
                <dd>{compartmentText(leading)}</dd>
                <dt>LOAD</dt>
                <dd>{`${formatFixed(leading.saturationPercent, 1)} % of limit`}</dd>
                <dt>{labels.used}</dt>
                <dd>{windowPercentText(column.leadingGfPercent)}</dd>
                {controlling && controlling.compartment !== leading.compartment ? (
                  <>
                    <dt>SETS CEILING</dt>
                    <dd>{compartmentText(controlling)}</dd>
                  </>
                ) : null}
              </dl>
              {overLimit ? <p className="tissue-graph__over">▲ OVER LIMIT</p> : null}
            </div>
          ) : null}
        </div>
      )}
      <div className="visually-hidden" aria-live="polite">
        {column ? spokenColumn(column, limit) : ""}
      </div>
    </div>
  );
}
