// Breathing rates, the rebreather's metabolic oxygen and the reserve rules reported per cylinder.
import { NumberField, Select } from "../../common-ui";
import type { GasReserveKind } from "../engine-types";
import { gasCylinders, type PlannerGasReserve, type PlannerReserveRule } from "../plan-model";
import { usePlanStore } from "../plan-store";
import { FieldGroup, Hint, useConfig } from "./section-kit";

export const WORKLOADS = [
  { value: "Rest", rateLPerMin: 1, descriptor: "At-rest, minimal finning." },
  { value: "Moderate", rateLPerMin: 2, descriptor: "Normal swimming pace." },
  { value: "Effort", rateLPerMin: 3, descriptor: "Heavy swimming, current, task loading." },
  { value: "Extreme", rateLPerMin: 5, descriptor: "Emergency exertion, worst case." },
] as const;

const RESERVE_ROWS = [
  { key: "backGas", label: "Back Gas" },
  { key: "stageGas", label: "Stage" },
  { key: "decoGas", label: "Deco" },
  { key: "bailoutGas", label: "Bailout" },
] as const;

const RESERVE_KINDS: { value: GasReserveKind; label: string }[] = [
  { value: "Thirds", label: "Thirds" },
  { value: "Halves", label: "Halves" },
  { value: "RockBottom", label: "Minimum gas" },
  { value: "FixedBar", label: "Fixed bar" },
  { value: "None", label: "None" },
];

function WorkloadSelect({ label, value, onChange }: { label: string; value: string; onChange: (value: string) => void }) {
  const chosen = WORKLOADS.find((workload) => workload.value === value) ?? WORKLOADS[0];
  return (
    <div className="plan-workload">
      <Select
        label={label}
        value={chosen.value}
        options={WORKLOADS.map((workload) => ({ value: workload.value, label: `${workload.value} · ${workload.rateLPerMin} L/min` }))}
        onChange={onChange}
      />
      <Hint>{`${chosen.rateLPerMin} L/min · ${chosen.descriptor}`}</Hint>
    </div>
  );
}

function ReserveRow({ row, rule, onRule }: { row: (typeof RESERVE_ROWS)[number]; rule: PlannerReserveRule | undefined; onRule: (rule: PlannerReserveRule) => void }) {
  const kind = rule?.kind ?? "Thirds";
  const merge = (patch: Partial<PlannerReserveRule>) => {
    const next: PlannerReserveRule = { ...(rule ?? { kind }), ...patch };
    for (const key of Object.keys(patch) as (keyof PlannerReserveRule)[]) if (patch[key] === undefined) delete next[key];
    onRule(next);
  };
  return (
    <div className="plan-reserve-row">
      <Select label={`${row.label} Reserve`} value={kind} options={RESERVE_KINDS} onChange={(next) => onRule({ kind: next as GasReserveKind })} />
      {kind === "RockBottom" ? (
        <>
          <NumberField
            label="Stress SAC x"
            placeholder="1.5"
            min={1}
            step={0.1}
            value={rule?.stressSacMultiplier ?? null}
            onCommit={(stressSacMultiplier) => merge({ stressSacMultiplier })}
            onClear={() => merge({ stressSacMultiplier: undefined })}
          />
          <NumberField
            label="Team Divers"
            placeholder="1"
            integer
            min={1}
            value={rule?.teamDivers ?? null}
            onCommit={(teamDivers) => merge({ teamDivers })}
            onClear={() => merge({ teamDivers: undefined })}
            hint="2 = the cylinder brings the whole buddy pair up"
          />
        </>
      ) : null}
      {kind === "FixedBar" ? (
        <NumberField
          label="Reserve (bar)"
          unit="bar"
          min={0}
          value={rule?.fixedBar ?? null}
          onCommit={(fixedBar) => merge({ fixedBar })}
          onClear={() => merge({ fixedBar: undefined })}
        />
      ) : null}
    </div>
  );
}

