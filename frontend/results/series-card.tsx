// The Overview tab's repetitive-dive series card: the earlier dives of the day, the surface
// intervals between them, and what this dive inherits from them.
import { useStore } from "zustand";

import { Card } from "../common-ui/card";
import { seriesCard } from "./review-model";
import type { ReviewStore } from "./review-tabs";

export function SeriesCardView({ store }: { store: ReviewStore }) {
  const series = useStore(store, (state) => state.planSeries);
  const card = seriesCard(series);
  if (!card) return null;
  return (
    <Card title={card.title} icon="clock" className="series-card">
      <p className="series-card__intro">{card.intro}</p>
      <ol className="series-card__timeline">
        {card.timeline.map((entry, index) =>
          entry.kind === "interval" ? (
            <li key={index} className="series-card__interval">
              {entry.text}
            </li>
          ) : (
            <li key={index} className={`series-card__dive${entry.thisDive ? " series-card__dive--this" : ""}`}>
              <span className="series-card__dive-title">{entry.title}</span>
              {entry.thisDive ? <span className="result-pill series-card__tag">This dive</span> : null}
              <span className="series-card__facts">
                <span>{entry.start}</span>
                <span>{entry.depth}</span>
                <span>{entry.runtime}</span>
              </span>
            </li>
          ),
        )}
      </ol>
      <p className="series-card__fresh">{card.freshText}</p>
      <dl className="series-card__figures">
        <div>
          <dt>Entry tension</dt>
          <dd>{card.entryTension}</dd>
        </div>
        <div>
          <dt>Fully desaturated</dt>
          <dd>{card.fullyDesaturated}</dd>
        </div>
        {card.totals.map((row) => (
          <div key={row.label}>
            <dt>{row.label}</dt>
            <dd>{row.value}</dd>
          </div>
        ))}
      </dl>
    </Card>
  );
}
