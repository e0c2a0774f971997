import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { createModel } from "../test/fake-service/model.mjs";
import { fakeServiceHandlers } from "../test/fake-service/msw-handlers";
import { totpCode } from "../test/fake-service/totp.mjs";
import { TEST_TOTP_SECRET } from "../test/fake-service/accounts.mjs";
import type { Session } from "./account-api";
import type { AccountUser } from "./account-types";
import { createAuthStore, GENERIC_ERROR, type AuthStoreOptions } from "./auth-store";
import { AUTH_PENDING_KEY, AUTH_TOKEN_KEY, AUTH_USER_KEY, keyStore, SIGN_OUT_PENDING_KEY, SIGNUP_REF_KEY, type KeyStore } from "./local-keys";
import { localTokenSource, type SessionTokenSource } from "./session-token-source";

let model = createModel();
const server = setupServer(...fakeServiceHandlers(model));
const T0 = Date.UTC(2026, 0, 2, 3, 4, 5);

/** A Storage in memory; `broken` makes every call throw, as a refused storage does. */
class MemoryStorage implements Storage {
  map = new Map<string, string>();
  broken = false;
  get length() {
    return this.map.size;
  }
  key(index: number) {
    return [...this.map.keys()][index] ?? null;
  }
  getItem(key: string) {
    if (this.broken) throw new Error("refused");
    return this.map.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.broken) throw new Error("full");
    this.map.set(key, value);
  }
  removeItem(key: string) {
    if (this.broken) throw new Error("refused");
    this.map.delete(key);
  }
  clear() {
    this.map.clear();
  }
}

let storage: MemoryStorage;
let keys: KeyStore;
let clock: number;
let requests: string[];

function newStore(options: AuthStoreOptions = {}) {
  return createAuthStore({ keys, tokenSource: localTokenSource(keys), now: () => clock, ...options });
}

function setClock(ms: number) {
  clock = ms;
  model.accounts.setTime(ms);
}

const PASSWORD = "correct horse battery";

beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
beforeEach(() => {
  model = createModel();
  server.resetHandlers(...fakeServiceHandlers(model));
  storage = new MemoryStorage();
  keys = keyStore(() => storage);
  setClock(T0);
  requests = [];
  server.events.removeAllListeners();
  server.events.on("request:start", ({ request }) => {
    requests.push(`${request.method} ${new URL(request.url).pathname}`);
  });
});
afterAll(() => server.close());

const networkDown = () => http.all("*/api/*", () => HttpResponse.error());

describe("a sign-out the service did not get", () => {
  it("ends the session at once, restores nothing after a restart, and goes with the next sign-in", async () => {
    const { user, token } = model.seedSession();
    storage.setItem(AUTH_TOKEN_KEY, token);
    storage.setItem(AUTH_USER_KEY, JSON.stringify(user));
    const store = newStore();
    expect(store.getState().status).toBe("signedIn");
    server.use(networkDown());
    const leaving = store.getState().logout();
    expect([store.getState().status, store.getState().token]).toEqual(["signedOut", null]);
    await leaving;
    expect(JSON.parse(storage.getItem(SIGN_OUT_PENDING_KEY)!)).toEqual([token]);
    expect(model.userForToken(token)).toBeTruthy();

    // A restart that finds the token still stored (its removal did not go through) is no session.
    storage.setItem(AUTH_TOKEN_KEY, token);
    const restarted = newStore();
    expect([restarted.getState().status, restarted.getState().token]).toEqual(["signedOut", null]);
    expect(storage.getItem(AUTH_TOKEN_KEY)).toBeNull();

    // The service is back and someone signs in: the kept sign-out goes first.
    server.resetHandlers(...fakeServiceHandlers(model));
    model.accounts.create({ email: "next@example.com" });
    expect(await restarted.getState().login("next@example.com", PASSWORD)).toBe(true);
    for (let i = 0; i < 50 && storage.getItem(SIGN_OUT_PENDING_KEY) !== null; i++) await new Promise((resolve) => setTimeout(resolve, 0));
    expect(storage.getItem(SIGN_OUT_PENDING_KEY)).toBeNull();
    expect(model.userForToken(token)).toBeFalsy();
  });
});

