// The one source of truth for who is signed in: the bearer token, the signed-in user and the
// sign-in state machine (registration and e-mail code, password and second factor, the session a
// password reset hands over). The token and the user are kept in storage, so a restart resumes the
// session before the service answers.
import { create, type StoreApi, type UseBoundStore } from "zustand";

import { ApiRequestError } from "../shell/api";
import { connectivityStore, type ConnectivityState } from "../shell/connectivity";
import * as api from "./account-api";
import { isBotCheckRequired } from "./bot-check";
import {
  parseCachedUser,
  parsePendingSignIn,
  TWO_FACTOR_CHALLENGE_MS,
  type AccountUser,
  type PendingSignIn,
  type SessionStatus,
  type UserPreferences,
} from "./account-types";
import { AUTH_PENDING_KEY, AUTH_USER_KEY, keyStore, readJson, SIGN_OUT_PENDING_KEY, SIGNUP_REF_KEY, type KeyStore } from "./local-keys";
import { sessionTokenSource, type SessionTokenSource } from "./session-token-source";

export const GENERIC_ERROR = "Something went wrong. Try again.";

export interface AuthState {
  user: AccountUser | null;
  token: string | null;
  status: SessionStatus;
  /** The address the current code was sent to. */
  pendingEmail: string | null;
  twoFactorMethods: string[] | null;
  twoFactorChallengeToken: string | null;
  autoResendPending: boolean;
  error: string | null;
  errorCode: string | null;
  /** The session is known well enough to render. */
  hydrated: boolean;
}

export interface AuthActions {
  hydrate(): Promise<void>;
  register(fields: Omit<api.RegistrationFields, "ref">, botToken?: string | null): Promise<boolean>;
  verifyCode(code: string): Promise<boolean>;
  resendCode(botToken?: string | null): Promise<void>;
  login(email: string, password: string, botToken?: string | null): Promise<boolean>;
  verifyTwoFactor(method: string, code: string): Promise<boolean>;
  resendTwoFactor(): Promise<void>;
  generateRecoveryCodes(password?: string): Promise<string[] | null>;
  startTotpSetup(): Promise<api.TotpEnrolment | null>;
  confirmTotpSetup(code: string): Promise<boolean>;
  enableEmailTwoFactor(): Promise<boolean>;
  savePreferences(changes: Partial<UserPreferences>): Promise<boolean>;
  acceptTerms(version: string): Promise<boolean>;
  applyUser(user: AccountUser): void;
  adoptSession(session: api.Session): void;
  finishOnboarding(): Promise<void>;
  logout(): Promise<void>;
  clearError(): void;
}

export type AuthStore = AuthState & AuthActions;

export interface AuthStoreOptions {
  /** Guarded local storage for the user, the pending record and the signup code. */
  keys?: KeyStore;
  tokenSource?: SessionTokenSource;
  /** Milliseconds since the epoch. */
  now?: () => number;
  /** Whether the forms must pass a bot check (the page then sends the resend itself). */
  botCheckRequired?: () => boolean;
  /** The service's reachability: a sign-out that did not reach it is sent again when it is back. */
  connectivity?: { getState(): Pick<ConnectivityState, "online">; subscribe(listener: (state: ConnectivityState, previous: ConnectivityState) => void): () => void };
}

/** The error fields for a failure: the service's message and code, else the generic text. */
export function mappedError(error: unknown): Pick<AuthState, "error" | "errorCode"> {
  return error instanceof ApiRequestError
    ? { error: error.message, errorCode: error.code }
    : { error: GENERIC_ERROR, errorCode: null };
}

function isTwoFactorDemand(value: unknown): value is api.TwoFactorDemand {
  return typeof value === "object" && value !== null && (value as { twoFactorRequired?: unknown }).twoFactorRequired === true;
}

interface Restored {
  token: string | null;
  user: AccountUser | null;
  pending: PendingSignIn | null;
}

const signedOutState = {
  user: null,
  token: null,
  status: "signedOut",
  pendingEmail: null,
  twoFactorMethods: null,
  twoFactorChallengeToken: null,
  autoResendPending: false,
  error: null,
  errorCode: null,
} as const satisfies Omit<AuthState, "hydrated">;

