// Plans a partial-pressure fill of one gas: conditions and decant supply, then the engine's steps
// one at a time, then the final mix.
import "./gases.css";

import { useEffect, useState } from "react";

import { Button, Modal, NumberField } from "../../common-ui";
import type { BlendingResult, BlendStep } from "../engine-types";
import { gasCylinders, type PlanGasMix } from "../plan-model";
import { OnOff } from "../inputs/section-kit";
import {
  blendingBlocker,
  blendingInput,
  finalMixText,
  MAX_SOURCES,
  READY_TO_BLEND,
  SOURCE_GAS_NAMES,
  warningText,
  type BlendConditions,
  type SourceCylinder,
} from "./blending-model";
import { useDebouncedEngineCall } from "./engine-call";
import { cardMixLabel } from "./mix-label";

export interface BlendingCalculatorProps {
  open: boolean;
  gas: PlanGasMix | null;
  onClose: () => void;
}

function startConditions(gas: PlanGasMix | null): BlendConditions {
  const pressure = gas ? gasCylinders(gas).workingPressureBar : undefined;
  return {
    current: { o2: 21, he: 0, pressureBar: 50 },
    target: { o2: gas?.o2 ?? 21, he: gas?.he ?? 0 },
    targetPressureBar: pressure ?? 232,
    decanting: false,
    targetSizeL: 12,
    oxygen: [],
    helium: [],
    topUp: [],
  };
}

const GROUPS = [
  { key: "oxygen", title: "Oxygen" },
  { key: "helium", title: "Helium" },
  { key: "topUp", title: "Air Top-up" },
] as const;

function SourceGroup({ title, sources, onChange }: { title: string; sources: SourceCylinder[]; onChange: (sources: SourceCylinder[]) => void }) {
  const setSource = (index: number, patch: Partial<SourceCylinder>) => onChange(sources.map((source, i) => (i === index ? { ...source, ...patch } : source)));
  return (
    <section className="blend-group" aria-label={title}>
      <h4 className="blend-group__title">{title}</h4>
      {sources.length === 0 ? <p className="plan-hint">Unlimited bank (no sources configured)</p> : null}
      {sources.map((source, index) => (
        <div key={index} className="plan-row">
          <NumberField className="plan-row__cell" label="Size (L)" unit="L" min={0} idleDefault={0} value={source.sizeL} onCommit={(sizeL) => setSource(index, { sizeL })} />
          <NumberField className="plan-row__cell" label="Pressure (bar)" unit="bar" min={0} idleDefault={0} value={source.pressureBar} onCommit={(pressureBar) => setSource(index, { pressureBar })} />
          <Button variant="ghost" small className="plan-row__remove" onClick={() => onChange(sources.filter((_, i) => i !== index))}>
            Remove
          </Button>
        </div>
      ))}
      {sources.length < MAX_SOURCES ? (
        <div>
          <Button variant="ghost" small onClick={() => onChange([...sources, { sizeL: 0, pressureBar: 0 }])}>
            + Add Cylinder
          </Button>
        </div>
      ) : null}
    </section>
  );
}

function MixFigures({ title, o2, he, pressure }: { title: string; o2: number; he: number; pressure?: number }) {
  return (
    <div className="blend-mix">
      <span className="blend-mix__title">{title}</span>
      <strong>{cardMixLabel(o2, he)}</strong>
      <span>{`${Math.round(o2)}% O₂ · ${Math.round(he)}% He · ${Math.round(100 - o2 - he)}% N₂${pressure !== undefined ? ` @ ${Math.round(pressure)} bar` : ""}`}</span>
    </div>
  );
}

