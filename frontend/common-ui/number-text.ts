// What the text of a number field stands for, and the message it shows. Pure, so the typing and
// leaving rules of `NumberField` can be read and tested apart from React.

export interface NumberRules {
  min?: number;
  max?: number;
  integer?: boolean;
  /** Clearing is allowed (the field has a clear callback). */
  clearable?: boolean;
  /** Replace "Enter a number". */
  requiredMessage?: string;
  /** Replace the range text. */
  rangeMessage?: string;
}

export type NumberText =
  | { kind: "empty" }
  | { kind: "not-a-number" }
  | { kind: "not-whole" }
  | { kind: "out-of-range"; value: number }
  | { kind: "number"; value: number };

const NUMBER = /^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i;

export function readNumberText(text: string, rules: NumberRules): NumberText {
  const trimmed = text.trim();
  if (trimmed === "") return { kind: "empty" };
  if (!NUMBER.test(trimmed)) return { kind: "not-a-number" };
  const value = Number(trimmed);
  if (!Number.isFinite(value)) return { kind: "not-a-number" };
  if (rules.integer && !Number.isInteger(value)) return { kind: "not-whole" };
  if ((rules.min !== undefined && value < rules.min) || (rules.max !== undefined && value > rules.max)) {
    return { kind: "out-of-range", value };
  }
  return { kind: "number", value };
}

/** The range text by which bounds exist. */
export function rangeText(min: number | undefined, max: number | undefined): string {
  if (min !== undefined && max !== undefined) return `Enter ${min}–${max}`;
  if (min !== undefined) return `Must be at least ${min}`;
  if (max !== undefined) return `Must be at most ${max}`;
  return "Out of range";
}

/** The message the text shows, or null when it stands for an acceptable number. */
export function numberTextMessage(read: NumberText, rules: NumberRules): string | null {
  switch (read.kind) {
    case "empty":
      return rules.clearable ? null : (rules.requiredMessage ?? "Enter a number");
    case "not-a-number":
      return rules.requiredMessage ?? "Enter a number";
    case "not-whole":
      return "Enter a whole number";
    case "out-of-range":
      return rules.rangeMessage ?? rangeText(rules.min, rules.max);
    case "number":
      return null;
  }
}

/** A number clamped to the rules' bounds. */
export function clampToRules(value: number, rules: NumberRules): number {
  let clamped = value;
  if (rules.min !== undefined) clamped = Math.max(rules.min, clamped);
  if (rules.max !== undefined) clamped = Math.min(rules.max, clamped);
  return clamped;
}
