// The levels of the dive: depth, bottom time and an optional label per level.
import { useEffect, useRef } from "react";

import { Button, Card, NumberField, TextField } from "../../common-ui";
import { nextId } from "../plan-model";
import { usePlanStore } from "../plan-store";
import { inputRefusal } from "./gating";
import { ReadOnlyNotice, ReadOnlyRows, usePlanInputs } from "./section-kit";

/** The engine's refusal of one level's depth or time ("Level 2 depth must be …"), by level number. */
export function levelFieldRefusal(refusal: string | null | undefined, levelNumber: number, field: "depth" | "time"): string | null {
  if (typeof refusal !== "string") return null;
  const found = /^Level (\d+) (depth|time) /.exec(refusal);
  return found && Number(found[1]) === levelNumber && found[2] === field ? refusal : null;
}

export function ProfileSection() {
  const levels = usePlanStore((state) => state.levels);
  const planError = usePlanStore(inputRefusal);
  const addLevel = usePlanStore((state) => state.addLevel);
  const updateLevel = usePlanStore((state) => state.updateLevel);
  const removeLevel = usePlanStore((state) => state.removeLevel);
  const { readOnly, readOnlyNotice } = usePlanInputs();
  const list = useRef<HTMLDivElement>(null);
  const focusLevel = useRef<number | null>(null);

  useEffect(() => {
    const id = focusLevel.current;
    if (id === null) return;
    const input = list.current?.querySelector<HTMLInputElement>(`input[data-level-depth="${id}"]`);
    if (!input) return;
    focusLevel.current = null;
    input.focus();
    input.select();
  }, [levels]);

  if (readOnly) {
    return (
      <div className="plan-section-stack">
        <ReadOnlyNotice text={readOnlyNotice} />
        <ReadOnlyRows
          rows={levels.map((level, index) => ({
            label: level.label.trim() !== "" ? level.label : `Level ${index + 1}`,
            value: `${level.depth} m · ${level.bottomTime} min`,
          }))}
        />
      </div>
    );
  }

  const add = () => {
    focusLevel.current = nextId(levels);
    addLevel();
  };

  return (
    <div className="plan-section-stack" ref={list}>
      {levels.map((level, index) => (
        <Card
          key={level.id}
          className="plan-level-card"
          title={
            <span className="plan-card-title">
              {`Level ${index + 1}`}
              {level.label.trim() !== "" ? <span className="plan-card-title__sub">{level.label}</span> : null}
            </span>
          }
          action={<Button variant="ghost" small icon="trash" aria-label="Remove level" title="Remove level" onClick={() => removeLevel(level.id)} />}
        >
          <div className="plan-fields">
            <NumberField
              label="Depth"
              unit="m"
              step={0.1}
              min={1}
              requiredMessage="Enter a depth"
              rangeMessage="Depth must be at least 1 m"
              error={levelFieldRefusal(planError, index + 1, "depth")}
              value={level.depth}
              onCommit={(depth) => updateLevel(level.id, { depth })}
              data-level-depth={level.id}
            />
            <NumberField
              label="Bottom Time"
              unit="min"
              integer
              min={0}
              requiredMessage="Enter a bottom time"
              rangeMessage="Bottom time cannot be negative"
              error={levelFieldRefusal(planError, index + 1, "time")}
              value={level.bottomTime}
              onCommit={(bottomTime) => updateLevel(level.id, { bottomTime })}
            />
            <TextField
              label="Label (optional)"
              placeholder="e.g., wreck bottom"
              value={level.label}
              onChange={(event) => updateLevel(level.id, { label: event.target.value })}
            />
          </div>
        </Card>
      ))}
      <div>
        <Button variant="secondary" icon="plus" onClick={add}>
          Add level
        </Button>
      </div>
    </div>
  );
}
