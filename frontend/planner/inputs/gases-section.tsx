// The plan's gas mixes in display order, each as its card, and "Add gas mix".
import type { ReactNode } from "react";

import { Button } from "../../common-ui";
import type { PlanGasMix } from "../plan-model";
import { usePlanStore } from "../plan-store";
import { gasDisplayOrder } from "./gas-order";

export interface GasesSectionProps {
  /** Draws one gas; the plain row when not given. */
  renderGas?: (mix: PlanGasMix) => ReactNode;
  onAddGas?: () => void;
  /** Below the cards (the gas dialogs). */
  children?: ReactNode;
}

export function GasesSection({ renderGas, onAddGas, children }: GasesSectionProps) {
  const gasMixes = usePlanStore((state) => state.gasMixes);
  const ordered = gasDisplayOrder(gasMixes);
  return (
    <div className="plan-section-stack">
      <div className="plan-gas-list">
        {ordered.map((mix) =>
          renderGas ? (
            <div key={mix.id}>{renderGas(mix)}</div>
          ) : (
            <div key={mix.id} className="plan-gas-row">
              <span className="plan-gas-row__dot" style={{ background: mix.color }} aria-hidden="true" />
              <span className="plan-gas-row__name">{mix.name}</span>
              <span className="plan-gas-row__role">{mix.useType}</span>
            </div>
          ),
        )}
      </div>
      <div>
        <Button variant="secondary" icon="plus" onClick={onAddGas} disabled={!onAddGas}>
          Add gas mix
        </Button>
      </div>
      {children}
    </div>
  );
}
