// The password reset flow: a code by e-mail, the code with a new password, and for an account with
// an authenticator a second code. A reset in progress survives a reload for 10 minutes.
import { useCallback, useState } from "react";

import { ApiRequestError } from "../shell/api";
import * as api from "./account-api";
import type { AccountUser } from "./account-types";
import { GENERIC_ERROR } from "./auth-store";
import { AUTH_RESET_KEY, keyStore, readJson, type KeyStore } from "./local-keys";
import { NETWORK_TEXT, type ShownError } from "./sign-in-messages";

export const RESET_LIFETIME_MS = 600_000;

export interface PasswordResetState {
  email: string;
  expiresAt: number;
}

export type ResetStep = "request" | "confirm" | "secondFactor";

export interface ResetFailure {
  code: string | null;
  status: number | null;
  message: string;
}

/** The stored reset when it is well formed and unexpired; anything else is deleted. */
export function readResetState(keys: KeyStore, now: number): PasswordResetState | null {
  const value = readJson(keys, AUTH_RESET_KEY);
  const record = value as Partial<PasswordResetState> | undefined;
  if (typeof record?.email === "string" && record.email !== "" && typeof record.expiresAt === "number" && record.expiresAt > now) {
    return { email: record.email, expiresAt: record.expiresAt };
  }
  if (keys.read(AUTH_RESET_KEY) !== null) keys.remove(AUTH_RESET_KEY);
  return null;
}

export function resetFailure(error: unknown): ResetFailure {
  return error instanceof ApiRequestError
    ? { code: error.code, status: error.status, message: error.message }
    : { code: null, status: null, message: GENERIC_ERROR };
}

/** The text of a reset failure; null while offline for a network failure. */
export function resetMessage(failure: ResetFailure, step: ResetStep | null, online: boolean): ShownError | null {
  switch (failure.code) {
    case null:
      return { text: GENERIC_ERROR, tone: "danger" };
    case "network_error":
      return online ? { text: NETWORK_TEXT, tone: "warn" } : null;
    case "too_many_attempts":
      return failure.status === 429
        ? { text: "Too many reset attempts. Wait a few minutes, then try again.", tone: "danger" }
        : { text: "Too many incorrect codes. Send a new code, then try again.", tone: "danger" };
    case "invalid_code":
      return step === "secondFactor"
        ? { text: "That code didn't match. Check your authenticator or recovery code.", tone: "danger" }
        : { text: "That code didn't match. Check the digits and try again.", tone: "danger" };
    case "code_expired":
      return { text: "That code has expired. Send a new one.", tone: "danger" };
    default:
      return { text: failure.message, tone: "danger" };
  }
}

/** Whether a failure sends the flow back to the code and password. */
export function returnsToConfirm(failure: ResetFailure): boolean {
  return failure.code === "code_expired" || (failure.code === "too_many_attempts" && failure.status === 400);
}

export interface PasswordReset {
  step: ResetStep | null;
  email: string;
  methods: string[] | null;
  isBusy: boolean;
  failure: ResetFailure | null;
  open(email: string): void;
  /** True when the code was sent. */
  request(email: string, botToken?: string): Promise<boolean>;
  /** The session when the reset finished, else null (a second factor is due, or it failed). */
  confirm(code: string, newPassword: string, secondFactor?: api.SecondFactor): Promise<{ token: string; user: AccountUser } | null>;
  backToCode(): void;
  changeEmail(): void;
  close(): void;
  clearMessage(): void;
}

export interface PasswordResetOptions {
  keys?: KeyStore;
  now?: () => number;
}

/** The flow's state, started from a stored reset when one is still running. */
export function usePasswordReset(options: PasswordResetOptions = {}): PasswordReset {
  const keys = options.keys ?? keyStore();
  const now = options.now ?? Date.now;
  const [initial] = useState(() => readResetState(keys, now()));
  const [step, setStep] = useState<ResetStep | null>(initial ? "confirm" : null);
  const [email, setEmail] = useState(initial?.email ?? "");
  const [methods, setMethods] = useState<string[] | null>(null);
  const [isBusy, setBusy] = useState(false);
  const [failure, setFailure] = useState<ResetFailure | null>(null);

  const open = useCallback((typed: string) => {
    setEmail(typed.trim());
    setFailure(null);
    setStep("request");
  }, []);

  const request = useCallback(
    async (typed: string, botToken?: string) => {
      setBusy(true);
      setFailure(null);
      try {
        const answer = await api.requestPasswordReset(typed, botToken);
        const address = typeof answer?.email === "string" && answer.email ? answer.email : typed.trim();
        keys.write(AUTH_RESET_KEY, JSON.stringify({ email: address, expiresAt: now() + RESET_LIFETIME_MS }));
        setEmail(address);
        setStep("confirm");
        return true;
      } catch (error) {
        setFailure(resetFailure(error));
        return false;
      } finally {
        setBusy(false);
      }
    },
    [keys, now],
  );

  const confirm = useCallback(
    async (code: string, newPassword: string, secondFactor?: api.SecondFactor) => {
      setBusy(true);
      setFailure(null);
      try {
        const answer = await api.confirmPasswordReset({ email, code, newPassword, ...(secondFactor ? { secondFactor } : {}) });
        if ("twoFactorRequired" in answer && answer.twoFactorRequired === true) {
          setMethods(Array.isArray(answer.methods) ? answer.methods : []);
          setStep("secondFactor");
          return null;
        }
        const session = answer as api.Session;
        keys.remove(AUTH_RESET_KEY);
        setStep(null);
        setMethods(null);
        return session;
      } catch (error) {
        const failed = resetFailure(error);
        setFailure(failed);
        if (returnsToConfirm(failed)) setStep("confirm");
        return null;
      } finally {
        setBusy(false);
      }
    },
    [email, keys],
  );

  const backToCode = useCallback(() => {
    setFailure(null);
    setStep("confirm");
  }, []);
  const changeEmail = useCallback(() => {
    keys.remove(AUTH_RESET_KEY);
    setFailure(null);
    setStep("request");
  }, [keys]);
  const close = useCallback(() => {
    keys.remove(AUTH_RESET_KEY);
    setFailure(null);
    setMethods(null);
    setStep(null);
  }, [keys]);

  const clearMessage = useCallback(() => setFailure(null), []);

  return { step, email, methods, isBusy, failure, open, request, confirm, backToCode, changeEmail, close, clearMessage };
}
