// The one screen through which a user gets in: sign in, create an account, verify the address with
// a six-digit code, pass the second factor, or reset a forgotten password. The shell shows it
// inside the sign-in gate, and at "/auth" when signed in (a small account view).
import "./account.css";
import { useEffect, useRef, useState } from "react";
import { useForm } from "react-hook-form";

import { Button } from "../common-ui/button";
import { Card } from "../common-ui/card";
import { CodeInput } from "../common-ui/code-input";
import { SegmentedControl } from "../common-ui/segmented-control";
import { TextField } from "../common-ui/text-field";
import { useOnline } from "../shell/connectivity";
import { useAuthStore } from "./auth-store";
import { AuthAlert, AuthHeading, LinkButton, OfflineNote, PasswordField } from "./auth-widgets";
import { useBotCheck, useResetFailedChecksOnReconnect, type BotCheck } from "./bot-check";
import { cooldownText, useCooldown } from "./cooldown";
import { keyStore, SIGNUP_REF_KEY } from "./local-keys";
import { usePasswordReset } from "./password-reset";
import { ResetFlow } from "./reset-views";
import { emailProblem, newPasswordProblem, shownError } from "./sign-in-messages";
import { isSignUpLink, signInPrefill, type SignInPrefill } from "./sign-in-prefill";
import { TERMS_VERSION } from "./terms";
import { TermsGateModal } from "./terms-gate-modal";
import { BotCheckStatus } from "./turnstile-widget";

export type AuthMode = "signIn" | "createAccount";

export interface AuthPageProps {
  /** Called once when a sign-in completes on this page. */
  onSignedIn?: () => void;
}

const SUBTITLES: Record<AuthMode, string> = {
  signIn: "Plan, log and review technical dives.",
  createAccount: "Plan, log and review technical dives. Your plans follow you to every device you sign in on.",
};

export function AuthPage({ onSignedIn }: AuthPageProps) {
  const status = useAuthStore((state) => state.status);
  const user = useAuthStore((state) => state.user);
  const autoResendPending = useAuthStore((state) => state.autoResendPending);
  const online = useOnline();

  const [prefill] = useState<SignInPrefill>(() => signInPrefill(window.location.search));
  const [mode, setMode] = useState<AuthMode>(() => (isSignUpLink(prefill) ? "createAccount" : "signIn"));
  const [wasSignedInAtOpen] = useState(() => status === "signedIn" && user !== null);
  const reset = usePasswordReset();
  const [signInEmail, setSignInEmail] = useState(prefill.email);

  const loginCheck = useBotCheck("login");
  const signupCheck = useBotCheck("signup");
  const resetCheck = useBotCheck("reset");
  const resendCheck = useBotCheck("resend");
  useResetFailedChecksOnReconnect([loginCheck, signupCheck, resetCheck, resendCheck], online);

  useEffect(() => {
    if (prefill.code) keyStore().write(SIGNUP_REF_KEY, prefill.code);
  }, [prefill.code]);

  const hasCalledBack = useRef(false);
  useEffect(() => {
    if (status !== "signedIn" || wasSignedInAtOpen || hasCalledBack.current) return;
    hasCalledBack.current = true;
    onSignedIn?.();
  }, [status, wasSignedInAtOpen, onSignedIn]);

  // A sign-in that found the address unverified sends a new code once the resend check is ready.
  useEffect(() => {
    if (status === "awaitingCode" && autoResendPending && resendCheck.ready) {
      void useAuthStore.getState().resendCode(resendCheck.take());
    }
  }, [status, autoResendPending, resendCheck]);

  const isResetShown = reset.step !== null && (status === "signedOut" || status === "busy");
  useEffect(() => {
    const previous = document.title;
    return () => {
      document.title = previous;
    };
  }, []);
  useEffect(() => {
    document.title = isResetShown
      ? "Reset password | Benthorix"
      : mode === "createAccount"
        ? "Create an account | Benthorix"
        : "Sign in | Benthorix";
  }, [isResetShown, mode]);

  // While a code is checked ("busy") the code screen it was typed on stays up.
  const codeScreen = useRef<"awaitingCode" | "awaitingTwoFactor" | null>(null);
  if (status === "awaitingCode" || status === "awaitingTwoFactor") codeScreen.current = status;
  else if (status !== "busy") codeScreen.current = null;
  const screenStatus = status === "busy" && codeScreen.current ? codeScreen.current : status;

  let view;
  if (wasSignedInAtOpen && user) view = <AccountView />;
  else if (screenStatus === "awaitingCode") {
    view = <VerificationView check={resendCheck} online={online} onDifferentEmail={() => setMode("createAccount")} />;
  } else if (screenStatus === "awaitingTwoFactor") view = <TwoFactorView online={online} />;
  else if (isResetShown) view = <ResetFlow reset={reset} check={resetCheck} online={online} />;
  else {
    view = (
      <FormsView
        mode={mode}
        onMode={(next) => {
          useAuthStore.getState().clearError();
          setMode(next);
        }}
        prefill={prefill}
        signInEmail={signInEmail}
        onSignInEmail={setSignInEmail}
        loginCheck={loginCheck}
        signupCheck={signupCheck}
        online={online}
        onForgot={(email) => {
          useAuthStore.getState().clearError();
          reset.open(email);
        }}
      />
    );
  }
  return <div className="auth-page">{view}</div>;
}

