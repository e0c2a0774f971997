// Shown wherever a view would draw a schedule the engine could not make.
import { Card } from "../common-ui/card";
import type { PlanUnresolvable } from "../planner/engine-types";

export function UnresolvableCard({ title, unresolvable }: { title: string; unresolvable: PlanUnresolvable }) {
  const depth = unresolvable.depthM;
  return (
    <Card className="unresolvable-card" title={title} action={<span className="result-pill result-pill--neutral">No schedule</span>}>
      <p className="unresolvable-card__detail">{unresolvable.detail}</p>
      {typeof depth === "number" && Number.isFinite(depth) ? (
        <p className="unresolvable-card__depth">Ascent held at {Math.round(depth) + 0} m</p>
      ) : null}
    </Card>
  );
}
