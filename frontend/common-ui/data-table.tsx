import type { KeyboardEvent, MouseEvent, ReactNode } from "react";

import { cx } from "./class-names";
import { Icon } from "./icon";

export interface DataColumn {
  key: string;
  label: ReactNode;
  unit?: string;
  align?: "left" | "center" | "right";
}

export interface DataRow {
  id: string;
  data: Readonly<Record<string, ReactNode>>;
  /** The colour of the row's rail. */
  color?: string;
  /** A warning text: the row gets a warning button in the last column. */
  warning?: string;
}

export interface DataTableProps {
  columns: readonly DataColumn[];
  rows: readonly DataRow[];
  onRowClick?: (row: DataRow) => void;
  onWarningClick?: (row: DataRow) => void;
  selectedId?: string | null;
  stickyHeader?: boolean;
  label?: string;
  className?: string;
}

// A press on a control inside a row belongs to that control, not to the row.
function fromInnerControl(target: EventTarget | null, row: HTMLElement): boolean {
  const control = (target as HTMLElement | null)?.closest?.("button, a, input, select, textarea, [role='button']");
  return !!control && control !== row && row.contains(control);
}

export function DataTable({ columns, rows, onRowClick, onWarningClick, selectedId, stickyHeader, label, className }: DataTableProps) {
  const hasRail = rows.some((row) => row.color);
  const hasWarnings = rows.some((row) => row.warning);
  const clickable = onRowClick !== undefined;

  const onClick = (event: MouseEvent<HTMLTableRowElement>, row: DataRow) => {
    if (fromInnerControl(event.target, event.currentTarget)) return;
    onRowClick?.(row);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTableRowElement>, row: DataRow) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onRowClick?.(row);
  };

  return (
    <div className={cx("table-wrap", className)}>
      <table className="table" aria-label={label}>
        <thead className={cx(stickyHeader && "table-header--sticky")}>
          <tr>
            {hasRail ? <th className="table-rail" aria-hidden="true" /> : null}
            {columns.map((column) => (
              <th key={column.key} scope="col" className={cx(column.align && `table-cell--${column.align}`)}>
                {column.label}
                {column.unit ? <span className="table-unit"> ({column.unit})</span> : null}
              </th>
            ))}
            {hasWarnings ? (
              <th scope="col" className="table-warning-cell">
                <span className="visually-hidden">Warning</span>
              </th>
            ) : null}
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr
              key={row.id}
              className={cx(clickable && "table-row--clickable", row.id === selectedId && "table-row--selected")}
              tabIndex={clickable ? 0 : undefined}
              aria-selected={clickable && selectedId !== undefined ? row.id === selectedId : undefined}
              onClick={clickable ? (event) => onClick(event, row) : undefined}
              onKeyDown={clickable ? (event) => onKeyDown(event, row) : undefined}
            >
              {hasRail ? (
                <td className="table-rail" aria-hidden="true">
                  {row.color ? <span className="table-rail__bar" style={{ background: row.color }} /> : null}
                </td>
              ) : null}
              {columns.map((column) => (
                <td key={column.key} className={cx(column.align && `table-cell--${column.align}`)}>
                  {row.data[column.key]}
                </td>
              ))}
              {hasWarnings ? (
                <td className="table-warning-cell">
                  {row.warning ? (
                    <button
                      type="button"
                      className="table-warning-btn"
                      aria-label={`View warning: ${row.warning}`}
                      title={row.warning}
                      onClick={(event) => {
                        event.stopPropagation();
                        onWarningClick?.(row);
                      }}
                    >
                      <Icon name="warning" size={16} />
                    </button>
                  ) : null}
                </td>
              ) : null}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
