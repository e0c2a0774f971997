// The rebreather's settings: setpoints, loop volume and events, buoyancy gas, diluent reserve, scrubber.
import { Button, NumberField, SegmentedControl } from "../../common-ui";
import type { CustomSetpoint } from "../plan-model";
import { FieldGroup, OnOff, useConfig } from "./section-kit";

function FedFrom({ label, fromDiluent, onChange }: { label: string; fromDiluent: boolean; onChange: (fromDiluent: boolean) => void }) {
  return (
    <div className="plan-switch">
      <span className="plan-switch__label">{label}</span>
      <SegmentedControl
        label={label}
        value={fromDiluent ? "diluent" : "separate"}
        options={[
          { value: "diluent", label: "Diluent" },
          { value: "separate", label: "Separate" },
        ]}
        onChange={(value) => onChange(value === "diluent")}
      />
    </div>
  );
}

export function CcrSection() {
  const [config, update] = useConfig();
  const setpoints = config.ccrCustomSetpoints ?? [];
  const setSetpoint = (index: number, patch: Partial<CustomSetpoint>) =>
    update({ ccrCustomSetpoints: setpoints.map((setpoint, i) => (i === index ? { ...setpoint, ...patch } : setpoint)) });
  const setpointField = (label: string, key: "ccrDescentSetpoint" | "ccrWorkingSetpoint" | "ccrDecoSetpoint") => (
    <NumberField label={label} unit="bar" min={0.2} max={1.6} step={0.05} value={config[key]} onCommit={(value) => update({ [key]: value })} />
  );

  return (
    <div className="plan-section-stack">
      <FieldGroup
        title="Setpoint Settings"
        note="A custom setpoint takes effect when you reach or pass its depth and stays until a deeper one overrides it; the deco setpoint applies from the first mandatory stop to the surface."
      >
        {setpointField("Descent Setpoint (bar)", "ccrDescentSetpoint")}
        {setpointField("Working Setpoint (bar)", "ccrWorkingSetpoint")}
        {setpointField("Decompression Setpoint (bar)", "ccrDecoSetpoint")}
      </FieldGroup>
      <FieldGroup title="Custom Depth Setpoints">
        {setpoints.map((setpoint, index) => (
          <div key={index} className="plan-row">
            <NumberField className="plan-row__cell" label="Depth (m)" unit="m" min={1} max={350} step={1} value={setpoint.depthM} onCommit={(depthM) => setSetpoint(index, { depthM })} />
            <NumberField className="plan-row__cell" label="Setpoint (bar)" unit="bar" min={0.2} max={1.6} step={0.05} value={setpoint.ppo2Bar} onCommit={(ppo2Bar) => setSetpoint(index, { ppo2Bar })} />
            <Button
              variant="ghost"
              small
              icon="trash"
              className="plan-row__remove"
              aria-label="Remove setpoint"
              title="Remove setpoint"
              onClick={() => update({ ccrCustomSetpoints: setpoints.filter((_, i) => i !== index) })}
            />
          </div>
        ))}
        <div>
          <Button variant="secondary" small icon="plus" onClick={() => update({ ccrCustomSetpoints: [...setpoints, { depthM: 20, ppo2Bar: 1.3 }] })}>
            Add custom setpoint
          </Button>
        </div>
      </FieldGroup>
      <FieldGroup title="Loop Volume">
        <NumberField
          label="Loop volume"
          unit="L"
          min={2}
          max={12}
          step={0.5}
          rangeMessage="Loop volume must be between 2 and 12 L"
          value={config.ccrLoopVolumeL}
          onCommit={(ccrLoopVolumeL) => update({ ccrLoopVolumeL })}
        />
      </FieldGroup>
      <FieldGroup title="Loop Events">
        <NumberField label="Mask clears" integer min={0} max={10} value={config.ccrMaskClearCount} onCommit={(ccrMaskClearCount) => update({ ccrMaskClearCount })} />
        <NumberField label="Diluent flushes" integer min={0} max={10} value={config.ccrDiluentFlushCount} onCommit={(ccrDiluentFlushCount) => update({ ccrDiluentFlushCount })} />
        <details className="plan-disclosure plan-disclosure--fields">
          <summary>Fine detail</summary>
          <div className="plan-group__fields">
            <NumberField label="Mask volume" unit="L" min={0.2} max={2} step={0.1} value={config.ccrMaskClearVolumeL} onCommit={(ccrMaskClearVolumeL) => update({ ccrMaskClearVolumeL })} />
            <NumberField label="Loop volumes per flush" min={1} max={4} step={0.5} value={config.ccrFlushLoopVolumes} onCommit={(ccrFlushLoopVolumes) => update({ ccrFlushLoopVolumes })} />
          </div>
        </details>
      </FieldGroup>
      <FieldGroup title="Buoyancy Gas">
        <NumberField label="Wing lift used" unit="L" min={0} max={20} step={0.5} value={config.ccrWingLiftL} onCommit={(ccrWingLiftL) => update({ ccrWingLiftL })} />
        <FedFrom label="Wing fed from" fromDiluent={config.ccrWingFromDiluent} onChange={(ccrWingFromDiluent) => update({ ccrWingFromDiluent })} />
        <OnOff label="Drysuit" value={config.ccrDrysuit} on="Yes" off="No" onChange={(ccrDrysuit) => update({ ccrDrysuit })} />
        {config.ccrDrysuit ? (
          <>
            <NumberField label="Drysuit gas used" unit="L" min={0} max={15} step={0.5} value={config.ccrSuitLiftL} onCommit={(ccrSuitLiftL) => update({ ccrSuitLiftL })} />
            <FedFrom label="Drysuit fed from" fromDiluent={config.ccrSuitFromDiluent} onChange={(ccrSuitFromDiluent) => update({ ccrSuitFromDiluent })} />
          </>
        ) : null}
      </FieldGroup>
      <FieldGroup title="Diluent Reserve">
        <NumberField label="Extra buffer" unit="L" min={0} max={500} step={10} value={config.ccrDiluentBufferL} onCommit={(ccrDiluentBufferL) => update({ ccrDiluentBufferL })} />
        <NumberField label="Reserve multiple" unit="x" min={1} max={5} step={0.5} value={config.ccrGasReserveMultiple} onCommit={(ccrGasReserveMultiple) => update({ ccrGasReserveMultiple })} />
      </FieldGroup>
      <FieldGroup title="Scrubber" note="Leave empty to turn scrubber tracking off.">
        <NumberField
          label="Scrubber Duration"
          unit="min"
          min={1}
          step={1}
          value={config.scrubberDurationMin}
          onCommit={(scrubberDurationMin) => update({ scrubberDurationMin })}
          onClear={() => update({ scrubberDurationMin: null })}
        />
      </FieldGroup>
    </div>
  );
}
