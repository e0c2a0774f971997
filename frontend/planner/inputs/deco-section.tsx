// The decompression model and how conservative it runs; stop settings and air breaks.
import { useEffect, useState } from "react";

import { NumberField, SegmentedControl, Select } from "../../common-ui";
import { isKnownAlgorithm, unknownAlgorithmWord } from "../plan-input";
import type { PlannerAirBreaks } from "../plan-model";
import { usePlanStore } from "../plan-store";
import { GF_PRESETS, gfPairMessages, matchingPreset, type GfPair } from "./gf-pair";
import { FieldGroup, Hint, OnOff, ReadOnlyNotice, ReadOnlyRows, useConfig, usePlanInputs } from "./section-kit";

export const ALGORITHM_OPTIONS = [
  { value: "buhlmann", label: "Bühlmann ZHL-16C" },
  { value: "thalmann", label: "Thalmann E-L" },
  { value: "thalmann-gf-solver", label: "Thalmann GF Calibration" },
] as const;

const LEGACY_NAMES: Record<string, string> = { vpm: "Legacy model", hybrid: "Hybrid OC", "hybrid-frontier": "Benthorix Frontier" };

export const THALMANN_VARIANTS = [
  { value: "VVal79", label: "VVal-79 (Air/N₂-O₂)" },
  { value: "XValHe9023", label: "XVal-He-9_023 (2.3% DCS)" },
  { value: "XValHe9040", label: "XVal-He-9_040 (4.0% DCS)" },
  { value: "XValHe9050", label: "XVal-He-9_050 (5.0% DCS)" },
  { value: "XValHe8023", label: "XVal-He-8_023 (2.3% DCS, 3-comp)" },
  { value: "XValHe8040", label: "XVal-He-8_040 (4.0% DCS, 3-comp)" },
  { value: "XValHe8050", label: "XVal-He-8_050 (5.0% DCS, 3-comp)" },
] as const;

const MIN_STOP_TIMES = [
  { value: "10", label: "10 seconds" },
  { value: "30", label: "30 seconds" },
  { value: "60", label: "1 minute" },
];
const STOP_INCREMENTS = [1, 2, 3, 4, 5, 6].map((m) => ({ value: String(m), label: `${m} m` }));
const LAST_STOP_DEPTHS = Array.from({ length: 13 }, (_, i) => 3 + i * 0.5).map((m) => ({ value: String(m), label: `${m.toFixed(1)} m` }));

const SWITCH_TO = "__switch";
const DEFAULT_AIR_BREAKS: PlannerAirBreaks = {
  enabled: false,
  cnsTriggerPercent: null,
  runtimeTriggerMin: null,
  decoIntervalMin: 20,
  breakDurationMin: 5,
  breakGasIndex: null,
  breakSetpointBar: null,
};

export function minStopTimeText(seconds: number): string {
  return seconds < 60 ? `${seconds} s` : `${seconds / 60} min`;
}

function GradientFactors() {
  const [config, update] = useConfig();
  const [shown, setShown] = useState<GfPair>({ low: config.gfLow, high: config.gfHigh });
  useEffect(() => setShown({ low: config.gfLow, high: config.gfHigh }), [config.gfLow, config.gfHigh]);
  const messages = gfPairMessages(shown);
  const commit = (next: GfPair) => {
    setShown(next);
    if (next.low <= next.high && (next.low !== config.gfLow || next.high !== config.gfHigh)) update({ gfLow: next.low, gfHigh: next.high });
  };
  const preset = matchingPreset({ low: config.gfLow, high: config.gfHigh });
  return (
    <FieldGroup title="Gradient Factors">
      <div className="plan-chips" role="group" aria-label="Gradient factor presets">
        {GF_PRESETS.map((entry) => (
          <button
            key={entry.name}
            type="button"
            className={preset === entry ? "plan-chip plan-chip--active" : "plan-chip"}
            aria-pressed={preset === entry}
            onClick={() => update({ gfLow: entry.low, gfHigh: entry.high })}
          >
            <span className="plan-chip__name">{entry.name}</span>
            <span className="plan-chip__value">{`GF ${entry.low}/${entry.high}`}</span>
          </button>
        ))}
        {preset === null ? (
          <span className="plan-chip plan-chip--active" aria-current="true">
            <span className="plan-chip__name">Custom</span>
            <span className="plan-chip__value">{`GF ${config.gfLow}/${config.gfHigh}`}</span>
          </span>
        ) : null}
      </div>
      <NumberField
        label="GF Low"
        unit="%"
        integer
        min={1}
        max={100}
        rangeMessage="Enter 1–100 %"
        value={shown.low}
        error={messages.low}
        onCommit={(low) => commit({ ...shown, low })}
      />
      <NumberField
        label="GF High"
        unit="%"
        integer
        min={1}
        max={100}
        rangeMessage="Enter 1–100 %"
        value={shown.high}
        error={messages.high}
        onCommit={(high) => commit({ ...shown, high })}
      />
    </FieldGroup>
  );
}

