// The strip of key figures above every review view.
import type { PlanSummary } from "../planner/engine-types";
import { keyFigures } from "./key-figures";

export function KeyFigureStrip({ summary }: { summary: PlanSummary | null | undefined }) {
  const figures = keyFigures(summary);
  if (figures.length === 0) return null;
  return (
    <dl className="key-figures" aria-label="Key figures">
      {figures.map((figure) => (
        <div key={figure.id} className="key-figure" data-figure={figure.id}>
          <dt className="key-figure__label">{figure.label}</dt>
          <dd className="key-figure__value">
            {figure.value}
            {figure.unit ? <span className="key-figure__unit"> {figure.unit}</span> : null}
            {figure.bar ? (
              <span className={`key-figure__bar key-figure__bar--${figure.bar.tone}`} aria-hidden="true">
                <span style={{ width: `${Math.min(100, Math.max(0, figure.bar.percent))}%` }} />
              </span>
            ) : null}
          </dd>
        </div>
      ))}
    </dl>
  );
}