function initials(firstName: string, lastName: string): string {
  return `${firstName.charAt(0)}${lastName.charAt(0)}`.toUpperCase();
}

function AccountView() {
  const user = useAuthStore((state) => state.user);
  if (!user) return null;
  return (
    <section className="auth-view">
      <AuthHeading>Account</AuthHeading>
      <p className="auth-lead">You’re signed in to Benthorix.</p>
      <Card className="auth-account-card">
        <span className="auth-avatar" aria-hidden="true">
          {initials(user.firstName ?? "", user.lastName ?? "")}
        </span>
        <span className="auth-account-card__text">
          <strong>{`${user.firstName} ${user.lastName}`.trim()}</strong>
          <span>{user.email}</span>
        </span>
      </Card>
      <Button variant="secondary" icon="logout" onClick={() => void useAuthStore.getState().logout()}>
        Sign out
      </Button>
    </section>
  );
}

function VerificationView({ check, online, onDifferentEmail }: { check: BotCheck; online: boolean; onDifferentEmail: () => void }) {
  const pendingEmail = useAuthStore((state) => state.pendingEmail);
  const isBusy = useAuthStore((state) => state.status === "busy");
  const error = useAuthStore((state) => state.error);
  const errorCode = useAuthStore((state) => state.errorCode);
  const [code, setCode] = useState("");
  const cooldown = useCooldown();
  useEffect(() => cooldown.restart(), [cooldown.restart]);
  useEffect(() => {
    if (error !== null) setCode("");
  }, [error, errorCode]);
  const shown = shownError("verifyEmail", error, errorCode, online);
  return (
    <section className="auth-view">
      <AuthHeading>Verify your email</AuthHeading>
      <p className="auth-lead">
        We sent a 6-digit code to <strong>{pendingEmail}</strong>
      </p>
      <CodeInput
        label="Verification code"
        value={code}
        disabled={isBusy}
        invalid={errorCode === "invalid_code"}
        autoFocus
        onChange={setCode}
        onComplete={(typed) => void useAuthStore.getState().verifyCode(typed)}
      />
      <AuthAlert shown={shown} />
      <OfflineNote online={online}>Verifying needs a connection.</OfflineNote>
      <BotCheckStatus check={check} online={online} hintId="resend-check-hint" />
      <div className="auth-resend">
        <Button
          variant="secondary"
          disabled={cooldown.secondsLeft > 0 || !online || !check.ready}
          aria-describedby={check.state === "failed" ? "resend-check-hint" : undefined}
          onClick={() => {
            void useAuthStore.getState().resendCode(check.take());
            cooldown.restart();
          }}
        >
          Resend code
        </Button>
        {cooldown.secondsLeft > 0 ? <p className="auth-cooldown">Resend available in {cooldownText(cooldown.secondsLeft)}</p> : null}
      </div>
      <LinkButton
        onClick={() => {
          void useAuthStore.getState().logout();
          onDifferentEmail();
        }}
      >
        Use a different email
      </LinkButton>
    </section>
  );
}

