// Isobaric counter-diffusion limits for gas switches; only meaningful when a gas carries helium.
import { NumberField } from "../../common-ui";
import { defaultPlannerConfig, type PlannerIcdConfig } from "../plan-model";
import { usePlanStore } from "../plan-store";
import { FieldGroup, OnOff, ReadOnlyNotice, ReadOnlyRows, useConfig, usePlanInputs } from "./section-kit";

export const NO_HELIUM_TEXT =
  "Isobaric counter-diffusion applies to helium mixes. ICD checks activate when a gas in this plan carries helium. Add a trimix or heliox mix to configure them.";
export const LIMIT_DISABLED_TITLE = "Turn the check on to set its limit";

type CheckKey = "checkN2FractionIncrease" | "checkHeFractionDecrease" | "checkPpn2Increase" | "checkPpheDecrease" | "checkEadConsistency";
type LimitKey = "maxN2FractionIncrease" | "maxHeFractionDecrease" | "maxPpn2Increase" | "maxPpheDecrease" | "eadToleranceM";

const CARDS: { title: string; checks: { check: CheckKey; limit: LimitKey; label: string; limitLabel: string; unit: string; step: number; readOnly: (v: number) => string }[] }[] = [
  {
    title: "Composition",
    checks: [
      { check: "checkN2FractionIncrease", limit: "maxN2FractionIncrease", label: "N₂ Fraction Increase", limitLabel: "Max N₂ Increase (% pts)", unit: "% pts", step: 1, readOnly: (v) => `Enabled · max ${v} % pts` },
      { check: "checkHeFractionDecrease", limit: "maxHeFractionDecrease", label: "He Fraction Decrease", limitLabel: "Max He Decrease (% pts)", unit: "% pts", step: 1, readOnly: (v) => `Enabled · max ${v} % pts` },
    ],
  },
  {
    title: "Partial Pressure",
    checks: [
      { check: "checkPpn2Increase", limit: "maxPpn2Increase", label: "ppN₂ Increase", limitLabel: "Max ppN₂ Increase (bar)", unit: "bar", step: 0.1, readOnly: (v) => `Enabled · max ${v} bar` },
      { check: "checkPpheDecrease", limit: "maxPpheDecrease", label: "ppHe Decrease", limitLabel: "Max ppHe Decrease (bar)", unit: "bar", step: 0.1, readOnly: (v) => `Enabled · max ${v} bar` },
    ],
  },
];

const EAD_CHECK = { check: "checkEadConsistency", limit: "eadToleranceM", label: "EAD Consistency", limitLabel: "EAD Tolerance (m)", unit: "m", step: 1, readOnly: (v: number) => `Enabled · ±${v} m` } as const;

function LimitedCheck({ icd, set, entry }: { icd: PlannerIcdConfig; set: (patch: Partial<PlannerIcdConfig>) => void; entry: (typeof CARDS)[number]["checks"][number] | typeof EAD_CHECK }) {
  const on = icd[entry.check];
  return (
    <>
      <OnOff label={entry.label} value={on} onChange={(value) => set({ [entry.check]: value })} />
      <NumberField
        label={entry.limitLabel}
        unit={entry.unit}
        min={0}
        step={entry.step}
        disabled={!on}
        title={on ? undefined : LIMIT_DISABLED_TITLE}
        value={icd[entry.limit]}
        onCommit={(value) => set({ [entry.limit]: value })}
      />
    </>
  );
}

export function IcdSection() {
  const [config, update] = useConfig();
  const gasMixes = usePlanStore((state) => state.gasMixes);
  const { readOnly, readOnlyNotice } = usePlanInputs();
  const hasHelium = gasMixes.some((mix) => typeof mix.he === "number" && mix.he > 0);
  if (!hasHelium) return <p className="plan-empty-text">{NO_HELIUM_TEXT}</p>;
  const icd: PlannerIcdConfig = { ...(defaultPlannerConfig().icdConfig as PlannerIcdConfig), ...(config.icdConfig ?? {}) };
  const set = (patch: Partial<PlannerIcdConfig>) => update({ icdConfig: { ...icd, ...patch } });

  if (readOnly) {
    const row = (entry: { check: CheckKey; limit: LimitKey; label: string; readOnly: (v: number) => string }) => ({
      label: entry.label,
      value: icd[entry.check] ? entry.readOnly(icd[entry.limit]) : "Disabled",
    });
    return (
      <div className="plan-section-stack">
        <ReadOnlyNotice text={readOnlyNotice} />
        <ReadOnlyRows
          rows={[
            { label: "Minimum Dive Depth", value: icd.minDepthM === 0 ? "Every switch" : `${icd.minDepthM} m` },
            ...CARDS.flatMap((card) => card.checks.map(row)),
            { label: "Switch at Ceiling", value: icd.checkCeilingSwitch ? "Enabled" : "Disabled" },
            row(EAD_CHECK),
          ]}
        />
      </div>
    );
  }

  return (
    <div className="plan-section-stack plan-icd">
      <FieldGroup title="When Checks Apply" note="At 0 m every dive is checked, however shallow.">
        <NumberField label="Minimum Dive Depth (m)" unit="m" min={0} max={200} step={1} value={icd.minDepthM} onCommit={(minDepthM) => set({ minDepthM })} />
      </FieldGroup>
      {CARDS.map((card) => (
        <FieldGroup key={card.title} title={card.title}>
          {card.checks.map((entry) => (
            <LimitedCheck key={entry.check} icd={icd} set={set} entry={entry} />
          ))}
        </FieldGroup>
      ))}
      <FieldGroup title="Switch Conditions">
        <OnOff label="Switch at Ceiling" value={icd.checkCeilingSwitch} on="Block" off="Allow" onChange={(checkCeilingSwitch) => set({ checkCeilingSwitch })} />
        <LimitedCheck icd={icd} set={set} entry={EAD_CHECK} />
      </FieldGroup>
    </div>
  );
}