function InstructionStep({ step, previous, start }: { step: BlendStep; previous: BlendStep | null; start: BlendConditions["current"] }) {
  const added = step.action.split(/\s+/)[1] ?? step.action;
  const from = previous ? { o2: previous.afterO2Percent, he: previous.afterHePercent, pressure: previous.afterPressureBar } : { o2: start.o2, he: start.he, pressure: start.pressureBar };
  return (
    <div className="blend-step">
      <p className="blend-step__head">
        <span className="blend-step__number">{step.number}</span>
        <strong>{step.action}</strong>
        <span>{`${Math.round(step.amountBar)} bar`}</span>
      </p>
      <div className="blend-step__mixes">
        <MixFigures title="Starting Mix" o2={from.o2} he={from.he} pressure={from.pressure} />
        <MixFigures title={`After Adding ${added}`} o2={step.afterO2Percent} he={step.afterHePercent} pressure={step.afterPressureBar} />
      </div>
      <p className="blend-step__instruction">{`→ ${step.instruction}`}</p>
      {step.decant ? (
        <div className="blend-decant">
          {step.decant.stages.map((stage) => (
            <p key={stage.sourceIndex} className="blend-decant__row">
              <span>{`Source ${stage.sourceIndex + 1} · ${stage.sourceSizeL} L`}</span>
              <span>{`+${Math.round(stage.transferredBar)} bar`}</span>
              <span>{`${Math.round(stage.transferredVolumeL)} L moved`}</span>
              <span>{`left ${Math.round(stage.sourceAfterBar)} bar`}</span>
            </p>
          ))}
          {!step.decant.achievable ? <p className="plan-hint plan-hint--warn">{`Short ${Math.round(step.decant.shortfallBar)} bar. Reaches ${Math.round(step.decant.achievedPressureBar)} bar by decanting`}</p> : null}
        </div>
      ) : null}
    </div>
  );
}

