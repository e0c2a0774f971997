// The stepped dialog that adds or edits a gas: composition, cylinders and role, the limits per
// circuit, name and colour, then a confirm step showing the gas's card.
import "./gases.css";

import { useEffect, useRef, useState } from "react";

import { Button, ColorPicker, Modal, NumberField, SegmentedControl, TextField } from "../../common-ui";
import { callEngine } from "../../shell/api";
import type { AnalysisResult, OptimalMixResult } from "../engine-types";
import { defaultPpO2ForUseType, isCarriedFromStart, type Mount, type PlanGasMix, type UseType } from "../plan-model";
import { useCircuitBlock, type CircuitBlockState } from "./circuit-block";
import { AdvisoryList, CircuitBlockView, GasCardView } from "./gas-card";
import { analysisInput, type Circuit } from "./gas-evaluation";
import { cardMixLabel, renamedForMix } from "./mix-label";
import {
  changeMount,
  COMPOSITION_TOO_RICH,
  finishedGas,
  formCircuits,
  formOfGas,
  mountChoices,
  newGasForm,
  roleChoices,
  roleFromOxygen,
  savedAsText,
  STEP_TITLES,
  stepValid,
  withRoleLimits,
  wizardSteps,
  type WizardContext,
  type WizardForm,
  type WizardStep,
} from "./wizard-model";

export const RESET_AFTER_CLOSE_MS = 300;
export const ANALYSIS_UNREACHABLE = "Unable to reach gas analysis. Showing last known values";
export const READY_TEXT = "Gas configuration is valid and ready to add";

export interface GasMixWizardProps extends WizardContext {
  open: boolean;
  /** The gas being edited, or null for a new one. */
  editing: PlanGasMix | null;
  waterType: string;
  altitudeM: number;
  onSave: (mix: Omit<PlanGasMix, "id">) => void;
  onClose: () => void;
}

function blockAdvisories(block: CircuitBlockState) {
  return (block.analysis?.warnings ?? []).map((warning) => ({
    severity: warning.severity === "Error" ? ("error" as const) : warning.severity === "Info" ? ("info" as const) : ("warning" as const),
    message: warning.message,
    code: warning.code,
  }));
}

/** Reports whether a named field's text is one the dialog accepts. */
type FieldReport = (name: string) => (valid: boolean) => void;

function CompositionStep({ form, set, context, conditions, report }: { form: WizardForm; set: (patch: Partial<WizardForm>) => void; context: WizardContext; conditions: { waterType: string; altitudeM: number }; report: FieldReport }) {
  const [mode, setMode] = useState<"manual" | "calculator">("manual");
  const [busy, setBusy] = useState(false);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );
  const tooRich = form.o2 + form.he > 100;
  const isOxygen = form.useType === "CCR Oxygen";
  const onOc = formCircuits(form).oc;
  const limitKey = onOc ? "limitsOc" : "limitsCcr";
  const maxPpo2 = isOxygen ? 1.6 : form[limitKey].maxPpO2Bar;

  const calculate = async () => {
    setBusy(true);
    try {
      const input = analysisInput(0, 0, 0, maxPpo2, conditions);
      const answer = await callEngine<OptimalMixResult>("compute_optimal_mix", {
        input: { targetDepthM: form.targetDepth, maxPpo2, maxEadM: 30, maxDensityGl: 5.2, waterType: input.waterType, altitudeM: conditions.altitudeM },
      });
      if (alive.current) set({ o2: Math.round(answer.o2Percent), he: Math.round(answer.hePercent) });
    } catch (error) {
      console.warn("[gas mix] best mix calculation failed", error instanceof Error ? error.message : error);
    } finally {
      if (alive.current) setBusy(false);
    }
  };

  return (
    <div className="wizard-step">
      <SegmentedControl
        label="Composition"
        value={mode}
        options={[
          { value: "manual", label: "Manual" },
          { value: "calculator", label: "Calculator" },
        ]}
        onChange={setMode}
      />
      {mode === "calculator" ? (
        <div className="wizard-fields">
          <NumberField label="Target Depth" unit="m" min={0} idleDefault={0} holdInvalid onValidityChange={report("targetDepth")} value={form.targetDepth} onCommit={(targetDepth) => set({ targetDepth })} />
          <NumberField
            label="Max ppO₂"
            holdInvalid
            onValidityChange={report("maxPpo2")}
            unit="bar"
            min={0}
            step={0.05}
            idleDefault={0}
            value={maxPpo2}
            disabled={isOxygen}
            title={isOxygen ? "ppO₂ 1.60 bar, fixed for oxygen" : undefined}
            onCommit={(maxPpO2Bar) => set({ [limitKey]: { ...form[limitKey], maxPpO2Bar } })}
          />
          <div className="wizard-wide">
            <Button variant="secondary" icon="blend" disabled={busy} onClick={() => void calculate()}>
              Calculate best mix
            </Button>
          </div>
        </div>
      ) : null}
      <div className="wizard-fields">
        <NumberField
          label="Oxygen"
          unit="%"
          integer
          min={0}
          max={100}
          rangeMessage="Enter 0–100 %"
          idleDefault={0}
          holdInvalid
          onValidityChange={report("o2")}
          value={form.o2}
          error={tooRich ? COMPOSITION_TOO_RICH : null}
          onCommit={(o2) => set({ o2 })}
        />
        <NumberField
          label="Helium"
          unit="%"
          integer
          min={0}
          max={100}
          rangeMessage="Enter 0–100 %"
          idleDefault={0}
          holdInvalid
          onValidityChange={report("he")}
          value={form.he}
          className={tooRich ? "wizard-field--invalid" : undefined}
          aria-invalid={tooRich ? true : undefined}
          onCommit={(he) => set({ he })}
        />
      </div>
      <p className="wizard-mix">{`${cardMixLabel(form.o2, form.he)} · N₂ ${Math.max(0, 100 - form.o2 - form.he)} %`}</p>
    </div>
  );
}