describe("the transition table against the fake service", () => {
  interface Row {
    from: string;
    event: string;
    to: string;
    run: () => Promise<ReturnType<typeof newStore>>;
  }
  const signedOutStore = async () => newStore();
  const awaitingCode = async () => {
    const store = newStore();
    await store.getState().register({ firstName: "Ada", lastName: "Deep", email: "ada@example.com", password: "longenough" });
    return store;
  };
  const awaitingTwoFactor = async () => {
    model.accounts.create({ email: "totp@example.com", totp: true, recoveryCodes: ["aaaaa-bbbbb"] });
    const store = newStore();
    await store.getState().login("totp@example.com", PASSWORD);
    return store;
  };
  const rows: Row[] = [
    {
      from: "signedOut", event: "registration accepted", to: "awaitingCode",
      run: awaitingCode,
    },
    {
      from: "signedOut", event: "registration refused (address taken)", to: "signedOut",
      run: async () => {
        model.accounts.create({ email: "taken@example.com" });
        const store = newStore();
        await store.getState().register({ firstName: "A", lastName: "B", email: "taken@example.com", password: "longenough" });
        expect(store.getState().errorCode).toBe("conflict");
        return store;
      },
    },
    {
      from: "signedOut", event: "login accepted", to: "signedIn",
      run: async () => {
        model.accounts.create({ email: "plain@example.com" });
        const store = newStore();
        expect(await store.getState().login("plain@example.com", PASSWORD)).toBe(true);
        return store;
      },
    },
    {
      from: "signedOut", event: "login refused", to: "signedOut",
      run: async () => {
        model.accounts.create({ email: "plain@example.com" });
        const store = newStore();
        expect(await store.getState().login("plain@example.com", "wrong password")).toBe(false);
        expect(store.getState().errorCode).toBe("invalid_credentials");
        return store;
      },
    },
    {
      from: "signedOut", event: "login answered email_unverified", to: "awaitingCode",
      run: async () => {
        model.accounts.create({ email: "new@example.com", emailVerified: false });
        const store = newStore();
        await store.getState().login("new@example.com", PASSWORD);
        return store;
      },
    },
    { from: "signedOut", event: "login needs a second factor", to: "awaitingTwoFactor", run: awaitingTwoFactor },
    {
      from: "awaitingCode", event: "e-mail code accepted", to: "signedIn",
      run: async () => {
        const store = await awaitingCode();
        expect(await store.getState().verifyCode(model.accounts.lastCode("ada@example.com", "verifyEmail")!)).toBe(true);
        return store;
      },
    },
    {
      from: "awaitingCode", event: "e-mail code rejected", to: "awaitingCode",
      run: async () => {
        const store = await awaitingCode();
        expect(await store.getState().verifyCode("000000" === model.accounts.lastCode("ada@example.com", "verifyEmail") ? "111111" : "000000")).toBe(false);
        expect(store.getState().errorCode).toBe("invalid_code");
        return store;
      },
    },
    {
      from: "awaitingCode", event: "login starts again and is refused", to: "signedOut",
      run: async () => {
        const store = await awaitingCode();
        await store.getState().login("ada@example.com", "wrong password");
        return store;
      },
    },
    {
      from: "awaitingTwoFactor", event: "second factor accepted", to: "signedIn",
      run: async () => {
        const store = await awaitingTwoFactor();
        expect(await store.getState().verifyTwoFactor("totp", totpCode(TEST_TOTP_SECRET, clock))).toBe(true);
        return store;
      },
    },
    {
      from: "awaitingTwoFactor", event: "second factor rejected", to: "awaitingTwoFactor",
      run: async () => {
        const store = await awaitingTwoFactor();
        expect(await store.getState().verifyTwoFactor("recovery", "zzzzz-zzzzz")).toBe(false);
        expect(store.getState().errorCode).toBe("invalid_code");
        return store;
      },
    },
    {
      from: "awaitingTwoFactor", event: "second factor challenge_expired", to: "signedOut",
      run: async () => {
        const store = await awaitingTwoFactor();
        setClock(clock + 301_000);
        expect(await store.getState().verifyTwoFactor("totp", totpCode(TEST_TOTP_SECRET, clock))).toBe(false);
        const state = store.getState();
        expect([state.errorCode, state.twoFactorMethods, state.twoFactorChallengeToken, storage.getItem(AUTH_PENDING_KEY)]).toEqual([
          "challenge_expired", null, null, null,
        ]);
        return store;
      },
    },
    {
      from: "awaitingTwoFactor", event: "adoptSession", to: "signedIn",
      run: async () => {
        const store = await awaitingTwoFactor();
        store.getState().adoptSession(model.seedSession({ email: "reset@example.com" }) as unknown as Session);
        expect(storage.getItem(AUTH_PENDING_KEY)).toBeNull();
        return store;
      },
    },
    {
      from: "signedIn", event: "logout", to: "signedOut",
      run: async () => {
        const store = newStore();
        store.getState().adoptSession(model.seedSession() as unknown as Session);
        await store.getState().logout();
        return store;
      },
    },
    {
      from: "signedIn (restored)", event: "hydration answered 401", to: "signedOut",
      run: async () => {
        const { user } = model.seedSession();
        storage.setItem(AUTH_TOKEN_KEY, "revoked");
        storage.setItem(AUTH_USER_KEY, JSON.stringify(user));
        const store = newStore();
        expect(store.getState().status).toBe("signedIn");
        await store.getState().hydrate();
        expect([storage.getItem(AUTH_TOKEN_KEY), storage.getItem(AUTH_USER_KEY), store.getState().user]).toEqual([null, null, null]);
        return store;
      },
    },
    {
      from: "awaitingCode", event: "hydrate succeeds with a stored token", to: "signedIn",
      run: async () => {
        const { user, token } = model.seedSession();
        storage.setItem(AUTH_TOKEN_KEY, token);
        storage.setItem(AUTH_PENDING_KEY, JSON.stringify({ kind: "verifyEmail", email: user.email }));
        const store = newStore();
        expect([store.getState().status, store.getState().hydrated]).toEqual(["awaitingCode", false]);
        await store.getState().hydrate();
        expect(store.getState().user).toEqual(user);
        return store;
      },
    },
  ];

  for (const row of rows) {
    it(`${row.from}: ${row.event} -> ${row.to}`, async () => {
      const store = await row.run();
      expect(store.getState().status).toBe(row.to);
      if (row.to === "signedIn") {
        expect(store.getState().token).toBeTruthy();
        expect(storage.getItem(AUTH_TOKEN_KEY)).toBe(store.getState().token);
        expect(JSON.parse(storage.getItem(AUTH_USER_KEY)!)).toEqual(store.getState().user);
        expect(storage.getItem(AUTH_PENDING_KEY)).toBeNull();
        expect([store.getState().pendingEmail, store.getState().twoFactorChallengeToken]).toEqual([null, null]);
      }
      if (row.to === "signedOut") expect(store.getState().token).toBeNull();
    });
  }

  it("shows busy while each sign-in operation is in flight", async () => {
    const store = await awaitingCode();
    const operations = [
      () => store.getState().verifyCode("123456"),
      () => store.getState().login("x@example.com", "pw"),
      () => store.getState().register({ firstName: "A", lastName: "B", email: "c@example.com", password: "longenough" }),
    ];
    for (const start of operations) {
      store.setState({ pendingEmail: "ada@example.com" });
      const running = start();
      expect(store.getState().status).toBe("busy");
      await running;
    }
    const twoFactor = await awaitingTwoFactor();
    const running = twoFactor.getState().verifyTwoFactor("totp", "000000");
    expect(twoFactor.getState().status).toBe("busy");
    await running;
  });
});