function TwoFactorView({ online }: { online: boolean }) {
  const methods = useAuthStore((state) => state.twoFactorMethods) ?? [];
  const challenge = useAuthStore((state) => state.twoFactorChallengeToken);
  const pendingEmail = useAuthStore((state) => state.pendingEmail);
  const isBusy = useAuthStore((state) => state.status === "busy");
  const error = useAuthStore((state) => state.error);
  const errorCode = useAuthStore((state) => state.errorCode);
  const initialMethod = methods.includes("email") && !methods.includes("totp") ? "email" : "totp";
  const [method, setMethod] = useState<"totp" | "email">(initialMethod);
  const [entry, setEntry] = useState<"code" | "recovery">("code");
  const [code, setCode] = useState("");
  const [recovery, setRecovery] = useState("");
  const cooldown = useCooldown();
  const emailCooldownStarted = useRef<string | null>(null);

  // Entering the view (a new challenge) starts over.
  useEffect(() => {
    setMethod(initialMethod);
    setEntry("code");
    setCode("");
    setRecovery("");
  }, [challenge]);
  // The sign-in sent an e-mail code: its cooldown runs from the first time that method shows.
  useEffect(() => {
    if (method === "email" && challenge && emailCooldownStarted.current !== challenge) {
      emailCooldownStarted.current = challenge;
      cooldown.restart();
    }
  }, [method, challenge, cooldown.restart]);
  useEffect(() => {
    if (error !== null) setCode("");
  }, [error, errorCode]);

  const choose = (next: "totp" | "email") => {
    setMethod(next);
    setCode("");
    useAuthStore.getState().clearError();
  };
  const subtitle =
    entry === "recovery" ? (
      "Enter one of your single-use recovery codes."
    ) : method === "totp" ? (
      "Enter the 6-digit code from your authenticator app."
    ) : (
      <>
        We emailed a code to <strong>{pendingEmail}</strong>
      </>
    );
  return (
    <section className="auth-view">
      <AuthHeading>Two-factor sign-in</AuthHeading>
      <p className="auth-lead">{subtitle}</p>
      {entry === "code" ? (
        <>
          {methods.includes("totp") && methods.includes("email") ? (
            <SegmentedControl
              label="Second factor"
              value={method}
              options={[
                { value: "totp", label: "Authenticator" },
                { value: "email", label: "Email code" },
              ]}
              onChange={choose}
            />
          ) : null}
          <CodeInput
            label="Authentication code"
            value={code}
            disabled={isBusy}
            invalid={errorCode === "invalid_code"}
            autoFocus
            onChange={setCode}
            onComplete={(typed) => void useAuthStore.getState().verifyTwoFactor(method, typed)}
          />
          {methods.includes("recovery") ? (
            <LinkButton
              onClick={() => {
                setEntry("recovery");
                useAuthStore.getState().clearError();
              }}
            >
              Use a recovery code
            </LinkButton>
          ) : null}
          <AuthAlert shown={shownError("twoFactorCode", error, errorCode, online)} />
          {method === "email" ? (
            <div className="auth-resend">
              <Button
                variant="secondary"
                disabled={cooldown.secondsLeft > 0 || !online}
                onClick={() => {
                  void useAuthStore.getState().resendTwoFactor();
                  cooldown.restart();
                }}
              >
                Resend code
              </Button>
              {cooldown.secondsLeft > 0 ? <p className="auth-cooldown">Resend available in {cooldownText(cooldown.secondsLeft)}</p> : null}
            </div>
          ) : null}
        </>
      ) : (
        <form
          className="auth-form"
          noValidate
          onSubmit={(event) => {
            event.preventDefault();
            if (isBusy || recovery.trim() === "") return;
            void useAuthStore.getState().verifyTwoFactor("recovery", recovery.trim());
          }}
        >
          <TextField
            label="Recovery code"
            autoComplete="off"
            spellCheck={false}
            autoCapitalize="off"
            value={recovery}
            onChange={(event) => setRecovery(event.target.value)}
          />
          <AuthAlert shown={shownError("twoFactorRecovery", error, errorCode, online)} />
          <Button type="submit" disabled={isBusy || recovery.trim() === ""}>
            {isBusy ? "Verifying…" : "Verify"}
          </Button>
          <LinkButton
            onClick={() => {
              setEntry("code");
              useAuthStore.getState().clearError();
            }}
          >
            {method === "email" ? "Back to email code" : "Back to authenticator code"}
          </LinkButton>
        </form>
      )}
      <OfflineNote online={online}>Signing in needs a connection.</OfflineNote>
      <LinkButton onClick={() => void useAuthStore.getState().logout()}>Use a different account</LinkButton>
    </section>
  );
}