function TankStep({ form, set, setForm, context, onRole, report }: { form: WizardForm; set: (patch: Partial<WizardForm>) => void; setForm: (form: WizardForm) => void; context: WizardContext; onRole: (role: UseType) => void; report: FieldReport }) {
  const roles = roleChoices(form, context.rebreather);
  const onOc = formCircuits(form).oc;
  const limit = form.useType === "CCR Oxygen" ? 1.6 : onOc ? form.limitsOc.maxPpO2Bar : form.limitsCcr.maxPpO2Bar;
  return (
    <div className="wizard-step">
      <div className="plan-switch">
        <span className="plan-switch__label">Mount</span>
        <SegmentedControl label="Mount" value={form.mount} options={mountChoices(context, form.quantity)} onChange={(mount: Mount) => setForm(changeMount(form, mount, context.rebreather))} />
      </div>
      <div className="wizard-fields">
        <NumberField label="Cylinder Size" unit="L" min={0} step={0.1} idleDefault={0} holdInvalid onValidityChange={report("tankSize")} value={form.tankSize} onCommit={(tankSize) => set({ tankSize })} />
        <NumberField label="Quantity" integer min={0} idleDefault={0} holdInvalid onValidityChange={report("quantity")} value={form.quantity} onCommit={(quantity) => set({ quantity })} />
        <NumberField label="Working Pressure" unit="bar" min={0} idleDefault={0} holdInvalid onValidityChange={report("workingPressure")} value={form.workingPressure} onCommit={(workingPressure) => set({ workingPressure })} />
        {form.mount === "drop" ? (
          <NumberField
            label="Drop Depth"
            unit="m"
            min={0}
            hint="Depth at which tank is released"
            holdInvalid
            onValidityChange={report("dropDepthM")}
            value={form.dropDepthM ?? null}
            onCommit={(dropDepthM) => set({ dropDepthM })}
            onClear={() => set({ dropDepthM: undefined })}
          />
        ) : null}
      </div>
      <div className="plan-switch">
        <span className="plan-switch__label">Gas Role</span>
        <SegmentedControl label="Gas Role" value={form.useType} options={roles} onChange={onRole} />
      </div>
      <p className="plan-hint">{`Default limit for this role: ppO₂ ${(form.useType === "CCR Oxygen" ? 1.6 : defaultPpO2ForUseType(form.useType)).toFixed(2)} bar${limit !== (form.useType === "CCR Oxygen" ? 1.6 : defaultPpO2ForUseType(form.useType)) ? ` (set to ${limit.toFixed(2)} bar)` : ""}`}</p>
      <p className="wizard-saved-as">{savedAsText(form, context.rebreather)}</p>
    </div>
  );
}

