// The details dialog: the first step of creating a plan, and the editing of a plan's details.
import "./planner.css";

import { useEffect, useMemo } from "react";
import { Controller, useForm, useWatch } from "react-hook-form";

import { Button, DatePicker, Modal, SegmentedControl, Select, TextField } from "../common-ui";
import {
  CHAINED_NOTE,
  defaultPlanDetails,
  INTERVAL_NOTE,
  intervalMinutes,
  MAX_INTERVAL_HOURS,
  TIME_OPTIONS,
  UNCHAINED_NOTE,
  type NewPlanDetails,
} from "./plan-details";

export type NewPlanDialogMode = "create" | "edit";

export interface NewPlanDialogProps {
  open: boolean;
  mode: NewPlanDialogMode;
  /** The details the dialog opens with; the defaults when absent. */
  initial?: NewPlanDetails;
  confirmLabel?: string;
  onNext(details: NewPlanDetails): void;
  onClose(): void;
}

interface FormValues {
  name: string;
  date: string;
  time: string;
  location: string;
  mode: "oc" | "ccr";
  byHand: boolean;
  hours: string;
  minutes: string;
}

function formValues(details: NewPlanDetails): FormValues {
  const override = details.surfaceIntervalOverrideMin;
  const byHand = override !== null;
  return {
    name: details.name,
    date: details.date,
    time: details.time,
    location: details.location,
    mode: details.ccrMode ? "ccr" : "oc",
    byHand,
    hours: byHand ? String(Math.floor(override / 60)) : "",
    minutes: byHand ? String(override % 60) : "",
  };
}

/** A whole number typed in a field, within 0 and `max`; null when empty or unreadable. */
function wholeNumber(text: string, max: number): number | null {
  const trimmed = text.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  return Math.min(max, Number(trimmed));
}

const MODE_OPTIONS = [
  { value: "oc" as const, label: "Open circuit" },
  { value: "ccr" as const, label: "Rebreather (CCR)" },
];

export function NewPlanDialog({ open, mode, initial, confirmLabel, onNext, onClose }: NewPlanDialogProps) {
  const start = useMemo(() => formValues(initial ?? defaultPlanDetails()), [initial]);
  const { control, register, getValues, reset, formState } = useForm<FormValues>({ defaultValues: start });
  const values = useWatch({ control });

  useEffect(() => {
    if (open) reset(start);
  }, [open, start, reset]);

  const close = () => {
    reset(formValues(defaultPlanDetails()));
    onClose();
  };

  const hours = wholeNumber(values.hours ?? "", MAX_INTERVAL_HOURS);
  const intervalMissing = values.byHand === true && hours === null;
  const canConfirm = (values.name ?? "").trim() !== "" && !intervalMissing;

  // Read at once, so that confirming acts in the same event as the click or the Enter key.
  const submit = () => {
    const form = getValues();
    if (!canConfirm) return;
    const minutes = wholeNumber(form.minutes, 59) ?? 0;
    onNext({
      name: form.name.trim(),
      date: form.date,
      time: form.time,
      location: form.location.trim(),
      ccrMode: form.mode === "ccr",
      surfaceIntervalOverrideMin: form.byHand && hours !== null ? intervalMinutes(hours, minutes) : null,
    });
    reset(formValues(defaultPlanDetails()));
  };

  const chained = (values.date ?? "") !== "" && (values.time ?? "") !== "";
  return (
    <Modal
      open={open}
      onClose={close}
      title={mode === "create" ? "New Dive Plan" : "Edit Dive Plan"}
      subtitle={mode === "create" ? "Step 1 of 2" : undefined}
      discardConfirmation={formState.isDirty ? { message: mode === "create" ? "Discard this plan?" : "Discard these changes?" } : null}
      footer={
        <div className="modal__actions">
          <Button variant="secondary" onClick={close}>
            Cancel
          </Button>
          <Button variant="primary" disabled={!canConfirm} onClick={submit}>
            {confirmLabel ?? (mode === "create" ? "Next →" : "Save")}
          </Button>
        </div>
      }
    >
      <form
        className="plan-details-form"
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        <TextField label="Dive Name" placeholder="e.g. Morning wreck dive" required autoComplete="off" {...register("name")} />
        <div className="plan-details-form__row">
          <Controller
            control={control}
            name="date"
            render={({ field }) => <DatePicker label="Date" value={field.value || null} onChange={field.onChange} />}
          />
          <Controller
            control={control}
            name="time"
            render={({ field }) => <Select label="Entry Time" value={field.value} options={TIME_OPTIONS} onChange={field.onChange} />}
          />
        </div>
        <p className="plan-details-form__note">{chained ? CHAINED_NOTE : UNCHAINED_NOTE}</p>
        <label className="plan-details-form__check">
          <input type="checkbox" {...register("byHand")} />
          <span>Set the surface interval by hand</span>
        </label>
        {values.byHand ? (
          <>
            <div className="plan-details-form__row">
              <TextField
                label="Hours since last dive"
                inputMode="numeric"
                min={0}
                max={MAX_INTERVAL_HOURS}
                error={intervalMissing ? "Enter the interval" : null}
                {...register("hours")}
              />
              <TextField label="Minutes" inputMode="numeric" min={0} max={59} {...register("minutes")} />
            </div>
            <p className="plan-details-form__note">{INTERVAL_NOTE}</p>
          </>
        ) : null}
        <TextField label="Location (optional)" placeholder="e.g. Blue Hole, Dahab" autoComplete="off" {...register("location")} />
        <div className="field">
          <span className="field__label">Breathing Mode</span>
          <Controller
            control={control}
            name="mode"
            render={({ field }) => <SegmentedControl label="Breathing Mode" value={field.value} options={MODE_OPTIONS} onChange={field.onChange} />}
          />
        </div>
        {/* Enter in a text field submits the form. */}
        <button type="submit" hidden aria-hidden="true" tabIndex={-1} />
      </form>
    </Modal>
  );
}