describe("restoring a session across a restart", () => {
  it("returns to the second factor with the same challenge within 300 s, and to signedOut after", async () => {
    model.accounts.create({ email: "totp@example.com", totp: true });
    const first = newStore();
    await first.getState().login("totp@example.com", PASSWORD);
    const challenge = first.getState().twoFactorChallengeToken;
    expect(challenge).toBeTruthy();

    setClock(T0 + 299_000);
    const again = newStore().getState();
    expect([again.status, again.twoFactorChallengeToken, again.twoFactorMethods, again.pendingEmail, again.hydrated]).toEqual([
      "awaitingTwoFactor", challenge, ["totp"], "totp@example.com", true,
    ]);

    setClock(T0 + 300_000);
    const late = newStore().getState();
    expect([late.status, late.twoFactorChallengeToken]).toEqual(["signedOut", null]);
    expect(storage.getItem(AUTH_PENDING_KEY)).toBeNull();
  });

  it("uses only a cached user of the current shape, and only with a token", async () => {
    const { user, token } = model.seedSession();
    const { acceptedTermsVersion: _dropped, ...older } = user;
    const cases: Array<{ name: string; token: string | null; cached: unknown; restored: boolean }> = [
      { name: "current shape", token, cached: user, restored: true },
      { name: "no acceptedTermsVersion", token, cached: older, restored: false },
      { name: "twoFactor not an object", token, cached: { ...user, twoFactor: true }, restored: false },
      { name: "onboarded not a boolean", token, cached: { ...user, onboarded: "yes" }, restored: false },
      { name: "not JSON", token, cached: "{broken", restored: false },
      { name: "no token", token: null, cached: user, restored: false },
    ];
    for (const c of cases) {
      storage.clear();
      if (c.token) storage.setItem(AUTH_TOKEN_KEY, c.token);
      storage.setItem(AUTH_USER_KEY, typeof c.cached === "string" ? c.cached : JSON.stringify(c.cached));
      const state = newStore().getState();
      expect([state.user !== null, state.status, state.hydrated], c.name).toEqual(
        c.restored ? [true, "signedIn", true] : [false, "signedOut", c.token === null],
      );
    }
  });

  it("keeps the veil up for a cached user of an older shape until /api/auth/me answers", async () => {
    const { user, token } = model.seedSession();
    const { acceptedTermsVersion: _dropped, ...older } = user;
    storage.setItem(AUTH_TOKEN_KEY, token);
    storage.setItem(AUTH_USER_KEY, JSON.stringify(older));
    const store = newStore();
    expect(store.getState().hydrated).toBe(false);
    const hydrating = store.getState().hydrate();
    expect(store.getState().hydrated).toBe(false);
    await hydrating;
    expect([store.getState().hydrated, store.getState().status, store.getState().user]).toEqual([true, "signedIn", user]);
    expect(requests).toEqual(["GET /api/auth/me"]);
  });

  it("reads a pending record only without a user and with the fields of its kind", () => {
    const future = T0 + 1000;
    const cases: Array<{ name: string; pending: unknown; status: string }> = [
      { name: "verifyEmail", pending: { kind: "verifyEmail", email: "a@b.c" }, status: "awaitingCode" },
      { name: "verifyEmail without email", pending: { kind: "verifyEmail" }, status: "signedOut" },
      { name: "twoFactor", pending: { kind: "twoFactor", email: "a@b.c", methods: ["email"], challengeToken: "c", expiresAt: future }, status: "awaitingTwoFactor" },
      { name: "twoFactor with text expiresAt", pending: { kind: "twoFactor", email: "a@b.c", methods: [], challengeToken: "c", expiresAt: String(future) }, status: "signedOut" },
      { name: "twoFactor without methods", pending: { kind: "twoFactor", email: "a@b.c", challengeToken: "c", expiresAt: future }, status: "signedOut" },
      { name: "unknown kind", pending: { kind: "magic", email: "a@b.c" }, status: "signedOut" },
    ];
    for (const c of cases) {
      storage.clear();
      storage.setItem(AUTH_PENDING_KEY, JSON.stringify(c.pending));
      expect(newStore().getState().status, c.name).toBe(c.status);
    }
    const { user, token } = model.seedSession();
    storage.setItem(AUTH_TOKEN_KEY, token);
    storage.setItem(AUTH_USER_KEY, JSON.stringify(user));
    storage.setItem(AUTH_PENDING_KEY, JSON.stringify({ kind: "verifyEmail", email: "a@b.c" }));
    expect([newStore().getState().status, newStore().getState().pendingEmail]).toEqual(["signedIn", null]);
  });

  it("waits for a token source that answers later, then signs in", async () => {
    const { user, token } = model.seedSession();
    storage.setItem(AUTH_USER_KEY, JSON.stringify(user));
    let answer!: (token: string | null) => void;
    const late: SessionTokenSource = {
      read: () => new Promise((resolve) => (answer = resolve)),
      write: () => undefined,
      clear: () => undefined,
    };
    const store = newStore({ tokenSource: late });
    expect([store.getState().hydrated, store.getState().status]).toEqual([false, "signedOut"]);
    const hydrating = store.getState().hydrate();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(store.getState().hydrated).toBe(false);
    expect(requests).toEqual([]);
    answer(token);
    await hydrating;
    expect([store.getState().hydrated, store.getState().status, store.getState().token]).toEqual([true, "signedIn", token]);
  });

  it("keeps the cached user signed in when hydration cannot reach the service", async () => {
    const { user, token } = model.seedSession();
    storage.setItem(AUTH_TOKEN_KEY, token);
    storage.setItem(AUTH_USER_KEY, JSON.stringify(user));
    server.use(networkDown());
    const store = newStore();
    await store.getState().hydrate();
    expect([store.getState().status, store.getState().user, store.getState().hydrated]).toEqual(["signedIn", user, true]);
    expect(storage.getItem(AUTH_TOKEN_KEY)).toBe(token);
  });

  it("only marks hydrated without a token, asking nothing", async () => {
    const store = newStore();
    await store.getState().hydrate();
    expect([store.getState().hydrated, store.getState().status]).toEqual([true, "signedOut"]);
    expect(requests).toEqual([]);
  });
});