function StopSettings() {
  const [config, update] = useConfig();
  const { readOnly, readOnlyNotice } = usePlanInputs();
  if (readOnly) {
    return (
      <FieldGroup title="Stop Settings">
        <ReadOnlyNotice text={readOnlyNotice} />
        <ReadOnlyRows
          rows={[
            { label: "Min Stop Time", value: minStopTimeText(config.minStopTimeSec) },
            { label: "Stop Increment", value: `${config.stopIncrementM} m` },
            { label: "Last Stop Depth", value: `${config.lastStopDepthM.toFixed(1)} m` },
          ]}
        />
      </FieldGroup>
    );
  }
  return (
    <FieldGroup title="Stop Settings">
      <Select label="Min Stop Time" value={String(config.minStopTimeSec)} options={MIN_STOP_TIMES} onChange={(value) => update({ minStopTimeSec: Number(value) })} />
      <Select label="Stop Increment" value={String(config.stopIncrementM)} options={STOP_INCREMENTS} onChange={(value) => update({ stopIncrementM: Number(value) })} />
      <Select label="Last Stop Depth" value={String(config.lastStopDepthM)} options={LAST_STOP_DEPTHS} onChange={(value) => update({ lastStopDepthM: Number(value) })} />
    </FieldGroup>
  );
}

function AirBreaks() {
  const [config, update] = useConfig();
  const gasMixes = usePlanStore((state) => state.gasMixes);
  const breaks: PlannerAirBreaks = { ...DEFAULT_AIR_BREAKS, ...(config.airBreaks ?? {}) };
  const set = (patch: Partial<PlannerAirBreaks>) => update({ airBreaks: { ...breaks, ...patch } });
  const ccr = config.ccrMode === true;
  const onLoop = ccr && (breaks.breakOn ? breaks.breakOn === "loop" : breaks.breakGasIndex === null);
  const noTrigger = breaks.cnsTriggerPercent === null && breaks.runtimeTriggerMin === null;
  return (
    <FieldGroup title="Air Breaks">
      <OnOff label="Air Breaks" value={breaks.enabled} onChange={(enabled) => set({ enabled })} />
      {breaks.enabled ? (
        <>
          <NumberField label="CNS Trigger" unit="%" min={0} max={100} step={1} value={breaks.cnsTriggerPercent} onCommit={(cnsTriggerPercent) => set({ cnsTriggerPercent })} onClear={() => set({ cnsTriggerPercent: null })} />
          <NumberField label="Runtime Trigger" unit="min" min={0} step={1} value={breaks.runtimeTriggerMin} onCommit={(runtimeTriggerMin) => set({ runtimeTriggerMin })} onClear={() => set({ runtimeTriggerMin: null })} />
          <NumberField label="Deco Interval" unit="min" min={1} value={breaks.decoIntervalMin ?? 20} onCommit={(decoIntervalMin) => set({ decoIntervalMin })} />
          <NumberField label="Break Duration" unit="min" min={1} value={breaks.breakDurationMin ?? 5} onCommit={(breakDurationMin) => set({ breakDurationMin })} />
          {ccr ? (
            <div className="plan-switch">
              <span className="plan-switch__label">Break on</span>
              <SegmentedControl
                label="Break on"
                value={onLoop ? "loop" : "openCircuit"}
                options={[
                  { value: "loop", label: "On rebreather" },
                  { value: "openCircuit", label: "Open circuit" },
                ]}
                onChange={(breakOn) => set({ breakOn })}
              />
            </div>
          ) : null}
          {onLoop ? (
            <>
              <NumberField label="Break Setpoint" unit="bar" min={0.2} max={1.6} step={0.05} value={breaks.breakSetpointBar} onCommit={(breakSetpointBar) => set({ breakSetpointBar })} onClear={() => set({ breakSetpointBar: null })} />
              {breaks.breakSetpointBar === null ? <Hint tone="warn">Set the setpoint the loop drops to during a break.</Hint> : null}
            </>
          ) : (
            <>
              <Select
                label="Break Gas"
                value={breaks.breakGasIndex === null ? "" : String(breaks.breakGasIndex)}
                options={[{ value: "", label: "Select break gas…" }, ...gasMixes.map((mix, index) => ({ value: String(index), label: mix.name }))]}
                onChange={(value) => set({ breakGasIndex: value === "" ? null : Number(value) })}
              />
              {breaks.breakGasIndex === null ? <Hint tone="warn">Choose the gas to breathe during breaks.</Hint> : null}
            </>
          )}
          {noTrigger ? <Hint tone="warn">Set a CNS or runtime trigger: with neither, breaks never start.</Hint> : null}
        </>
      ) : null}
    </FieldGroup>
  );
}

