// The schedule table of a step list in one of the three presets.
import type { ReactNode } from "react";

import { chartTokens } from "../common-ui/chart-tokens";
import { DataTable, type DataColumn, type DataRow } from "../common-ui/data-table";
import { EmptyState } from "../common-ui/empty-state";
import type { GasWaypointRow } from "../planner/engine-types";
import type { ChartStep } from "./chart-step";
import type { HeldWarning } from "./plan-results";
import {
  EMPTY_SCHEDULE_TEXT,
  scheduleColumns,
  scheduleRows,
  type CellFlag,
  type ScheduleColours,
  type SchedulePreset,
  type ScheduleRow,
} from "./schedule";

export interface ScheduleTableProps {
  steps: readonly ChartStep[];
  preset?: SchedulePreset;
  waypoints?: readonly GasWaypointRow[] | null;
  warnings?: readonly HeldWarning[] | null;
  /** Column keys to show, in the preset's order. */
  columns?: readonly string[] | null;
  onWarningClick?: (message: string) => void;
  label?: string;
}

/** A colour at a share of its strength, for a faint tint. */
export function tint(colour: string, share: number): string {
  const hex = /^#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(colour.trim());
  if (!hex) return `color-mix(in srgb, ${colour} ${share * 100}%, transparent)`;
  const [r, g, b] = [hex[1], hex[2], hex[3]].map((part) => parseInt(part, 16));
  return `rgba(${r}, ${g}, ${b}, ${share})`;
}

export function scheduleColours(): ScheduleColours {
  const tokens = chartTokens();
  return {
    surface: tokens["chart-ink"] ? tint(tokens["chart-ink"], 0.08) : undefined,
    stop: tokens["chart-stop"] || undefined,
    level: tokens.accent || undefined,
    line: tokens.line || undefined,
  };
}

function FlaggedCell({ text, flag }: { text: string; flag: CellFlag }) {
  return (
    <span className={`schedule-flag schedule-flag--${flag.severity}`} title={flag.message}>
      {text}
      <span className="schedule-flag__glyph" aria-hidden="true">
        {flag.severity === "error" ? "▲" : "△"}
      </span>
      <span className="visually-hidden"> ({flag.message})</span>
    </span>
  );
}

function cellsOf(row: ScheduleRow): Record<string, ReactNode> {
  const cells: Record<string, ReactNode> = {};
  for (const [key, text] of Object.entries(row.data)) {
    const flag = row.flags[key as keyof ScheduleRow["flags"]];
    if (flag) cells[key] = <FlaggedCell text={text ?? "-"} flag={flag} />;
    else if (key === "waypoint" && row.belowTurn) {
      cells[key] = (
        <span className="schedule-turn" title="Below turn pressure">
          {text} <span className="schedule-turn__tag">TURN</span>
        </span>
      );
    } else cells[key] = text;
  }
  return cells;
}

export function ScheduleTable({ steps, preset = "basic", waypoints, warnings, columns, onWarningClick, label }: ScheduleTableProps) {
  if (steps.length === 0) return <EmptyState icon="list" message={EMPTY_SCHEDULE_TEXT} />;
  const shown = scheduleColumns(preset, { steps, waypoints, subset: columns });
  const rows = scheduleRows(steps, shown, scheduleColours(), preset, waypoints, warnings);
  const dataColumns: DataColumn[] = shown.map((column) => ({ key: column.key, label: column.label, unit: column.unit }));
  const dataRows: DataRow[] = rows.map((row) => {
    const dataRow: DataRow = { id: row.id, data: cellsOf(row) };
    if (row.color) dataRow.color = row.color;
    if (row.warning) dataRow.warning = row.warning;
    return dataRow;
  });
  return (
    <DataTable
      className={`schedule-table schedule-table--${preset}`}
      columns={dataColumns}
      rows={dataRows}
      stickyHeader
      label={label ?? "Dive schedule"}
      onWarningClick={onWarningClick ? (row) => row.warning && onWarningClick(row.warning) : undefined}
    />
  );
}
