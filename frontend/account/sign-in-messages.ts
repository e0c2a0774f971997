// The texts the sign-in page shows for the store's error codes, per view.
import { GENERIC_ERROR } from "./auth-store";

export const NETWORK_TEXT = "Can't reach the server. Check your connection and try again.";

export interface ShownError {
  text: string;
  tone: "danger" | "warn";
}

export type ErrorView = "signIn" | "createAccount" | "verifyEmail" | "twoFactorCode" | "twoFactorRecovery";

const BY_VIEW: Record<ErrorView, Record<string, string>> = {
  signIn: {
    challenge_expired: "Your sign-in expired before the code was confirmed. Sign in again.",
  },
  createAccount: {
    conflict: "An account with this email already exists. Sign in instead.",
    challenge_expired: "Your sign-in expired before the code was confirmed. Sign in again.",
  },
  verifyEmail: {
    invalid_code: "That code didn't match. Check the digits and try again.",
    code_expired: "That code has expired. Use Resend code to get a fresh one.",
    too_many_attempts: "Too many attempts. Wait a moment, then resend a new code.",
  },
  twoFactorCode: {
    invalid_code: "That code didn't match. Check the digits and try again.",
    code_expired: "That code has expired. Request a fresh one.",
    too_many_attempts: "Too many attempts. Wait a moment, then try again.",
  },
  twoFactorRecovery: {
    invalid_code: "That code is incorrect or already used.",
    too_many_attempts: "Too many attempts. Wait a moment, then try again.",
  },
};

/**
 * What a view shows for the store's error: nothing without one; a network failure in the warning
 * tone and not at all while offline (the offline note stands instead); else the view's text for
 * the code, or the service's own message.
 */
export function shownError(view: ErrorView, error: string | null, code: string | null, online: boolean): ShownError | null {
  if (error === null) return null;
  if (code === "network_error") return online ? { text: NETWORK_TEXT, tone: "warn" } : null;
  const text = (code !== null ? BY_VIEW[view][code] : undefined) ?? (error || GENERIC_ERROR);
  return { text, tone: "danger" };
}

/** "the trimmed text contains "@" after its first character and before its last". */
export function isValidEmail(text: string): boolean {
  const trimmed = text.trim();
  const at = trimmed.indexOf("@", 1);
  return at > 0 && at < trimmed.length - 1;
}

/** The e-mail field's check, or null when it passes. */
export function emailProblem(text: string): string | null {
  if (text.trim() === "") return "Enter your email.";
  return isValidEmail(text) ? null : "Enter a valid email address.";
}

/** The new password's check on the create-account form, or null. */
export function newPasswordProblem(password: string, emptyText = "Enter your password."): string | null {
  if (password === "") return emptyText;
  if (password.length < 8) return "At least 8 characters.";
  if (password.length > 128) return "Password is too long (128 max).";
  return null;
}
