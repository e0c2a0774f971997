// Travel rates: the descent in segments and the three ascent rates.
import { Button, NumberField } from "../../common-ui";
import type { PlannerConfig } from "../plan-model";
import { usePlanStore } from "../plan-store";
import { FieldGroup, planMaximumDepth, ReadOnlyNotice, ReadOnlyRows, useConfig, usePlanInputs } from "./section-kit";

type Segment = PlannerConfig["descentSegments"][number];

/** The segments after "Add segment": the last one ends halfway to the maximum depth, an open-ended one follows. */
export function withAddedSegment(segments: readonly Segment[], maxDepthM: number): Segment[] {
  if (segments.length === 0) return [{ toDepthM: null, rateMPerMin: 20 }];
  const last = segments[segments.length - 1];
  const from = segments.length >= 2 ? (segments[segments.length - 2].toDepthM ?? 0) : 0;
  const end = Math.round((from + maxDepthM) / 2);
  return [...segments.slice(0, -1), { ...last, toDepthM: end }, { toDepthM: null, rateMPerMin: last.rateMPerMin }];
}

/** The segments without one; the new last segment runs to the maximum depth. */
export function withoutSegment(segments: readonly Segment[], index: number): Segment[] {
  if (segments.length <= 1) return [...segments];
  const kept = segments.filter((_, i) => i !== index);
  const last = kept.length - 1;
  return kept.map((segment, i) => (i === last ? { ...segment, toDepthM: null } : segment));
}

const ASCENT_ROWS = [
  { key: "maxDepthToFirstStop", from: "Max Depth", to: "First Stop" },
  { key: "betweenStops", from: "First Stop", to: "Last Stop" },
  { key: "lastStopToSurface", from: "Last Stop", to: "Surface" },
] as const;

export function TravelSection() {
  const [config, update] = useConfig();
  const levels = usePlanStore((state) => state.levels);
  const { readOnly, readOnlyNotice, computedMaxDepthM } = usePlanInputs();
  const segments = config.descentSegments ?? [];
  const fromText = (index: number) => (index === 0 ? "Surface" : `${segments[index - 1]?.toDepthM ?? 0} m`);
  const setSegment = (index: number, patch: Partial<Segment>) =>
    update({ descentSegments: segments.map((segment, i) => (i === index ? { ...segment, ...patch } : segment)) });

  if (readOnly) {
    return (
      <div className="plan-section-stack">
        <ReadOnlyNotice text={readOnlyNotice} />
        <ReadOnlyRows
          rows={[
            ...segments.map((segment, index) => ({
              label: `Descent ${fromText(index)} → ${segment.toDepthM === null ? "Max depth" : `${segment.toDepthM} m`}`,
              value: `${segment.rateMPerMin} m/min`,
            })),
            ...ASCENT_ROWS.map((row) => ({ label: `Ascent ${row.from} → ${row.to}`, value: `${config.ascentRates[row.key]} m/min` })),
          ]}
        />
      </div>
    );
  }

  return (
    <div className="plan-section-stack">
      <FieldGroup title="Descent">
        {segments.map((segment, index) => {
          const isLast = index === segments.length - 1;
          return (
            <div key={index} className="plan-row">
              <div className="plan-row__cell plan-static">
                <span className="plan-static__label">From</span>
                <span className="plan-static__value">{fromText(index)}</span>
              </div>
              {isLast ? (
                <div className="plan-row__cell plan-static">
                  <span className="plan-static__label">To</span>
                  <span className="plan-static__value">Max depth</span>
                </div>
              ) : (
                <NumberField
                  className="plan-row__cell"
                  label="To"
                  unit="m"
                  min={1}
                  step={1}
                  value={segment.toDepthM}
                  onCommit={(toDepthM) => setSegment(index, { toDepthM })}
                />
              )}
              <NumberField
                className="plan-row__cell"
                label="Rate (m/min)"
                unit="m/min"
                min={0.1}
                step={0.1}
                value={segment.rateMPerMin}
                onCommit={(rateMPerMin) => setSegment(index, { rateMPerMin })}
              />
              {segments.length > 1 ? (
                <Button
                  variant="ghost"
                  small
                  icon="trash"
                  className="plan-row__remove"
                  aria-label="Remove segment"
                  title="Remove segment"
                  onClick={() => update({ descentSegments: withoutSegment(segments, index) })}
                />
              ) : null}
            </div>
          );
        })}
        <div>
          <Button
            variant="secondary"
            small
            icon="plus"
            onClick={() => update({ descentSegments: withAddedSegment(segments, planMaximumDepth(computedMaxDepthM, levels)) })}
          >
            Add segment
          </Button>
        </div>
      </FieldGroup>
      <FieldGroup title="Ascent">
        {ASCENT_ROWS.map((row) => (
          <NumberField
            key={row.key}
            label={`${row.from} → ${row.to}`}
            unit="m/min"
            min={0.1}
            step={0.1}
            value={config.ascentRates[row.key]}
            onCommit={(rate) => update({ ascentRates: { ...config.ascentRates, [row.key]: rate } })}
          />
        ))}
      </FieldGroup>
    </div>
  );
}