function LimitsStep({ circuit, form, set, block, report }: { circuit: Circuit; form: WizardForm; set: (patch: Partial<WizardForm>) => void; block: CircuitBlockState; report: FieldReport }) {
  const key = circuit === "oc" ? "limitsOc" : "limitsCcr";
  const limits = form[key];
  const carried = isCarriedFromStart({ useType: form.useType, cylinders: { count: 1, mount: form.mount } });
  const oxygen = circuit === "ccr" && form.useType === "CCR Oxygen";
  return (
    <div className="wizard-step">
      {oxygen ? (
        <p className="plan-hint">Oxygen feeds the loop through the solenoid; its ppO₂ is fixed at 1.60 bar.</p>
      ) : (
        <>
          <p className="plan-hint">{circuit === "oc" ? "Highest ppO₂ you accept for this gas on open circuit. It sets the gas's MOD." : "Highest diluent ppO₂ you accept for this gas on the loop."}</p>
          <div className="wizard-fields">
            <NumberField
              label="ppO₂ Limit"
              unit="bar"
              min={0}
              step={circuit === "oc" ? 0.1 : 0.05}
              idleDefault={0}
              holdInvalid
              onValidityChange={report("maxPpO2Bar")}
              value={limits.maxPpO2Bar}
              onCommit={(maxPpO2Bar) => set({ [key]: { ...limits, maxPpO2Bar } })}
            />
            {carried ? null : (
              <NumberField
                label={circuit === "oc" ? "Switch Depth · Optional" : "Diluent Switch Depth · Optional"}
                unit="m"
                min={0}
                placeholder="Leave empty to use ppO₂ limit depth"
                holdInvalid
                onValidityChange={report("switchDepthM")}
                value={limits.switchDepthM ?? null}
                onCommit={(switchDepthM) => set({ [key]: { ...limits, switchDepthM } })}
                onClear={() => set({ [key]: { maxPpO2Bar: limits.maxPpO2Bar } })}
              />
            )}
          </div>
        </>
      )}
      <CircuitBlockView block={block} />
      {block.error ? <p className="plan-hint plan-hint--warn">{ANALYSIS_UNREACHABLE}</p> : null}
      <AdvisoryList advisories={blockAdvisories(block)} />
    </div>
  );
}

