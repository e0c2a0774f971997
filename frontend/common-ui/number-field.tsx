import { useEffect, useRef, useState, type ChangeEvent, type FocusEvent } from "react";

import { clampToRules, numberTextMessage, readNumberText, type NumberRules } from "./number-text";
import { TextField, type TextFieldProps } from "./text-field";

export const IDLE_DEFAULT_DELAY_MS = 1000;

export interface NumberFieldProps extends Omit<TextFieldProps, "value" | "onChange" | "defaultValue" | "error" | "type" | "min" | "max"> {
  value: number | null | undefined;
  onCommit: (value: number) => void;
  /** Given, an emptied field clears; without it an empty text holds. */
  onClear?: () => void;
  min?: number;
  max?: number;
  integer?: boolean;
  requiredMessage?: string;
  rangeMessage?: string;
  /** An error from outside, shown in place of the field's own. */
  error?: string | null;
  /** A change replaces the text with the value. */
  resetKey?: unknown;
  /** Committed and shown when the emptied field stays untouched for a second. */
  idleDefault?: number;
  /**
   * Leaving the field keeps a refused text (not a number, out of range) with its message instead
   * of restoring or clamping it; the owner learns of it through `onValidityChange`.
   */
  holdInvalid?: boolean;
  /** Told whether the text stands for a value the field accepts (true again once it unmounts). */
  onValidityChange?: (valid: boolean) => void;
}

function shown(value: number | null | undefined): string {
  return value === null || value === undefined || !Number.isFinite(value) ? "" : String(value);
}

const withUnit = (value: string, unit: unknown) => (typeof unit === "string" && unit !== "" ? `${value} ${unit}` : value);

export function NumberField({
  value,
  onCommit,
  onClear,
  min,
  max,
  integer,
  requiredMessage,
  rangeMessage,
  error,
  resetKey,
  idleDefault,
  holdInvalid,
  onValidityChange,
  onBlur,
  onFocus,
  ...rest
}: NumberFieldProps) {
  const rules: NumberRules = { min, max, integer, clearable: onClear !== undefined, requiredMessage, rangeMessage };
  const [text, setText] = useState(() => shown(value));
  // The value this field committed last, so its own commit does not rewrite what is being typed.
  const committed = useRef<number | null | undefined>(value);
  const idleTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // The value before this edit began: a text the field refuses puts it back, never its leading digits.
  const before = useRef<number | null | undefined>(value);
  // What leaving the field did to a refused text, until the next edit.
  const [notice, setNotice] = useState<string | null>(null);

  const cancelIdle = () => {
    if (idleTimer.current !== null) clearTimeout(idleTimer.current);
    idleTimer.current = null;
  };
  useEffect(() => cancelIdle, []);

  const lastReset = useRef(resetKey);
  useEffect(() => {
    const reset = lastReset.current !== resetKey;
    lastReset.current = resetKey;
    if (!reset && Object.is(committed.current, value)) return;
    committed.current = value;
    before.current = value;
    cancelIdle();
    setNotice(null);
    setText(shown(value));
  }, [value, resetKey]);

  const commit = (next: number) => {
    committed.current = next;
    onCommit(next);
  };

  const restoreBefore = () => {
    const previous = before.current;
    if (previous === null || previous === undefined || Object.is(committed.current, previous)) return;
    commit(previous);
  };

  const onChange = (event: ChangeEvent<HTMLInputElement>) => {
    const next = event.target.value;
    setText(next);
    setNotice(null);
    cancelIdle();
    const read = readNumberText(next, rules);
    if (read.kind === "number") {
      commit(read.value);
    } else if (read.kind === "not-a-number" || read.kind === "not-whole" || read.kind === "out-of-range") {
      restoreBefore();
    } else if (read.kind === "empty") {
      if (onClear) {
        committed.current = null;
        onClear();
      } else if (idleDefault !== undefined) {
        idleTimer.current = setTimeout(() => {
          idleTimer.current = null;
          setText(shown(idleDefault));
          commit(idleDefault);
        }, IDLE_DEFAULT_DELAY_MS);
      }
    }
  };

  const onEnter = (event: FocusEvent<HTMLInputElement>) => {
    before.current = committed.current;
    onFocus?.(event);
  };

  const onLeave = (event: FocusEvent<HTMLInputElement>) => {
    const read = readNumberText(text, rules);
    const kept = committed.current;
    switch (read.kind) {
      case "empty":
        if (onClear) break;
        if (shown(value) !== "") {
          cancelIdle();
          setText(shown(value));
        }
        break;
      case "not-whole":
        break;
      case "not-a-number":
        if (holdInvalid) break;
        setText(shown(kept));
        setNotice(`“${text.trim()}” is not a number. Kept ${withUnit(shown(kept), rest.unit)}.`);
        break;
      case "out-of-range": {
        if (holdInvalid) break;
        const clamped = clampToRules(read.value, rules);
        setText(String(clamped));
        if (!Object.is(clamped, committed.current)) commit(clamped);
        setNotice(`${numberTextMessage(read, rules)}. Using ${withUnit(String(clamped), rest.unit)}.`);
        break;
      }
      case "number":
        setText(String(read.value));
        if (!Object.is(read.value, committed.current)) commit(read.value);
        break;
    }
    before.current = committed.current;
    onBlur?.(event);
  };

  const read = readNumberText(text, rules);
  const valid = read.kind === "number" || (read.kind === "empty" && onClear !== undefined);
  const reportValidity = useRef(onValidityChange);
  reportValidity.current = onValidityChange;
  useEffect(() => {
    reportValidity.current?.(valid);
  }, [valid]);
  useEffect(() => () => reportValidity.current?.(true), []);

  const message = error ?? numberTextMessage(read, rules);
  return (
    <TextField
      {...rest}
      type="text"
      inputMode={integer ? "numeric" : "decimal"}
      value={text}
      onChange={onChange}
      onFocus={onEnter}
      onBlur={onLeave}
      error={message}
      hint={notice && !message ? <span className="field__notice" role="status">{notice}</span> : rest.hint}
    />
  );
}