describe("sign-in operations", () => {
  it("switches an unverified sign-in to the code screen with no error and one resend", async () => {
    model.accounts.create({ email: "new@example.com", emailVerified: false });
    const store = newStore();
    store.setState({ error: "old", errorCode: "old" });
    expect(await store.getState().login("new@example.com", PASSWORD)).toBe(false);
    const state = store.getState();
    expect([state.status, state.pendingEmail, state.error, state.errorCode, state.autoResendPending]).toEqual([
      "awaitingCode", "new@example.com", null, null, false,
    ]);
    expect(requests.filter((r) => r === "POST /api/auth/resend-verification")).toHaveLength(1);
    expect(model.accounts.outbox.filter((mail) => mail.to === "new@example.com")).toHaveLength(1);
    expect(JSON.parse(storage.getItem(AUTH_PENDING_KEY)!)).toEqual({ kind: "verifyEmail", email: "new@example.com" });
  });

  it("leaves the resend to the page when a bot check is required", async () => {
    model.accounts.create({ email: "new@example.com", emailVerified: false });
    const store = newStore({ botCheckRequired: () => true });
    await store.getState().login("new@example.com", PASSWORD, "bot-token");
    expect([store.getState().status, store.getState().autoResendPending]).toEqual(["awaitingCode", true]);
    expect(requests).not.toContain("POST /api/auth/resend-verification");
    await store.getState().resendCode("bot-token-2");
    expect(store.getState().autoResendPending).toBe(false);
    expect(requests.filter((r) => r === "POST /api/auth/resend-verification")).toHaveLength(1);
  });

  it("sends the bot-check header only when the form produced a token", async () => {
    const headers: Array<string | null> = [];
    server.events.on("request:start", ({ request }) => {
      if (new URL(request.url).pathname === "/api/auth/login") headers.push(request.headers.get("CF-Turnstile-Response"));
    });
    const store = newStore();
    await store.getState().login("x@example.com", "pw", "widget-token");
    await store.getState().login("x@example.com", "pw");
    await store.getState().login("x@example.com", "pw", "");
    expect(headers).toEqual(["widget-token", null, null]);
  });

  it("deletes the signup code after a successful registration and keeps it after a failed one", async () => {
    storage.setItem(SIGNUP_REF_KEY, "REEF42");
    model.accounts.create({ email: "taken@example.com" });
    const store = newStore();
    const fields = { firstName: "Ada", lastName: "Deep", password: "longenough", acceptedTermsVersion: "1.0" };
    expect(await store.getState().register({ ...fields, email: "taken@example.com" })).toBe(false);
    expect(storage.getItem(SIGNUP_REF_KEY)).toBe("REEF42");
    expect(await store.getState().register({ ...fields, email: "ada@example.com" })).toBe(true);
    expect(storage.getItem(SIGNUP_REF_KEY)).toBeNull();
    expect(model.accounts.registrations.at(-1)).toEqual({
      firstName: "Ada", lastName: "Deep", acceptedTermsVersion: "1.0", email: "ada@example.com", ref: "REEF42",
    });
    expect([store.getState().status, store.getState().pendingEmail]).toEqual(["awaitingCode", "ada@example.com"]);
    expect(JSON.parse(storage.getItem(AUTH_PENDING_KEY)!)).toEqual({ kind: "verifyEmail", email: "ada@example.com" });
  });

  it("signs in with the authenticator code of the test secret and with a recovery code once", async () => {
    model.accounts.create({ email: "totp@example.com", totp: true, recoveryCodes: ["aaaaa-bbbbb"] });
    const store = newStore();
    expect(await store.getState().login("totp@example.com", PASSWORD)).toBe(false);
    expect(store.getState().twoFactorMethods).toEqual(["totp", "recovery"]);
    expect(JSON.parse(storage.getItem(AUTH_PENDING_KEY)!)).toMatchObject({ kind: "twoFactor", expiresAt: T0 + 300_000 });
    expect(await store.getState().verifyTwoFactor("totp", totpCode(TEST_TOTP_SECRET, clock))).toBe(true);
    expect(store.getState().user?.email).toBe("totp@example.com");

    await store.getState().logout();
    await store.getState().login("totp@example.com", PASSWORD);
    expect(await store.getState().verifyTwoFactor("recovery", "aaaaa-bbbbb")).toBe(true);
    expect(store.getState().user?.twoFactor.recoveryCodesRemaining).toBe(0);
  });

  it("signs in with an e-mail second-factor code and its resend", async () => {
    model.accounts.create({ email: "mail@example.com", emailFactor: true });
    const store = newStore();
    await store.getState().login("mail@example.com", PASSWORD);
    expect(store.getState().twoFactorMethods).toEqual(["email"]);
    const first = model.accounts.lastCode("mail@example.com", "twoFactor");
    await store.getState().resendTwoFactor();
    const second = model.accounts.lastCode("mail@example.com", "twoFactor");
    expect(model.accounts.outbox).toHaveLength(2);
    if (first !== second) expect(await store.getState().verifyTwoFactor("email", first!)).toBe(false);
    expect(await store.getState().verifyTwoFactor("email", second!)).toBe(true);
  });

  it("maps a service failure to its message and code, anything else to the generic text", async () => {
    const store = newStore();
    server.use(http.post("*/api/auth/login", () => HttpResponse.json({ error: { code: "too_many_attempts", message: "Slow down." } }, { status: 429 })));
    await store.getState().login("a@b.c", "pw");
    expect([store.getState().error, store.getState().errorCode]).toEqual(["Slow down.", "too_many_attempts"]);
    server.use(http.post("*/api/auth/login", () => HttpResponse.json({ data: null })));
    await store.getState().login("a@b.c", "pw");
    expect([store.getState().status, store.getState().error, store.getState().errorCode]).toEqual(["signedOut", GENERIC_ERROR, null]);
    server.use(networkDown());
    await store.getState().login("a@b.c", "pw");
    expect(store.getState().errorCode).toBe("network_error");
    store.getState().clearError();
    expect([store.getState().error, store.getState().errorCode]).toEqual([null, null]);
  });

  it("ignores failing resends and needs a pending address or challenge", async () => {
    const store = newStore();
    expect(await store.getState().verifyCode("123456")).toBe(false);
    expect(await store.getState().verifyTwoFactor("totp", "123456")).toBe(false);
    await store.getState().resendCode();
    await store.getState().resendTwoFactor();
    expect(requests).toEqual([]);
    store.setState({ pendingEmail: "a@b.c", twoFactorChallengeToken: "gone" });
    server.use(networkDown());
    await expect(store.getState().resendCode()).resolves.toBeUndefined();
    await expect(store.getState().resendTwoFactor()).resolves.toBeUndefined();
    expect(store.getState().error).toBeNull();
  });
});