export function DecoSection() {
  const [config, update] = useConfig();
  const { gfSolverOutput } = usePlanInputs();
  const algorithm = String(config.algorithm);
  // A word the planner does not know is shown as it is stored, never as the first model listed.
  const unknownWord = isKnownAlgorithm(config.algorithm) ? null : unknownAlgorithmWord(config.algorithm);
  const legacyName = Object.hasOwn(LEGACY_NAMES, algorithm) ? LEGACY_NAMES[algorithm] : unknownWord;
  const usesGf = algorithm === "buhlmann" || algorithm === "hybrid" || algorithm === "hybrid-frontier";
  const usesVariant = algorithm === "thalmann" || algorithm === "thalmann-gf-solver";
  const algorithmOptions = legacyName ? [{ value: SWITCH_TO, label: "Switch to…", disabled: true }, ...ALGORITHM_OPTIONS] : ALGORITHM_OPTIONS;

  return (
    <div className="plan-section-stack">
      <FieldGroup title="Model">
        {legacyName ? (
          <div className="plan-legacy" role="note">
            <span className="plan-legacy__label">{unknownWord !== null ? "Unknown Algorithm" : "Legacy Algorithm"}</span>
            <strong className="plan-legacy__name">{legacyName}</strong>
            <p className="plan-legacy__caption">
              {unknownWord !== null
                ? "This planner does not know this model, so the plan cannot be computed. The plan keeps it until you choose a model below."
                : "This model is no longer selectable for new plans. The plan still computes with it. Choosing a model below switches permanently."}
            </p>
          </div>
        ) : null}
        <Select
          label={legacyName ? "Switch Algorithm" : "Algorithm"}
          value={legacyName ? SWITCH_TO : algorithm}
          options={algorithmOptions}
          onChange={(value) => {
            if (value !== SWITCH_TO) update({ algorithm: value });
          }}
        />
        {usesVariant ? (
          <Select label="Parameter Set" value={config.thalmannVariant || "VVal79"} options={THALMANN_VARIANTS} onChange={(thalmannVariant) => update({ thalmannVariant })} />
        ) : null}
        <div className="plan-switch">
          <span className="plan-switch__label">First Stop</span>
          <SegmentedControl
            label="First Stop"
            value={config.firstStopPolicy === "continuous" ? "continuous" : "committed"}
            options={[
              { value: "committed", label: "Committed" },
              { value: "continuous", label: "Continuous" },
            ]}
            onChange={(firstStopPolicy) => update({ firstStopPolicy })}
          />
        </div>
        <Hint>
          {config.firstStopPolicy === "continuous"
            ? "Continuous re-checks the ceiling at every stop and follows it upward."
            : "Committed fixes the first stop depth as the ascent leaves the bottom."}
        </Hint>
      </FieldGroup>
      {usesGf ? <GradientFactors /> : null}
      {algorithm === "thalmann-gf-solver" && gfSolverOutput ? (
        <FieldGroup title="Fitted Gradient Factors">
          <ReadOnlyRows
            rows={[
              { label: "Fitted GF Low", value: `${Math.round(gfSolverOutput.fittedGfLow * 100)} %` },
              { label: "Fitted GF High", value: `${Math.round(gfSolverOutput.fittedGfHigh * 100)} %` },
            ]}
          />
        </FieldGroup>
      ) : null}
      <StopSettings />
      <AirBreaks />
    </div>
  );
}