export function BlendingCalculator({ open, gas, onClose }: BlendingCalculatorProps) {
  const [conditions, setConditions] = useState<BlendConditions>(() => startConditions(gas));
  const [page, setPage] = useState(0);
  useEffect(() => {
    if (open) {
      setConditions(startConditions(gas));
      setPage(0);
    }
  }, [open, gas?.id]);
  const call = useDebouncedEngineCall<BlendingResult>("calculate_gas_blend", open && gas ? { input: blendingInput(conditions) } : null);
  const answer = call.fresh ? call.data : null;
  const blocker = call.pending ? null : blendingBlocker(conditions, answer, call.error);
  const ready = !call.pending && blocker === null && answer !== null;
  const steps = answer?.steps ?? [];
  const set = (patch: Partial<BlendConditions>) => setConditions((previous) => ({ ...previous, ...patch }));
  const setCurrent = (patch: Partial<BlendConditions["current"]>) => setConditions((previous) => ({ ...previous, current: { ...previous.current, ...patch } }));
  const name = gas?.name || (gas ? cardMixLabel(gas.o2, gas.he) : "");
  const lastPage = steps.length + 1;

  const footer = (
    <div className="modal__actions">
      {page > 0 ? (
        <Button variant="secondary" onClick={() => setPage(page - 1)}>
          ← Back
        </Button>
      ) : (
        <Button variant="secondary" onClick={onClose}>
          Close
        </Button>
      )}
      {page < lastPage ? (
        <Button variant="primary" disabled={!ready} onClick={() => setPage(page + 1)}>
          Next →
        </Button>
      ) : (
        <Button variant="primary" onClick={onClose}>
          Done
        </Button>
      )}
    </div>
  );

  return (
    <Modal open={open && gas !== null} onClose={onClose} title={`Gas Blending Calculator · ${name}`} size="lg" footer={footer} className="blend-dialog">
      {page === 0 ? (
        <div className="wizard-step">
          <section className="blend-group" aria-label="Current Gas in Tank">
            <h4 className="blend-group__title">Current Gas in Tank</h4>
            <div className="wizard-fields">
              <NumberField label="O₂ %" unit="%" integer min={0} max={100} idleDefault={0} value={conditions.current.o2} onCommit={(o2) => setCurrent({ o2 })} />
              <NumberField label="He %" unit="%" integer min={0} max={100} idleDefault={0} value={conditions.current.he} onCommit={(he) => setCurrent({ he })} />
              <div className="plan-static">
                <span className="plan-static__label">N₂ % (auto)</span>
                <span className="plan-static__value">{`${Math.max(0, 100 - conditions.current.o2 - conditions.current.he)} %`}</span>
              </div>
              <NumberField label="Current Pressure (bar)" unit="bar" integer min={0} idleDefault={0} value={conditions.current.pressureBar} onCommit={(pressureBar) => setCurrent({ pressureBar })} />
            </div>
          </section>
          <section className="blend-group" aria-label={`Target Gas Mix: ${name}`}>
            <h4 className="blend-group__title">{`Target Gas Mix: ${name}`}</h4>
            <MixFigures title="Target" o2={conditions.target.o2} he={conditions.target.he} />
            <div className="plan-static">
              <span className="plan-static__label">Target Pressure</span>
              <span className="plan-static__value">{`${conditions.targetPressureBar} bar`}</span>
            </div>
          </section>
          <OnOff label="Decant Supply" value={conditions.decanting} onChange={(decanting) => set({ decanting })} />
          {conditions.decanting ? (
            <div className="blend-supply">
              <div className="wizard-fields">
                <NumberField label="Target Cylinder Size (L)" unit="L" min={0} idleDefault={0} value={conditions.targetSizeL} onCommit={(targetSizeL) => set({ targetSizeL })} />
              </div>
              {GROUPS.map((group) => (
                <SourceGroup key={group.key} title={group.title} sources={conditions[group.key]} onChange={(sources) => set({ [group.key]: sources })} />
              ))}
              {answer?.supplyReport ? (
                <div className="blend-report">
                  <p className={answer.supplyReport.achievable ? "blend-report__ok" : "blend-report__short"}>
                    {answer.supplyReport.achievable ? "Fill achievable from configured sources" : "Fill not achievable from configured sources"}
                  </p>
                  {answer.supplyReport.warnings.map((warning) => (
                    <p key={warningText(warning)} className="plan-hint plan-hint--warn">
                      {warningText(warning)}
                    </p>
                  ))}
                </div>
              ) : null}
            </div>
          ) : null}
          <p className={ready ? "blend-status blend-status--ready" : "blend-status"} role="status">
            {call.pending ? "Calculating…" : ready ? READY_TO_BLEND : blocker}
          </p>
        </div>
      ) : null}
      {page > 0 && page <= steps.length ? (
        <div className="wizard-step">
          <p className="blend-progress">{`Step ${page} of ${steps.length}`}</p>
          <InstructionStep step={steps[page - 1]} previous={page > 1 ? steps[page - 2] : null} start={conditions.current} />
        </div>
      ) : null}
      {answer && page === lastPage ? (
        <div className="wizard-step">
          <section className="blend-group" aria-label="Final Result">
            <h4 className="blend-group__title">Final Result</h4>
            <p className="blend-final">{finalMixText(answer)}</p>
          </section>
          {answer.supplyReport && answer.supplyReport.remaining.length > 0 ? (
            <section className="blend-group" aria-label="Source Cylinders After Fill">
              <h4 className="blend-group__title">Source Cylinders After Fill</h4>
              {answer.supplyReport.remaining.map((source, index) => (
                <p key={index} className="blend-decant__row">
                  <span>{`${SOURCE_GAS_NAMES[source.gas] ?? source.gas} · ${source.sizeL} L`}</span>
                  <span>{`${Math.round(source.remainingPressureBar)} bar left`}</span>
                  <span>{`${Math.round(source.deliveredVolumeL)} L delivered`}</span>
                </p>
              ))}
            </section>
          ) : null}
          <p className="plan-hint plan-hint--warn">Always follow proper gas blending safety procedures and verify final mix with analyzer</p>
        </div>
      ) : null}
    </Modal>
  );
}
