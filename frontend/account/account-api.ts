// One function per account endpoint of the service. *Token* endpoints carry the session's bearer
// token; the forms that work without an account send the bot-check header when they have a token.
import { apiDownloadBlob, apiPath, apiRequest, apiUpload } from "../shell/api";
import type { AccountUser, UserPreferences } from "./account-types";

export const BOT_CHECK_HEADER = "CF-Turnstile-Response";

/** The bot-check header when the form produced a token, else none. */
export function botCheckHeaders(botToken?: string | null): Record<string, string> {
  return botToken ? { [BOT_CHECK_HEADER]: botToken } : {};
}

export interface Session {
  token: string;
  user: AccountUser;
}

export interface TwoFactorDemand {
  twoFactorRequired: true;
  methods: string[];
  challengeToken: string;
}

export interface RegistrationFields {
  firstName: string;
  lastName: string;
  email: string;
  password: string;
  acceptedTermsVersion?: string;
  ref?: string;
}

export interface SecondFactor {
  method: string;
  code: string;
}

export interface TotpEnrolment {
  secret: string;
  otpauthUrl: string;
}

const auth = (...segments: string[]) => apiPath("api", "auth", ...segments);
const me = (...segments: string[]) => apiPath("api", "users", "me", ...segments);

export const registerAccount = (fields: RegistrationFields, botToken?: string | null) =>
  apiRequest<{ email: string }>(auth("register"), { method: "POST", body: fields, headers: botCheckHeaders(botToken) });

export const verifyEmail = (email: string, code: string) =>
  apiRequest<Session>(auth("verify-email"), { method: "POST", body: { email, code } });

export const resendVerification = (email: string, botToken?: string | null) =>
  apiRequest<unknown>(auth("resend-verification"), { method: "POST", body: { email }, headers: botCheckHeaders(botToken) });

export const signIn = (email: string, password: string, botToken?: string | null) =>
  apiRequest<Session | TwoFactorDemand>(auth("login"), {
    method: "POST",
    body: { email, password },
    headers: botCheckHeaders(botToken),
  });

export const requestPasswordReset = (email: string, botToken?: string | null) =>
  apiRequest<{ email: string }>(auth("password-reset", "request"), {
    method: "POST",
    body: { email: email.trim() },
    headers: botCheckHeaders(botToken),
  });

export const confirmPasswordReset = (fields: { email: string; code: string; newPassword: string; secondFactor?: SecondFactor }) =>
  apiRequest<Session | { twoFactorRequired: true; methods: string[] }>(auth("password-reset", "confirm"), {
    method: "POST",
    body: fields,
  });

export const verifySecondFactor = (challengeToken: string, method: string, code: string) =>
  apiRequest<Session>(auth("2fa", "verify"), { method: "POST", body: { challengeToken, method, code } });

export const resendSecondFactor = (challengeToken: string) =>
  apiRequest<unknown>(auth("2fa", "resend"), { method: "POST", body: { challengeToken } });

export const startTotpSetup = (token: string) =>
  apiRequest<TotpEnrolment>(auth("2fa", "totp", "setup"), { method: "POST", token });

export const confirmTotpSetup = (token: string, code: string) =>
  apiRequest<AccountUser>(auth("2fa", "totp", "confirm"), { method: "POST", token, body: { code } });

export const enableEmailFactor = (token: string) =>
  apiRequest<AccountUser>(auth("2fa", "email", "enable"), { method: "POST", token });

export const disableFactor = (token: string, method: "totp" | "email", password: string) =>
  apiRequest<AccountUser>(auth("2fa", "disable"), { method: "POST", token, body: { method, password } });

export const generateRecoveryCodes = (token: string, password?: string) =>
  apiRequest<{ user: AccountUser; codes: string[] }>(auth("2fa", "recovery", "generate"), {
    method: "POST",
    token,
    body: password === undefined ? {} : { password },
  });

export const signOut = (token: string) => apiRequest<void>(auth("logout"), { method: "POST", token });

export const fetchCurrentUser = (token: string) => apiRequest<AccountUser>(auth("me"), { token });

export const updatePreferences = (token: string, changes: Partial<UserPreferences>) =>
  apiRequest<AccountUser>(me("preferences"), { method: "PATCH", token, body: changes });

export const updateProfile = (token: string, names: { firstName: string; lastName: string }) =>
  apiRequest<AccountUser>(me(), { method: "PATCH", token, body: names });

export const uploadAvatar = (token: string, image: Blob) => apiUpload<AccountUser>(me("avatar"), image, { method: "PUT", token });

export const removeAvatar = (token: string) => apiRequest<AccountUser>(me("avatar"), { method: "DELETE", token });

/**
 * The profile picture's bytes. Only a path on the service is fetched: the bearer token must not
 * travel to another origin, whatever the user record says.
 */
export async function fetchAvatar(token: string, avatarUrl: string): Promise<Blob> {
  if (!avatarUrl.startsWith("/") || avatarUrl.startsWith("//") || avatarUrl.includes("\\")) {
    throw new Error("The profile picture's address is not a service path.");
  }
  return apiDownloadBlob(avatarUrl, token);
}

export const changePassword = (token: string, currentPassword: string, newPassword: string) =>
  apiRequest<unknown>(me("password"), { method: "PUT", token, body: { currentPassword, newPassword } });

export const requestEmailChange = (token: string, password: string, email: string) =>
  apiRequest<AccountUser>(me("email"), { method: "POST", token, body: { password, email } });

export const confirmEmailChange = (token: string, code: string) =>
  apiRequest<AccountUser>(me("email", "verify"), { method: "POST", token, body: { code } });

export const cancelEmailChange = (token: string) => apiRequest<AccountUser>(me("email"), { method: "DELETE", token });

export const deleteAccount = (token: string) => apiRequest<unknown>(me(), { method: "DELETE", token });

export const requestDataExport = (token: string) => apiRequest<unknown>(me("data-request"), { method: "POST", token });

export const markOnboarded = (token: string) => apiRequest<AccountUser>(me("onboarded"), { method: "POST", token });

export const acceptTerms = (token: string, version: string) =>
  apiRequest<AccountUser>(me("accept-terms"), { method: "POST", token, body: { version } });