export function WorkRatesSection() {
  const [config, update] = useConfig();
  const gasMixes = usePlanStore((state) => state.gasMixes);
  const ccr = config.ccrMode === true;
  const oxygen = gasMixes.find((mix) => mix.useType === "CCR Oxygen");
  const oxygenCylinders = oxygen ? gasCylinders(oxygen) : null;
  const hasOxygenCylinder = oxygenCylinders?.sizeL !== undefined && oxygenCylinders.workingPressureBar !== undefined;
  const showsBailout = ccr || gasMixes.some((mix) => mix.useType === "OC Bailout" || mix.useType === "Diluent + Bailout");
  const reserve: PlannerGasReserve = config.gasReserve ?? {};

  return (
    <div className="plan-section-stack">
      <FieldGroup
        title={ccr ? "Open-Circuit Breathing Rates" : "Breathing Rates"}
        note={
          ccr
            ? "These rates bill open-circuit time on a cylinder without a bailout role, such as an air break on a carried deco mix, at the deco rate."
            : undefined
        }
      >
        <NumberField label="Working SAC (L/min)" unit="L/min" min={5} max={40} step={0.5} value={config.workingSacLPerMin} onCommit={(workingSacLPerMin) => update({ workingSacLPerMin })} />
        <NumberField label="Deco SAC (L/min)" unit="L/min" min={5} max={40} step={0.5} value={config.decoSacLPerMin} onCommit={(decoSacLPerMin) => update({ decoSacLPerMin })} />
      </FieldGroup>
      {ccr ? (
        <FieldGroup
          title="Bailout Breathing Rates"
          note="The working rate holds from the bail point until the settling window has elapsed at the first decompression stop; the deco rate applies from there to the surface. 0 bills a bailout like a planned open-circuit ascent."
        >
          <NumberField
            label="Bailout Working SAC (L/min)"
            unit="L/min"
            min={5}
            max={80}
            step={0.5}
            value={config.ccrBailoutWorkingSacLPerMin}
            onCommit={(ccrBailoutWorkingSacLPerMin) => update({ ccrBailoutWorkingSacLPerMin })}
          />
          <NumberField
            label="Bailout Deco SAC (L/min)"
            unit="L/min"
            min={5}
            max={60}
            step={0.5}
            value={config.ccrBailoutDecoSacLPerMin}
            onCommit={(ccrBailoutDecoSacLPerMin) => update({ ccrBailoutDecoSacLPerMin })}
          />
          <NumberField
            label="Settling Window (min)"
            unit="min"
            min={0}
            max={30}
            step={1}
            value={config.ccrBailoutDecoDelayMin ?? 10}
            onCommit={(ccrBailoutDecoDelayMin) => update({ ccrBailoutDecoDelayMin })}
          />
        </FieldGroup>
      ) : null}
      {ccr ? (
        <FieldGroup title="Metabolic Oxygen">
          <WorkloadSelect label="Bottom Workload" value={config.ccrO2WorkingWorkload} onChange={(ccrO2WorkingWorkload) => update({ ccrO2WorkingWorkload })} />
          <WorkloadSelect label="Decompression Workload" value={config.ccrO2DecoWorkload} onChange={(ccrO2DecoWorkload) => update({ ccrO2DecoWorkload })} />
          <Hint>
            {hasOxygenCylinder
              ? "The oxygen cylinder's size and start pressure come from the CCR Oxygen gas row and are edited there."
              : `No CCR Oxygen cylinder is set up in Gases yet, so planning assumes ${config.ccrO2CylinderL} L at ${config.ccrO2StartPressureBar} bar until you add one.`}
          </Hint>
          <details className="plan-disclosure">
            <summary>About workload assumptions</summary>
            <p>
              A rebreather spends oxygen at the rate your body burns it, whatever the depth: the loop only tops up what you
              metabolise. The bottom workload covers the descent and the bottom, the decompression workload the ascent and the
              stops. Pick the harder level when in doubt; the budget is reported, it never changes the schedule.
            </p>
          </details>
        </FieldGroup>
      ) : null}
      <FieldGroup title="Reserve Rules" note="Reserves are reported only; they never change the schedule.">
        {RESERVE_ROWS.filter((row) => row.key !== "bailoutGas" || showsBailout).map((row) => (
          <ReserveRow key={row.key} row={row} rule={reserve[row.key]} onRule={(rule) => update({ gasReserve: { ...reserve, [row.key]: rule } })} />
        ))}
      </FieldGroup>
    </div>
  );
}
