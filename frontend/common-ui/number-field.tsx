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
}

function shown(value: number | null | undefined): string {
  return value === null || value === undefined || !Number.isFinite(value) ? "" : String(value);
}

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
  onBlur,
  ...rest
}: NumberFieldProps) {
  const rules: NumberRules = { min, max, integer, clearable: onClear !== undefined, requiredMessage, rangeMessage };
  const [text, setText] = useState(() => shown(value));
  // The value this field committed last, so its own commit does not rewrite what is being typed.
  const committed = useRef<number | null | undefined>(value);
  const idleTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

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
    cancelIdle();
    setText(shown(value));
  }, [value, resetKey]);

  const commit = (next: number) => {
    committed.current = next;
    onCommit(next);
  };

  const onChange = (event: ChangeEvent<HTMLInputElement>) => {
    const next = event.target.value;
    setText(next);
    cancelIdle();
    const read = readNumberText(next, rules);
    if (read.kind === "number") {
      commit(read.value);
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

  const onLeave = (event: FocusEvent<HTMLInputElement>) => {
    const read = readNumberText(text, rules);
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
        setText(shown(value));
        break;
      case "out-of-range":
      case "number": {
        const clamped = clampToRules(read.value, rules);
        setText(String(clamped));
        if (!Object.is(clamped, value)) commit(clamped);
        break;
      }
    }
    onBlur?.(event);
  };

  const message = error ?? numberTextMessage(readNumberText(text, rules), rules);
  return <TextField {...rest} type="text" inputMode={integer ? "numeric" : "decimal"} value={text} onChange={onChange} onBlur={onLeave} error={message} />;
}
