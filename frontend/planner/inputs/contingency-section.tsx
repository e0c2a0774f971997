// The overrun table: each row re-plans the dive with the bottom stay longer and deeper.
import { Button, NumberField } from "../../common-ui";
import type { PlannerOverrunConfig } from "../plan-model";
import { FieldGroup, Hint, OnOff, useConfig } from "./section-kit";

export const MAX_OVERRUN_ROWS = 6;
export const OVERRUN_LIMIT_TEXT = "6 rows is the planner's limit";

export function ContingencySection() {
  const [config, update] = useConfig();
  const table: PlannerOverrunConfig = config.overrunConfig ?? { enabled: false, rows: [] };
  const rows = table.rows ?? [];
  const full = rows.length >= MAX_OVERRUN_ROWS;
  const setTable = (patch: Partial<PlannerOverrunConfig>) => update({ overrunConfig: { ...table, rows, ...patch } });
  const setRow = (index: number, patch: Partial<PlannerOverrunConfig["rows"][number]>) =>
    setTable({ rows: rows.map((row, i) => (i === index ? { ...row, ...patch } : row)) });

  return (
    <FieldGroup note="Each row re-plans the dive with the bottom stay longer and deeper by its amounts. The primary schedule never moves; the scenarios appear in the Review step.">
      <OnOff label="Contingency" value={table.enabled === true} onChange={(enabled) => setTable({ enabled })} />
      {rows.map((row, index) => (
        <div key={index} className="plan-row">
          <NumberField
            className="plan-row__cell"
            label="+ min over"
            aria-label={`Row ${index + 1}: + min over`}
            unit="min"
            min={0}
            step={1}
            value={row.extraTimeMin}
            onCommit={(extraTimeMin) => setRow(index, { extraTimeMin })}
          />
          <NumberField
            className="plan-row__cell"
            label="+ m over"
            aria-label={`Row ${index + 1}: + m over`}
            unit="m"
            min={0}
            step={1}
            value={row.extraDepthM}
            onCommit={(extraDepthM) => setRow(index, { extraDepthM })}
          />
          <Button
            variant="ghost"
            small
            icon="trash"
            className="plan-row__remove"
            aria-label="Remove row"
            title="Remove row"
            onClick={() => setTable({ rows: rows.filter((_, i) => i !== index) })}
          />
        </div>
      ))}
      <div>
        <Button
          variant="secondary"
          small
          icon="plus"
          disabled={full}
          title={full ? OVERRUN_LIMIT_TEXT : undefined}
          onClick={() => {
            if (!full) setTable({ rows: [...rows, { extraTimeMin: 5, extraDepthM: 3 }] });
          }}
        >
          Add overrun
        </Button>
      </div>
      {full ? <Hint>{`${OVERRUN_LIMIT_TEXT}.`}</Hint> : null}
    </FieldGroup>
  );
}