export function createAuthStore(options: AuthStoreOptions = {}): UseBoundStore<StoreApi<AuthStore>> {
  const keys = options.keys ?? keyStore();
  const tokens = options.tokenSource ?? sessionTokenSource;
  const now = options.now ?? Date.now;
  const botCheckRequired = options.botCheckRequired ?? (() => false);
  const connectivity = options.connectivity ?? connectivityStore;

  // Signed-out tokens the service has not heard of yet: kept until it confirms, and never a session.
  const unsentSignOuts = (): string[] => {
    const list = readJson(keys, SIGN_OUT_PENDING_KEY);
    return Array.isArray(list) ? list.filter((entry): entry is string => typeof entry === "string" && entry !== "") : [];
  };
  const writeSignOuts = (list: readonly string[]) => {
    if (list.length === 0) keys.remove(SIGN_OUT_PENDING_KEY);
    else keys.write(SIGN_OUT_PENDING_KEY, JSON.stringify(list));
  };
  let flushing: Promise<void> | null = null;
  // Sends every unsent sign-out once; one that the service answers (even with a refusal) is done.
  const sendSignOuts = (): Promise<void> => {
    flushing ??= (async () => {
      try {
        for (const token of unsentSignOuts()) {
          try {
            await api.signOut(token);
          } catch (error) {
            const answered = error instanceof ApiRequestError && error.status >= 400 && error.status < 500;
            if (!answered) continue;
          }
          writeSignOuts(unsentSignOuts().filter((entry) => entry !== token));
        }
      } finally {
        flushing = null;
      }
    })();
    return flushing;
  };

  // A token source's failure must not fail an operation: the session then lives in memory.
  const ignore = (work: () => void | Promise<void>) => {
    try {
      void Promise.resolve(work()).catch(() => undefined);
    } catch {
      // as above
    }
  };
  const writeUser = (user: AccountUser) => keys.write(AUTH_USER_KEY, JSON.stringify(user));
  const writePending = (pending: PendingSignIn) => keys.write(AUTH_PENDING_KEY, JSON.stringify(pending));

  function restoreWith(stored: string | null): Restored {
    // A token signed out before its removal or its sign-out went through is never a session again.
    const token = stored !== null && unsentSignOuts().includes(stored) ? null : stored;
    if (token === null && stored !== null) {
      ignore(() => tokens.clear());
      keys.remove(AUTH_USER_KEY);
    }
    const user = token ? parseCachedUser(readJson(keys, AUTH_USER_KEY)) : null;
    let pending: PendingSignIn | null = null;
    if (!user) {
      pending = parsePendingSignIn(readJson(keys, AUTH_PENDING_KEY));
      if (pending?.kind === "twoFactor" && !(pending.expiresAt > now())) {
        keys.remove(AUTH_PENDING_KEY);
        pending = null;
      }
    }
    return { token, user, pending };
  }

  function restoredState(restored: Restored): Omit<AuthState, "hydrated" | "error" | "errorCode" | "autoResendPending"> {
    const { token, user, pending } = restored;
    return {
      token,
      user,
      status: user ? "signedIn" : pending?.kind === "twoFactor" ? "awaitingTwoFactor" : pending ? "awaitingCode" : "signedOut",
      pendingEmail: pending?.email ?? null,
      twoFactorMethods: pending?.kind === "twoFactor" ? pending.methods : null,
      twoFactorChallengeToken: pending?.kind === "twoFactor" ? pending.challengeToken : null,
    };
  }

  function readTokenNow(): string | null | Promise<string | null> {
    try {
      return tokens.read();
    } catch {
      return null;
    }
  }

  const firstRead = readTokenNow();
  const isLateSource = firstRead instanceof Promise;

  return create<AuthStore>()((set, get) => {
    const storeUser = (user: AccountUser) => {
      writeUser(user);
      set({ user, error: null, errorCode: null });
    };

    const startSession = (session: api.Session) => {
      // A sign-in answered means the service is there for a kept sign-out too.
      if (unsentSignOuts().length > 0) void sendSignOuts();
      ignore(() => tokens.write(session.token));
      writeUser(session.user);
      keys.remove(AUTH_PENDING_KEY);
      set({
        user: session.user,
        token: session.token,
        status: "signedIn",
        pendingEmail: null,
        twoFactorMethods: null,
        twoFactorChallengeToken: null,
      });
    };

    const fail = (error: unknown, status?: SessionStatus) => set({ ...mappedError(error), ...(status ? { status } : {}) });

    /** Runs a token operation that answers a user: stores it and returns true, else false. */
    const withUser = async (call: (token: string) => Promise<AccountUser>): Promise<boolean> => {
      const token = get().token;
      if (!token) return false;
      try {
        storeUser(await call(token));
        return true;
      } catch (error) {
        fail(error);
        return false;
      }
    };

    const initial: AuthState = isLateSource
      ? { ...signedOutState, hydrated: false }
      : (() => {
          const restored = restoreWith(firstRead);
          return { ...signedOutState, ...restoredState(restored), hydrated: !restored.token || restored.user !== null };
        })();

    // Sign-outs left from an earlier run go now, and again whenever the service comes back.
    if (unsentSignOuts().length > 0) void sendSignOuts();
    connectivity.subscribe((state, previous) => {
      if (state.online && !previous.online && unsentSignOuts().length > 0) void sendSignOuts();
    });

    return {
      ...initial,

      async hydrate() {
        if (isLateSource && !get().hydrated) {
          let token: string | null = null;
          try {
            token = await firstRead;
          } catch {
            token = null;
          }
          // An operation that finished meanwhile (a sign-in, a logout) knows better than the store.
          if (get().status === "signedOut" && get().token === null) {
            const restored = restoreWith(token);
            set({ ...restoredState(restored), hydrated: !restored.token || restored.user !== null });
          }
        }
        const token = get().token;
        if (!token) {
          set({ hydrated: true });
          return;
        }
        try {
          const user = await api.fetchCurrentUser(token);
          if (get().token !== token) return set({ hydrated: true });
          storeUser(user);
          // Signed in, so an unfinished sign-in left from before is over.
          keys.remove(AUTH_PENDING_KEY);
          set({ status: "signedIn", pendingEmail: null, twoFactorMethods: null, twoFactorChallengeToken: null });
        } catch (error) {
          if (error instanceof ApiRequestError && error.status === 401 && get().token === token) {
            ignore(() => tokens.clear());
            keys.remove(AUTH_USER_KEY);
            set({ token: null, user: null, status: "signedOut" });
          }
        }
        set({ hydrated: true });
      },

      async register(fields, botToken) {
        set({ status: "busy", error: null, errorCode: null });
        const ref = keys.read(SIGNUP_REF_KEY);
        try {
          const answer = await api.registerAccount(ref ? { ...fields, ref } : fields, botToken);
          keys.remove(SIGNUP_REF_KEY);
          writePending({ kind: "verifyEmail", email: answer.email });
          set({ status: "awaitingCode", pendingEmail: answer.email });
          return true;
        } catch (error) {
          fail(error, "signedOut");
          return false;
        }
      },

      async verifyCode(code) {
        const email = get().pendingEmail;
        if (!email) return false;
        set({ status: "busy" });
        try {
          startSession(await api.verifyEmail(email, code));
          set({ error: null, errorCode: null });
          return true;
        } catch (error) {
          fail(error, "awaitingCode");
          return false;
        }
      },

      async resendCode(botToken) {
        const email = get().pendingEmail;
        if (!email) return;
        set({ autoResendPending: false });
        try {
          await api.resendVerification(email, botToken);
        } catch {
          // A lost resend shows as no e-mail; the person can ask again.
        }
      },

      async login(email, password, botToken) {
        set({ status: "busy", error: null, errorCode: null });
        try {
          const answer = await api.signIn(email, password, botToken);
          if (isTwoFactorDemand(answer)) {
            const methods = Array.isArray(answer.methods) ? answer.methods : [];
            writePending({
              kind: "twoFactor",
              email,
              methods,
              challengeToken: answer.challengeToken,
              expiresAt: now() + TWO_FACTOR_CHALLENGE_MS,
            });
            set({
              status: "awaitingTwoFactor",
              twoFactorMethods: methods,
              twoFactorChallengeToken: answer.challengeToken,
              pendingEmail: email,
            });
            return false;
          }
          startSession(answer);
          return true;
        } catch (error) {
          if (error instanceof ApiRequestError && error.code === "email_unverified") {
            writePending({ kind: "verifyEmail", email });
            const autoResendPending = botCheckRequired();
            set({ status: "awaitingCode", pendingEmail: email, error: null, errorCode: null, autoResendPending });
            if (!autoResendPending) await get().resendCode();
            return false;
          }
          fail(error, "signedOut");
          return false;
        }
      },

      async verifyTwoFactor(method, code) {
        const challengeToken = get().twoFactorChallengeToken;
        if (!challengeToken) return false;
        set({ status: "busy" });
        try {
          startSession(await api.verifySecondFactor(challengeToken, method, code));
          set({ error: null, errorCode: null });
          return true;
        } catch (error) {
          if (error instanceof ApiRequestError && error.code === "challenge_expired") {
            keys.remove(AUTH_PENDING_KEY);
            set({ ...mappedError(error), status: "signedOut", twoFactorMethods: null, twoFactorChallengeToken: null });
          } else {
            fail(error, "awaitingTwoFactor");
          }
          return false;
        }
      },

      async resendTwoFactor() {
        const challengeToken = get().twoFactorChallengeToken;
        if (!challengeToken) return;
        try {
          await api.resendSecondFactor(challengeToken);
        } catch {
          // as for resendCode
        }
      },

      async generateRecoveryCodes(password) {
        const token = get().token;
        if (!token) return null;
        try {
          const answer = await api.generateRecoveryCodes(token, password);
          storeUser(answer.user);
          return answer.codes;
        } catch (error) {
          fail(error);
          return null;
        }
      },

      async startTotpSetup() {
        const token = get().token;
        if (!token) return null;
        try {
          return await api.startTotpSetup(token);
        } catch (error) {
          fail(error);
          return null;
        }
      },

      confirmTotpSetup: (code) => withUser((token) => api.confirmTotpSetup(token, code)),
      enableEmailTwoFactor: () => withUser((token) => api.enableEmailFactor(token)),
      savePreferences: (changes) => withUser((token) => api.updatePreferences(token, changes)),
      acceptTerms: (version) => withUser((token) => api.acceptTerms(token, version)),

      applyUser(user) {
        storeUser(user);
      },

      adoptSession(session) {
        startSession(session);
        set({ error: null, errorCode: null });
      },

      async finishOnboarding() {
        const token = get().token;
        if (!token) return;
        try {
          storeUser(await api.markOnboarded(token));
        } catch {
          // The walkthrough shows again next time; nothing else depends on it.
        }
      },

      async logout() {
        const token = get().token;
        // The page's session ends first, whatever the stores or the service do after.
        set({
          token: null,
          user: null,
          status: "signedOut",
          pendingEmail: null,
          twoFactorMethods: null,
          twoFactorChallengeToken: null,
          autoResendPending: false,
        });
        if (token && !unsentSignOuts().includes(token)) writeSignOuts([...unsentSignOuts(), token]);
        ignore(() => tokens.clear());
        keys.remove(AUTH_USER_KEY);
        keys.remove(AUTH_PENDING_KEY);
        if (!token) return;
        // Kept until the service has it: a sign-out sent offline goes again when the service is back.
        await sendSignOuts();
      },

      clearError() {
        set({ error: null, errorCode: null });
      },
    };
  });
}

/** The page's one auth store; the desktop page needs no bot check, so it resends codes itself. */
export const useAuthStore = createAuthStore({ botCheckRequired: () => isBotCheckRequired() });

/** The session token, for the API client's token provider. */
export const authToken = (): string | null => useAuthStore.getState().token;
