import { forwardRef, useId, type InputHTMLAttributes, type ReactNode, type TextareaHTMLAttributes } from "react";

import { cx } from "./class-names";

export interface TextFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "size"> {
  label?: ReactNode;
  /** Shown beside the value; read through the description, not as a text of its own. */
  unit?: string;
  error?: string | null;
  hint?: ReactNode;
}

/** The ids of `aria-describedby`: the caller's, then the unit's, then the error's. */
export function describedBy(...ids: Array<string | false | null | undefined>): string | undefined {
  const joined = ids.filter(Boolean).join(" ");
  return joined === "" ? undefined : joined;
}

export const TextField = forwardRef<HTMLInputElement, TextFieldProps>(function TextField(
  { label, unit, error, hint, id, className, "aria-describedby": callerDescribedBy, type = "text", ...rest },
  ref,
) {
  const generated = useId();
  const inputId = id ?? `field-${generated}`;
  const unitId = unit ? `${inputId}-unit` : undefined;
  const errorId = error ? `${inputId}-error` : undefined;
  return (
    <div className={cx("field", className)}>
      {label !== undefined ? (
        <label className="field__label" htmlFor={inputId}>
          {label}
        </label>
      ) : null}
      <div className="field__control">
        <input
          ref={ref}
          id={inputId}
          type={type}
          className={cx("input", error && "input--error")}
          aria-invalid={error ? true : undefined}
          aria-describedby={describedBy(callerDescribedBy, unitId, errorId)}
          {...rest}
        />
        {unit ? (
          <span className="field__unit" id={unitId} aria-hidden="true">
            {unit}
          </span>
        ) : null}
      </div>
      {hint ? <div className="field__hint">{hint}</div> : null}
      {error ? (
        <p className="field__error" id={errorId} role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
});

export interface TextAreaProps extends TextareaHTMLAttributes<HTMLTextAreaElement> {
  label?: ReactNode;
  error?: string | null;
}

export const TextArea = forwardRef<HTMLTextAreaElement, TextAreaProps>(function TextArea(
  { label, error, id, className, rows = 3, "aria-describedby": callerDescribedBy, ...rest },
  ref,
) {
  const generated = useId();
  const areaId = id ?? `textarea-${generated}`;
  const errorId = error ? `${areaId}-error` : undefined;
  return (
    <div className={cx("field", className)}>
      {label !== undefined ? (
        <label className="field__label" htmlFor={areaId}>
          {label}
        </label>
      ) : null}
      <textarea
        ref={ref}
        id={areaId}
        rows={rows}
        className={cx("textarea-field", error && "input--error")}
        aria-invalid={error ? true : undefined}
        aria-describedby={describedBy(callerDescribedBy, errorId)}
        {...rest}
      />
      {error ? (
        <p className="field__error" id={errorId} role="alert">
          {error}
        </p>
      ) : null}
    </div>
  );
});
