// The account area: the session store, the account endpoints and the start-up link handling.
export * from "./account-types";
export * as accountApi from "./account-api";
export { createAuthStore, mappedError, useAuthStore, authToken, GENERIC_ERROR, type AuthStore, type AuthState, type AuthActions, type AuthStoreOptions } from "./auth-store";
export { handleInvitationLink, rewriteInvitationLink } from "./invitation-link";
export { sessionTokenSource, localTokenSource, type SessionTokenSource } from "./session-token-source";
export * from "./local-keys";
