// The three steps of the password reset, shown inside the sign-in page.
import { useEffect, useRef, useState } from "react";

import { Button } from "../common-ui/button";
import { CodeInput } from "../common-ui/code-input";
import { TextField } from "../common-ui/text-field";
import { useAuthStore } from "./auth-store";
import type { BotCheck } from "./bot-check";
import { cooldownText, useCooldown } from "./cooldown";
import { AuthAlert, AuthHeading, LinkButton, OfflineNote, PasswordField } from "./auth-widgets";
import { resetMessage, type PasswordReset, type ResetStep } from "./password-reset";
import { emailProblem, newPasswordProblem, type ShownError } from "./sign-in-messages";
import { BotCheckStatus } from "./turnstile-widget";

const CODE_MESSAGE = "Enter the 6-digit code from the email.";

export interface ResetFlowProps {
  reset: PasswordReset;
  check: BotCheck;
  online: boolean;
}

export function ResetFlow({ reset, check, online }: ResetFlowProps) {
  const heading = useRef<HTMLHeadingElement>(null);
  const passwordInput = useRef<HTMLInputElement>(null);
  const [requestEmail, setRequestEmail] = useState(reset.email);
  const [emailError, setEmailError] = useState<string | null>(null);
  const [code, setCode] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [passwordError, setPasswordError] = useState<string | null>(null);
  const [method, setMethod] = useState<"totp" | "recovery">("totp");
  const [secondCode, setSecondCode] = useState("");
  const [message, setMessage] = useState<string | null>(null);
  const cooldown = useCooldown();
  const previousStep = useRef<ResetStep | null>(null);

  // The field-clearing rules of a step change, and the new step's heading takes focus.
  useEffect(() => {
    const from = previousStep.current;
    const to = reset.step;
    previousStep.current = to;
    if (from === to) return;
    setMessage(null);
    setSecondCode("");
    if (to === "request" || to === null) {
      setCode("");
      setNewPassword("");
      setPasswordError(null);
      setRequestEmail(reset.email);
      setEmailError(null);
    }
    if (from === "request" && to === "confirm") setCode("");
    if (to === "secondFactor") setMethod("totp");
    heading.current?.focus();
  }, [reset.step, reset.email]);

  // A code that did not match is cleared on the step it was typed on.
  useEffect(() => {
    if (reset.failure?.code !== "invalid_code") return;
    if (reset.step === "secondFactor") setSecondCode("");
    else if (reset.step === "confirm") setCode("");
  }, [reset.failure, reset.step]);

  const edited = () => {
    setMessage(null);
    reset.clearMessage();
  };
  const shown: ShownError | null = message
    ? { text: message, tone: "danger" }
    : reset.failure
      ? resetMessage(reset.failure, reset.step, online)
      : null;
  const adopt = (session: Awaited<ReturnType<PasswordReset["confirm"]>>) => {
    if (session) useAuthStore.getState().adoptSession(session);
  };

  const sendCode = async () => {
    const problem = emailProblem(requestEmail);
    setEmailError(problem);
    if (problem || !check.ready || reset.isBusy) return;
    if (await reset.request(requestEmail, check.take())) cooldown.restart();
  };
  const resendCode = async () => {
    if (await reset.request(reset.email, check.take())) cooldown.restart();
  };
  const submitReset = async () => {
    const problem = newPasswordProblem(newPassword, "Enter a new password.");
    setPasswordError(problem);
    if (!/^\d{6}$/.test(code)) {
      setMessage(CODE_MESSAGE);
      return;
    }
    if (problem) return;
    adopt(await reset.confirm(code, newPassword));
  };
  const submitSecond = async (secondFactor: { method: "totp" | "recovery"; code: string }) => {
    if (reset.isBusy) return;
    adopt(await reset.confirm(code, newPassword, secondFactor));
  };

  const back = <LinkButton onClick={reset.close}>Back to sign in</LinkButton>;

  if (reset.step === "request") {
    return (
      <section className="auth-view" aria-labelledby="reset-request-heading">
        <AuthHeading ref={heading}>
          <span id="reset-request-heading">Reset your password</span>
        </AuthHeading>
        <p className="auth-lead">Enter the email you sign in with. If it has a Benthorix account, we’ll send it a 6-digit code.</p>
        <form
          className="auth-form"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            void sendCode();
          }}
        >
          <TextField
            label="Email"
            type="email"
            autoComplete="email"
            value={requestEmail}
            error={emailError}
            onChange={(event) => {
              setRequestEmail(event.target.value);
              setEmailError(null);
              edited();
            }}
          />
          <AuthAlert shown={shown} />
          <OfflineNote online={online}>Resetting a password needs a connection.</OfflineNote>
          <BotCheckStatus check={check} online={online} hintId="reset-check-hint" />
          <Button
            type="submit"
            disabled={reset.isBusy || !online || !check.ready}
            aria-describedby={check.state === "failed" ? "reset-check-hint" : undefined}
          >
            {reset.isBusy ? "Sending code…" : "Send code"}
          </Button>
        </form>
        {back}
      </section>
    );
  }

  if (reset.step === "confirm") {
    return (
      <section className="auth-view" aria-labelledby="reset-confirm-heading">
        <AuthHeading ref={heading}>
          <span id="reset-confirm-heading">Check your email</span>
        </AuthHeading>
        <p className="auth-lead">
          We sent a 6-digit code to <strong>{reset.email}</strong> if it has a Benthorix account. It expires in 10 minutes.
        </p>
        <form
          className="auth-form"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            void submitReset();
          }}
        >
          <CodeInput
            label="Reset code"
            value={code}
            invalid={reset.failure?.code === "invalid_code"}
            onChange={(typed) => {
              setCode(typed);
              edited();
            }}
            onComplete={() => passwordInput.current?.focus()}
          />
          <PasswordField
            ref={passwordInput}
            label="New password"
            autoComplete="new-password"
            value={newPassword}
            error={passwordError}
            hint="At least 8 characters. Every device signed in to your account will be signed out."
            onChange={(event) => {
              setNewPassword(event.target.value);
              setPasswordError(null);
              edited();
            }}
          />
          <AuthAlert shown={shown} />
          <OfflineNote online={online}>Resetting a password needs a connection.</OfflineNote>
          <Button type="submit" disabled={reset.isBusy || !online}>
            {reset.isBusy ? "Resetting…" : "Reset password"}
          </Button>
        </form>
        <div className="auth-resend">
          <BotCheckStatus check={check} online={online} hintId="reset-resend-check-hint" />
          <Button
            variant="secondary"
            disabled={cooldown.secondsLeft > 0 || reset.isBusy || !online || !check.ready}
            onClick={() => void resendCode()}
          >
            Resend code
          </Button>
          {cooldown.secondsLeft > 0 ? <p className="auth-cooldown">Resend available in {cooldownText(cooldown.secondsLeft)}</p> : null}
          <LinkButton onClick={reset.changeEmail}>Use a different email</LinkButton>
        </div>
        {back}
      </section>
    );
  }

  if (reset.step === "secondFactor") {
    const hasRecovery = reset.methods?.includes("recovery") ?? false;
    return (
      <section className="auth-view" aria-labelledby="reset-second-heading">
        <AuthHeading ref={heading}>
          <span id="reset-second-heading">Confirm it’s you</span>
        </AuthHeading>
        {method === "totp" ? (
          <>
            <p className="auth-lead">Your account uses an authenticator app. Enter its 6-digit code to finish the reset.</p>
            <CodeInput
              label="Authenticator code"
              value={secondCode}
              disabled={reset.isBusy || !online}
              invalid={reset.failure?.code === "invalid_code"}
              onChange={(typed) => {
                setSecondCode(typed);
                edited();
              }}
              onComplete={(typed) => void submitSecond({ method: "totp", code: typed })}
            />
            {hasRecovery ? (
              <LinkButton
                onClick={() => {
                  setMethod("recovery");
                  setSecondCode("");
                }}
              >
                Use a recovery code
              </LinkButton>
            ) : null}
          </>
        ) : (
          <form
            className="auth-form"
            noValidate
            onSubmit={(event) => {
              event.preventDefault();
              if (secondCode.trim() === "") return;
              void submitSecond({ method: "recovery", code: secondCode });
            }}
          >
            <p className="auth-lead">Enter one of your single-use recovery codes to finish the reset.</p>
            <TextField
              label="Recovery code"
              autoComplete="off"
              spellCheck={false}
              autoCapitalize="off"
              value={secondCode}
              onChange={(event) => {
                setSecondCode(event.target.value);
                edited();
              }}
            />
            <Button type="submit" disabled={reset.isBusy || !online || secondCode.trim() === ""}>
              {reset.isBusy ? "Resetting…" : "Reset password"}
            </Button>
            <LinkButton
              onClick={() => {
                setMethod("totp");
                setSecondCode("");
              }}
            >
              Back to authenticator code
            </LinkButton>
          </form>
        )}
        <AuthAlert shown={shown} />
        <OfflineNote online={online}>Resetting a password needs a connection.</OfflineNote>
        <LinkButton onClick={reset.backToCode}>Back to code and password</LinkButton>
        {back}
      </section>
    );
  }
  return null;
}