export function GasMixWizard({ open, editing, waterType, altitudeM, onSave, onClose, ...context }: GasMixWizardProps) {
  const isNew = editing === null;
  const [form, setForm] = useState<WizardForm>(() => (editing ? formOfGas(editing, context) : newGasForm(context)));
  const [initial, setInitial] = useState(form);
  const [step, setStep] = useState<WizardStep>("composition");
  const [roleChosen, setRoleChosen] = useState(false);
  // "{step}:{field}" of every field whose text the dialog refuses: moving on and saving wait for them.
  const [refused, setRefused] = useState<ReadonlySet<string>>(() => new Set());
  const resetTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const wasOpen = useRef(false);

  useEffect(() => {
    if (open && !wasOpen.current) {
      if (resetTimer.current !== null) clearTimeout(resetTimer.current);
      resetTimer.current = null;
      const start = editing ? formOfGas(editing, context) : newGasForm(context);
      setForm(start);
      setInitial(start);
      setRoleChosen(false);
      setRefused(new Set());
      setStep("composition");
    }
    wasOpen.current = open;
  }, [open, editing]);
  useEffect(
    () => () => {
      if (resetTimer.current !== null) clearTimeout(resetTimer.current);
    },
    [],
  );

  const conditions = { planMaxDepthM: context.planMaxDepthM, waterType, altitudeM };
  // A name that only stated the mix it opened with follows the composition, until it is typed over.
  const named: WizardForm = form.name === initial.name ? { ...form, name: renamedForMix(form.name, initial, form) } : form;
  const preview: PlanGasMix = { id: editing?.id ?? 0, ...finishedGas(named, context, isNew, roleChosen) };
  const steps = wizardSteps(preview.cylinders ? { useType: preview.useType, mount: preview.cylinders.mount } : form);
  const index = Math.max(0, steps.indexOf(step));
  const circuits = formCircuits({ useType: preview.useType, mount: form.mount });
  const analysing = open && (step === "limitsOc" || step === "limitsCcr" || step === "confirm");
  const ocBlock = useCircuitBlock(preview, "oc", conditions, analysing && circuits.oc);
  const ccrBlock = useCircuitBlock(preview, "ccr", conditions, analysing && circuits.ccr);
  const blocks = [...(circuits.oc ? [ocBlock] : []), ...(circuits.ccr ? [ccrBlock] : [])];

  const set = (patch: Partial<WizardForm>) => setForm((previous) => ({ ...previous, ...patch }));
  const reportFor =
    (which: WizardStep): FieldReport =>
    (name) =>
    (fieldValid) =>
      setRefused((previous) => {
        const key = `${which}:${name}`;
        if (fieldValid !== previous.has(key)) return previous;
        const next = new Set(previous);
        if (fieldValid) next.delete(key);
        else next.add(key);
        return next;
      });
  const valid = (which: WizardStep) => stepValid(which, form, context.rebreather) && ![...refused].some((key) => key.startsWith(`${which}:`));
  const allValid = steps.every(valid);
  const changed = JSON.stringify(form) !== JSON.stringify(initial);

  const close = () => {
    onClose();
    if (resetTimer.current !== null) clearTimeout(resetTimer.current);
    resetTimer.current = setTimeout(() => {
      resetTimer.current = null;
      setStep("composition");
    }, RESET_AFTER_CLOSE_MS);
  };

  const leave = (from: WizardStep) => {
    if (from === "composition") setForm((previous) => roleFromOxygen(previous, context, isNew, roleChosen));
    if (from === "labeling") setForm((previous) => (previous.name.trim() === "" ? { ...previous, name: preview.name } : previous));
  };
  const go = (to: number) => {
    const target = steps[Math.min(steps.length - 1, Math.max(0, to))];
    if (to > index) leave(step);
    setStep(target);
  };
  const finish = () => {
    if (!allValid) return;
    onSave(finishedGas(named, context, isNew, roleChosen));
    close();
  };

  const finishLabel = isNew ? "Add gas" : "Save";
  const first = index === 0;
  const last = index === steps.length - 1;
  const footer = (
    <div className="modal__actions">
      {first ? (
        <Button variant="secondary" onClick={close}>
          Cancel
        </Button>
      ) : (
        <Button variant="secondary" onClick={() => go(index - 1)}>{`← ${STEP_TITLES[steps[index - 1]]}`}</Button>
      )}
      {last ? null : (
        <Button variant={first ? "secondary" : "primary"} disabled={!valid(step)} onClick={() => go(index + 1)}>
          {first ? `${STEP_TITLES[steps[1]]} →` : "Next →"}
        </Button>
      )}
      {first || last ? (
        <Button variant="primary" disabled={!allValid} onClick={finish}>
          {finishLabel}
        </Button>
      ) : null}
    </div>
  );

  const onlyInfos = blocks.every((block) => block.analysis !== null && !block.stale) && blocks.every((block) => (block.analysis?.warnings ?? []).every((warning) => warning.severity === "Info"));

  return (
    <Modal
      open={open}
      onClose={close}
      title={STEP_TITLES[steps[index]]}
      subtitle={`${isNew ? "New gas" : "Edit gas"} · Step ${index + 1} of ${steps.length}`}
      size="lg"
      closeOnBackdrop={false}
      discardConfirmation={!first || changed ? { message: "Discard this gas?" } : null}
      footer={footer}
      className="gas-wizard"
    >
      {step === "composition" ? <CompositionStep form={form} set={set} context={context} conditions={{ waterType, altitudeM }} report={reportFor("composition")} /> : null}
      {step === "tank" ? (
        <TankStep
          form={form}
          set={set}
          setForm={setForm}
          context={context}
          report={reportFor("tank")}
          onRole={(role) => {
            setRoleChosen(true);
            setForm((previous) => withRoleLimits(previous, role));
          }}
        />
      ) : null}
      {step === "limitsOc" ? <LimitsStep circuit="oc" form={form} set={set} block={ocBlock} report={reportFor("limitsOc")} /> : null}
      {step === "limitsCcr" ? <LimitsStep circuit="ccr" form={form} set={set} block={ccrBlock} report={reportFor("limitsCcr")} /> : null}
      {step === "labeling" ? (
        <div className="wizard-step">
          <TextField label="Mix Name" placeholder={cardMixLabel(form.o2, form.he)} value={named.name} onChange={(event) => set({ name: event.target.value })} />
          <div className="plan-switch">
            <span className="plan-switch__label">Graph Color</span>
            <ColorPicker label="Graph Color" value={form.color} onChange={(color) => set({ color })} />
          </div>
        </div>
      ) : null}
      {step === "confirm" ? (
        <div className="wizard-step">
          <GasCardView mix={preview} blocks={blocks} readOnly />
          {onlyInfos ? <p className="wizard-ready">{READY_TEXT}</p> : null}
        </div>
      ) : null}
    </Modal>
  );
}

export type { AnalysisResult };