interface FormsViewProps {
  mode: AuthMode;
  onMode(mode: AuthMode): void;
  prefill: SignInPrefill;
  signInEmail: string;
  onSignInEmail(email: string): void;
  loginCheck: BotCheck;
  signupCheck: BotCheck;
  online: boolean;
  onForgot(email: string): void;
}

function FormsView(props: FormsViewProps) {
  const { mode, onMode } = props;
  return (
    <section className="auth-view">
      <AuthHeading>{mode === "signIn" ? "Sign in" : "Create account"}</AuthHeading>
      <p className="auth-lead">{SUBTITLES[mode]}</p>
      <SegmentedControl
        label="Sign in or create an account"
        value={mode}
        options={[
          { value: "signIn", label: "Sign in" },
          { value: "createAccount", label: "Create account" },
        ]}
        onChange={onMode}
      />
      {mode === "signIn" ? <SignInForm {...props} /> : <CreateAccountForm {...props} />}
    </section>
  );
}

interface SignInFields {
  email: string;
  password: string;
}

function SignInForm({ signInEmail, onSignInEmail, loginCheck, online, onForgot }: FormsViewProps) {
  const isBusy = useAuthStore((state) => state.status === "busy");
  const error = useAuthStore((state) => state.error);
  const errorCode = useAuthStore((state) => state.errorCode);
  const { register, handleSubmit, setError, clearErrors, getValues, formState } = useForm<SignInFields>({
    defaultValues: { email: signInEmail, password: "" },
  });
  const submit = handleSubmit(async ({ email, password }) => {
    const problems = { email: emailProblem(email), password: password === "" ? "Enter your password." : null };
    if (problems.email) setError("email", { message: problems.email });
    if (problems.password) setError("password", { message: problems.password });
    if (problems.email || problems.password || !loginCheck.ready) return;
    await useAuthStore.getState().login(email.trim(), password, loginCheck.take());
  });
  return (
    <form className="auth-form" noValidate onSubmit={submit}>
      <TextField
        label="Email"
        type="email"
        autoComplete="email"
        error={formState.errors.email?.message}
        {...register("email", {
          onChange: (event: { target: { value: string } }) => {
            clearErrors("email");
            onSignInEmail(event.target.value);
          },
        })}
      />
      <PasswordField
        label="Password"
        autoComplete="current-password"
        error={formState.errors.password?.message}
        {...register("password", { onChange: () => clearErrors("password") })}
      />
      <LinkButton
        onClick={() => {
          clearErrors();
          onForgot(getValues("email"));
        }}
      >
        Forgot password?
      </LinkButton>
      <AuthAlert shown={shownError("signIn", error, errorCode, online)} />
      <OfflineNote online={online}>Sign-in needs a connection.</OfflineNote>
      <BotCheckStatus check={loginCheck} online={online} hintId="login-check-hint" />
      <Button
        type="submit"
        disabled={isBusy || !online || !loginCheck.ready}
        aria-describedby={loginCheck.state === "failed" ? "login-check-hint" : undefined}
      >
        {isBusy ? "Signing in…" : "Sign in"}
      </Button>
    </form>
  );
}

interface CreateFields {
  firstName: string;
  lastName: string;
  email: string;
  password: string;
}

