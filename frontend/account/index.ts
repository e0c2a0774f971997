// The account area: the session store, the account endpoints and the start-up link handling.
export * from "./account-types";
export * as accountApi from "./account-api";
export { createAuthStore, mappedError, useAuthStore, authToken, GENERIC_ERROR, type AuthStore, type AuthState, type AuthActions, type AuthStoreOptions } from "./auth-store";
export { handleInvitationLink, rewriteInvitationLink } from "./invitation-link";
export { sessionTokenSource, localTokenSource, type SessionTokenSource } from "./session-token-source";
export { desktopTokenSource, SECRET_STORE_WARNING } from "./desktop-token-source";
export * from "./local-keys";
export { AuthPage, type AuthPageProps } from "./auth-page";
export { TermsGate, useTermsGateOpen } from "./terms-gate";
export { TermsGateModal } from "./terms-gate-modal";
export { TERMS_VERSION, termsVersion } from "./terms";
export { isBotCheckRequired, useBotCheck, type BotCheck, type BotCheckAction } from "./bot-check";
export { BotCheckStatus, TurnstileWidget } from "./turnstile-widget";
