import { useEffect, useRef, useState, type ChangeEvent, type ClipboardEvent, type KeyboardEvent } from "react";

import { cx } from "./class-names";

export const CODE_LENGTH = 6;

export interface CodeInputProps {
  onComplete: (code: string) => void;
  onChange?: (code: string) => void;
  /** A change from outside replaces the cells. */
  value?: string;
  invalid?: boolean;
  disabled?: boolean;
  label?: string;
  autoFocus?: boolean;
  className?: string;
}

const onlyDigits = (text: string) => text.replace(/\D/g, "");
const toCells = (code: string) => Array.from({ length: CODE_LENGTH }, (_, index) => onlyDigits(code)[index] ?? "");

/** Six one-digit cells of a verification code. */
export function CodeInput({ onComplete, onChange, value, invalid, disabled, label, autoFocus, className }: CodeInputProps) {
  const [cells, setCells] = useState<string[]>(() => toCells(value ?? ""));
  const refs = useRef<Array<HTMLInputElement | null>>([]);
  const completed = useRef<string | null>(null);

  useEffect(() => {
    if (value !== undefined && value !== cells.join("")) setCells(toCells(value));
  }, [value]); // the cells' own changes reach the caller first

  const focusCell = (index: number) => {
    const target = refs.current[Math.max(0, Math.min(CODE_LENGTH - 1, index))];
    target?.focus();
    target?.select?.();
  };

  const update = (next: string[]) => {
    setCells(next);
    const code = next.join("");
    onChange?.(code);
    if (code.length === CODE_LENGTH && next.every((cell) => cell !== "")) {
      if (completed.current !== code) {
        completed.current = code;
        onComplete(code);
      }
    } else {
      completed.current = null;
    }
  };

  const wasInvalid = useRef(invalid);
  useEffect(() => {
    if (invalid && !wasInvalid.current) focusCell(0);
    wasInvalid.current = invalid;
  }, [invalid]);

  // Fills cells from `start` with the digits of `text`; returns the index of the last one filled.
  const fill = (start: number, text: string) => {
    const digits = onlyDigits(text).slice(0, CODE_LENGTH - start);
    if (digits === "") return;
    const next = [...cells];
    for (let i = 0; i < digits.length; i += 1) next[start + i] = digits[i];
    update(next);
    focusCell(Math.min(CODE_LENGTH - 1, start + digits.length));
  };

  const onCellChange = (event: ChangeEvent<HTMLInputElement>, index: number) => {
    const typed = onlyDigits(event.target.value);
    if (typed === "") return;
    // A cell that already held a digit gets the new one; an autofill brings the whole code at once.
    if (typed.length > 1 && typed.length >= CODE_LENGTH) return fill(0, typed);
    const digit = typed.length > 1 && typed[0] === cells[index] ? typed[typed.length - 1] : typed[0];
    const next = [...cells];
    next[index] = digit;
    update(next);
    if (index < CODE_LENGTH - 1) focusCell(index + 1);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>, index: number) => {
    if (event.key === "Backspace") {
      event.preventDefault();
      const next = [...cells];
      if (cells[index] !== "") {
        next[index] = "";
        update(next);
      } else if (index > 0) {
        next[index - 1] = "";
        update(next);
        focusCell(index - 1);
      }
    } else if (event.key === "ArrowLeft") {
      event.preventDefault();
      focusCell(index - 1);
    } else if (event.key === "ArrowRight") {
      event.preventDefault();
      focusCell(index + 1);
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLInputElement>, index: number) => {
    event.preventDefault();
    const digits = onlyDigits(event.clipboardData.getData("text"));
    // A whole code starts at the first cell wherever it is pasted.
    fill(digits.length >= CODE_LENGTH ? 0 : index, digits);
  };

  return (
    <div role="group" aria-label={label ?? "Verification code"} className={cx("code-input", invalid && "code-input--invalid", className)}>
      {cells.map((cell, index) => (
        <input
          key={index}
          ref={(element) => {
            refs.current[index] = element;
          }}
          className="code-input__cell"
          type="text"
          inputMode="numeric"
          pattern="[0-9]*"
          maxLength={index === 0 ? CODE_LENGTH : 1}
          autoComplete={index === 0 ? "one-time-code" : "off"}
          aria-label={`Digit ${index + 1}`}
          aria-invalid={invalid || undefined}
          autoFocus={autoFocus && index === 0}
          disabled={disabled}
          value={cell}
          onChange={(event) => onCellChange(event, index)}
          onKeyDown={(event) => onKeyDown(event, index)}
          onPaste={(event) => onPaste(event, index)}
          onFocus={(event) => event.target.select()}
        />
      ))}
    </div>
  );
}