describe("signed-in operations", () => {
  async function signedIn(fields: Record<string, unknown> = {}) {
    const user = model.accounts.create({ email: "me@example.com", ...fields });
    const store = newStore();
    await store.getState().login("me@example.com", PASSWORD);
    return { store, user };
  }

  it("answers false or null at once without a request while signed out", async () => {
    const store = newStore();
    const answers = [
      await store.getState().generateRecoveryCodes(),
      await store.getState().startTotpSetup(),
      await store.getState().confirmTotpSetup("123456"),
      await store.getState().enableEmailTwoFactor(),
      await store.getState().savePreferences({ units: "imperial" }),
      await store.getState().acceptTerms("1.0"),
      await store.getState().finishOnboarding(),
      await store.getState().logout(),
    ];
    expect(answers).toEqual([null, null, false, false, false, false, undefined, undefined]);
    expect(requests).toEqual([]);
  });

  it("sets up the authenticator, enables e-mail codes and makes recovery codes, storing each user", async () => {
    const { store } = await signedIn();
    const enrolment = await store.getState().startTotpSetup();
    expect(enrolment?.secret).toBe("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    expect(enrolment?.otpauthUrl).toMatch(/^otpauth:\/\/totp\//);
    expect(await store.getState().confirmTotpSetup("000000" === totpCode(TEST_TOTP_SECRET, clock) ? "111111" : "000000")).toBe(false);
    expect(store.getState().errorCode).toBe("invalid_code");
    expect(await store.getState().confirmTotpSetup(totpCode(TEST_TOTP_SECRET, clock))).toBe(true);
    expect(store.getState().error).toBeNull();
    expect(await store.getState().enableEmailTwoFactor()).toBe(true);
    const codes = await store.getState().generateRecoveryCodes();
    expect(codes).toHaveLength(10);
    expect(store.getState().user?.twoFactor).toEqual({ totpEnabled: true, emailEnabled: true, recoveryCodesRemaining: 10 });
    expect(JSON.parse(storage.getItem(AUTH_USER_KEY)!).twoFactor).toEqual(store.getState().user?.twoFactor);
    expect(await store.getState().generateRecoveryCodes("wrong password")).toBeNull();
    expect(store.getState().errorCode).toBe("invalid_password");
  });

  it("saves preferences, accepts terms and finishes onboarding", async () => {
    const { store } = await signedIn({ onboarded: false, acceptedTermsVersion: null });
    expect(await store.getState().savePreferences({ units: "imperial" })).toBe(true);
    expect(await store.getState().acceptTerms("1.1")).toBe(true);
    await store.getState().finishOnboarding();
    expect(store.getState().user).toMatchObject({ preferences: { units: "imperial", language: "en" }, acceptedTermsVersion: "1.1", onboarded: true });
    const applied = { ...store.getState().user!, firstName: "Renamed" } as AccountUser;
    store.getState().applyUser(applied);
    expect(JSON.parse(storage.getItem(AUTH_USER_KEY)!).firstName).toBe("Renamed");
  });

  it("logs out locally while the service is down", async () => {
    const { store } = await signedIn();
    server.use(networkDown());
    await store.getState().logout();
    const state = store.getState();
    expect([state.status, state.token, state.user, state.pendingEmail, state.autoResendPending]).toEqual(["signedOut", null, null, null, false]);
    expect([storage.getItem(AUTH_TOKEN_KEY), storage.getItem(AUTH_USER_KEY), storage.getItem(AUTH_PENDING_KEY)]).toEqual([null, null, null]);
    expect(requests.at(-1)).toBe("POST /api/auth/logout");
  });
});

describe("a storage that fails", () => {
  it("reads as empty, skips writes, and the session lives in memory", async () => {
    model.accounts.create({ email: "me@example.com" });
    storage.broken = true;
    const store = newStore();
    expect([store.getState().status, store.getState().hydrated]).toEqual(["signedOut", true]);
    expect(await store.getState().login("me@example.com", PASSWORD)).toBe(true);
    expect(store.getState().status).toBe("signedIn");
    await store.getState().logout();
    expect(store.getState().status).toBe("signedOut");
    storage.broken = false;
    expect(storage.length).toBe(0);
  });

  it("starts signed out when the token source throws", () => {
    const throwing: SessionTokenSource = {
      read: () => {
        throw new Error("no store");
      },
      write: () => undefined,
      clear: () => undefined,
    };
    expect(newStore({ tokenSource: throwing }).getState().status).toBe("signedOut");
  });
});
