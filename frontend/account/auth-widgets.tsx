// Small pieces the sign-in page and the reset flow share: the alert, the password field with its
// show/hide toggle, focusable headings and the link-style buttons.
import { forwardRef, useId, useState, type InputHTMLAttributes, type ReactNode } from "react";

import { Icon } from "../common-ui/icon";
import { cx } from "../common-ui/class-names";
import type { ShownError } from "./sign-in-messages";

/** A shown error: role "alert" for danger, "status" otherwise. */
export function AuthAlert({ shown }: { shown: ShownError | null }) {
  if (!shown) return null;
  return (
    <p className={cx("auth-alert", `auth-alert--${shown.tone}`)} role={shown.tone === "danger" ? "alert" : "status"}>
      <Icon name={shown.tone === "danger" ? "critical" : "warning"} size={16} />
      <span>{shown.text}</span>
    </p>
  );
}

export function OfflineNote({ online, children }: { online: boolean; children: ReactNode }) {
  if (online) return null;
  return (
    <p className="auth-offline" role="status">
      <Icon name="offline" size={16} />
      <span>{children}</span>
    </p>
  );
}

export const AuthHeading = forwardRef<HTMLHeadingElement, { children: ReactNode }>(function AuthHeading({ children }, ref) {
  return (
    <h1 ref={ref} className="auth-heading" tabIndex={-1}>
      {children}
    </h1>
  );
});

export function LinkButton({ children, onClick, disabled }: { children: ReactNode; onClick: () => void; disabled?: boolean }) {
  return (
    <button type="button" className="auth-link" onClick={onClick} disabled={disabled}>
      {children}
    </button>
  );
}

export interface PasswordFieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "size"> {
  label: string;
  error?: string | null;
  hint?: ReactNode;
}

/** A password with a show/hide toggle; no autocapitalisation, autocorrection or spell check. */
export const PasswordField = forwardRef<HTMLInputElement, PasswordFieldProps>(function PasswordField(
  { label, error, hint, id, ...rest },
  ref,
) {
  const generated = useId();
  const inputId = id ?? `password-${generated}`;
  const errorId = `${inputId}-error`;
  const hintId = `${inputId}-hint`;
  const [isShown, setShown] = useState(false);
  return (
    <div className="field">
      <label className="field__label" htmlFor={inputId}>
        {label}
      </label>
      <div className="field__control auth-password">
        <input
          ref={ref}
          id={inputId}
          type={isShown ? "text" : "password"}
          className={cx("input", error && "input--error")}
          autoCapitalize="off"
          autoCorrect="off"
          spellCheck={false}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? errorId : hint ? hintId : undefined}
          {...rest}
        />
        <button
          type="button"
          className="auth-password__toggle"
          aria-label="Show password"
          aria-pressed={isShown}
          title={isShown ? "Hide password" : "Show password"}
          onClick={() => setShown((shown) => !shown)}
        >
          <Icon name={isShown ? "eye-off" : "eye"} size={18} />
        </button>
      </div>
      {error ? (
        <p className="field__error" id={errorId} role="alert">
          {error}
        </p>
      ) : hint ? (
        <div className="field__hint" id={hintId}>
          {hint}
        </div>
      ) : null}
    </div>
  );
});