function CreateAccountForm({ prefill, signupCheck, online }: FormsViewProps) {
  const isBusy = useAuthStore((state) => state.status === "busy");
  const error = useAuthStore((state) => state.error);
  const errorCode = useAuthStore((state) => state.errorCode);
  const [hasAcceptedTerms, setAcceptedTerms] = useState(false);
  const [isTermsOpen, setTermsOpen] = useState(false);
  const { register, handleSubmit, setError, clearErrors, formState } = useForm<CreateFields>({
    defaultValues: { firstName: prefill.firstName, lastName: prefill.lastName, email: prefill.email, password: "" },
  });
  const submit = handleSubmit(async (fields) => {
    if (!hasAcceptedTerms) return;
    const problems: Record<keyof CreateFields, string | null> = {
      firstName: fields.firstName.trim() === "" ? "Enter your first name." : null,
      lastName: fields.lastName.trim() === "" ? "Enter your last name." : null,
      email: emailProblem(fields.email),
      password: newPasswordProblem(fields.password),
    };
    let isValid = true;
    for (const [name, problem] of Object.entries(problems) as Array<[keyof CreateFields, string | null]>) {
      if (problem) {
        setError(name, { message: problem });
        isValid = false;
      }
    }
    if (!isValid || !signupCheck.ready) return;
    await useAuthStore.getState().register(
      {
        firstName: fields.firstName.trim(),
        lastName: fields.lastName.trim(),
        email: fields.email.trim(),
        password: fields.password,
        ...(TERMS_VERSION !== null ? { acceptedTermsVersion: TERMS_VERSION } : {}),
      },
      signupCheck.take(),
    );
  });
  const passwordError = formState.errors.password?.message;
  return (
    <form className="auth-form" noValidate onSubmit={submit}>
      <div className="auth-names">
        <TextField
          label="First name"
          autoComplete="given-name"
          error={formState.errors.firstName?.message}
          {...register("firstName", { onChange: () => clearErrors("firstName") })}
        />
        <TextField
          label="Last name"
          autoComplete="family-name"
          error={formState.errors.lastName?.message}
          {...register("lastName", { onChange: () => clearErrors("lastName") })}
        />
      </div>
      <TextField
        label="Email"
        type="email"
        autoComplete="email"
        error={formState.errors.email?.message}
        {...register("email", { onChange: () => clearErrors("email") })}
      />
      <PasswordField
        label="Password"
        autoComplete="new-password"
        error={passwordError}
        hint={passwordError ? undefined : "At least 8 characters."}
        {...register("password", { onChange: () => clearErrors("password") })}
      />
      <div className="auth-terms">
        <label className="auth-terms__check">
          <input
            type="checkbox"
            checked={hasAcceptedTerms}
            onChange={() => {
              // Only the terms modal ticks the box; a click on a ticked box unticks it.
              if (hasAcceptedTerms) setAcceptedTerms(false);
              else setTermsOpen(true);
            }}
          />
          <span>I have read and agree to the</span>
        </label>{" "}
        <LinkButton onClick={() => setTermsOpen(true)}>Terms of Use &amp; Acknowledgement of Risk</LinkButton>
        {!hasAcceptedTerms ? <p className="auth-caption">You must read and accept the terms to create an account.</p> : null}
      </div>
      <AuthAlert shown={shownError("createAccount", error, errorCode, online)} />
      <OfflineNote online={online}>Creating an account needs a connection.</OfflineNote>
      <BotCheckStatus check={signupCheck} online={online} hintId="signup-check-hint" />
      <Button
        type="submit"
        disabled={isBusy || !hasAcceptedTerms || !online || !signupCheck.ready}
        aria-describedby={signupCheck.state === "failed" ? "signup-check-hint" : undefined}
      >
        {isBusy ? "Creating account…" : "Create account"}
      </Button>
      <TermsGateModal
        open={isTermsOpen}
        onAccept={() => {
          setAcceptedTerms(true);
          setTermsOpen(false);
        }}
        onClose={() => setTermsOpen(false)}
      />
    </form>
  );
}
