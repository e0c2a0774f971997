// The Gases section's content: the plan's gas cards in display order, "Add gas mix", the gas dialog
// and the blending calculator, wired to the plan store.
import { useState } from "react";

import { GasesSection } from "../inputs/gases-section";
import { planMaximumDepth, usePlanInputs } from "../inputs/section-kit";
import { isPrimaryGas, type PlanGasMix } from "../plan-model";
import { usePlanStore } from "../plan-store";
import { BlendingCalculator } from "./blending-calculator";
import { GasCard, type GasConsumption } from "./gas-card";
import { GasMixWizard } from "./gas-mix-wizard";

// An edit replaces the gas: keys the saved mix leaves out (older limit keys among them) are cleared.
const REPLACED_KEYS: Partial<PlanGasMix> = {
  maxPpO2: undefined,
  ocMaxPpO2: undefined,
  ocDepthLimitM: undefined,
  ccMaxPpO2: undefined,
  ccDepthLimitM: undefined,
  switchDepth: undefined,
  dropDepthM: undefined,
  limitsOc: undefined,
  limitsCcr: undefined,
};

export interface GasesPanelProps {
  /** Consumption per gas id, as the results views give it. */
  consumption?: Record<number, GasConsumption>;
}

export function GasesPanel({ consumption }: GasesPanelProps) {
  const gasMixes = usePlanStore((state) => state.gasMixes);
  const levels = usePlanStore((state) => state.levels);
  const config = usePlanStore((state) => state.config);
  const addGasMix = usePlanStore((state) => state.addGasMix);
  const updateGasMix = usePlanStore((state) => state.updateGasMix);
  const removeGasMix = usePlanStore((state) => state.removeGasMix);
  const { computedMaxDepthM } = usePlanInputs();
  const [wizard, setWizard] = useState<{ open: boolean; editing: PlanGasMix | null }>({ open: false, editing: null });
  const [blending, setBlending] = useState<PlanGasMix | null>(null);

  const planMaxDepthM = planMaximumDepth(computedMaxDepthM, levels);
  const rebreather = config.ccrMode === true;
  const editing = wizard.editing;
  const others = gasMixes.filter((mix) => mix.id !== editing?.id);
  const otherBottom = others.find((mix) => mix.useType === "Bottom Gas");
  const conditions = { planMaxDepthM, waterType: config.waterType, altitudeM: config.altitude };

  return (
    <GasesSection
      onAddGas={() => setWizard({ open: true, editing: null })}
      renderGas={(mix) => (
        <GasCard
          mix={mix}
          {...conditions}
          canRemove={gasMixes.length > 1}
          onEdit={() => setWizard({ open: true, editing: mix })}
          onBlend={() => setBlending(mix)}
          onRemove={() => removeGasMix(mix.id)}
          consumption={consumption?.[mix.id]}
        />
      )}
    >
      <GasMixWizard
        open={wizard.open}
        editing={editing}
        {...conditions}
        rebreather={rebreather}
        hasBackGas={!rebreather && others.some((mix) => isPrimaryGas(mix))}
        usedColors={others.map((mix) => mix.color)}
        bottomGasO2={otherBottom ? otherBottom.o2 : null}
        onSave={(mix) => {
          if (editing) updateGasMix(editing.id, { ...REPLACED_KEYS, ...mix });
          else addGasMix(mix);
        }}
        onClose={() => setWizard((previous) => ({ ...previous, open: false }))}
      />
      <BlendingCalculator open={blending !== null} gas={blending} onClose={() => setBlending(null)} />
    </GasesSection>
  );
}
