import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { createStore } from "zustand/vanilla";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { createModel } from "../test/fake-service/model.mjs";
import { fakeServiceHandlers } from "../test/fake-service/msw-handlers";
import { createAuthStore } from "./auth-store";
import type { ConnectivityState } from "../shell/connectivity";
import { desktopTokenSource, SECRET_STORE_WARNING, TOKEN_CLEAR_PENDING_KEY } from "./desktop-token-source";
import { AUTH_TOKEN_KEY, AUTH_USER_KEY, keyStore, SIGN_OUT_PENDING_KEY } from "./local-keys";

const model = createModel();
const server = setupServer(...fakeServiceHandlers(model));
beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterAll(() => server.close());

/** The native side of the three token commands, over one stored value. */
class FakeBridge {
  stored: string | null = null;
  calls: Array<[string, unknown]> = [];
  isFailing = false;
  held: Array<() => void> = [];
  isHolding = false;

  invoke = async <T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> => {
    this.calls.push([cmd, args]);
    if (this.isHolding) await new Promise<void>((resolve) => this.held.push(resolve));
    if (this.isFailing) throw new Error("the desktop's secret store could not be reached: it did not answer within 5 s");
    if (cmd === "session_token_get") return this.stored as T;
    if (cmd === "session_token_set") this.stored = args.token as string;
    if (cmd === "session_token_clear") this.stored = null;
    return null as T;
  };
  answerHeld() {
    this.isHolding = false;
    for (const resolve of this.held.splice(0)) resolve();
  }
}

let bridge: FakeBridge;
let warnings: string[];
const keys = keyStore();

let connectivity = createStore<ConnectivityState>(() => ({ online: true, reason: null, changedAt: 0 }));

function newStore() {
  const tokenSource = desktopTokenSource({ keys, invoke: bridge.invoke, warn: (message) => warnings.push(message) });
  return createAuthStore({ keys, tokenSource, connectivity });
}

beforeEach(() => {
  localStorage.clear();
  bridge = new FakeBridge();
  warnings = [];
  connectivity = createStore<ConnectivityState>(() => ({ online: true, reason: null, changedAt: 0 }));
});
afterEach(() => server.resetHandlers());

describe("the desktop's token source", () => {
  it("keeps the veil up until the store answers late, then signs in", async () => {
    const { user, token } = model.seedSession();
    bridge.stored = token;
    localStorage.setItem(AUTH_USER_KEY, JSON.stringify(user));
    bridge.isHolding = true;
    const store = newStore();
    const hydrating = store.getState().hydrate();
    await new Promise((resolve) => setTimeout(resolve, 30));
    expect([store.getState().hydrated, store.getState().status]).toEqual([false, "signedOut"]);
    bridge.answerHeld();
    await hydrating;
    expect([store.getState().hydrated, store.getState().status, store.getState().token]).toEqual([true, "signedIn", token]);
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
  });

  it("moves a token an earlier build left in local storage into the store", async () => {
    const { user, token } = model.seedSession();
    localStorage.setItem(AUTH_TOKEN_KEY, token);
    localStorage.setItem(AUTH_USER_KEY, JSON.stringify(user));
    const store = newStore();
    await store.getState().hydrate();
    expect(bridge.calls[0]).toEqual(["session_token_set", { token }]);
    expect(bridge.stored).toBe(token);
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
    expect(store.getState().status).toBe("signedIn");
    expect(warnings).toEqual([]);
  });

  it("keeps the session in memory only when the store cannot be reached, warning once without the token", async () => {
    model.accounts.create({ email: "me@example.com", password: "correct horse battery" });
    bridge.isFailing = true;
    const store = newStore();
    await store.getState().hydrate();
    expect([store.getState().hydrated, store.getState().status]).toEqual([true, "signedOut"]);
    expect(await store.getState().login("me@example.com", "correct horse battery")).toBe(true);
    const token = store.getState().token!;
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
    expect(Object.keys(localStorage).some((key) => localStorage.getItem(key)?.includes(token))).toBe(false);
    expect(warnings).toEqual([SECRET_STORE_WARNING]);
    expect(warnings.join("\n")).not.toContain(token);
  });

  it("uses a legacy token for this run only when the store cannot take it", async () => {
    const { user, token } = model.seedSession();
    localStorage.setItem(AUTH_TOKEN_KEY, token);
    localStorage.setItem(AUTH_USER_KEY, JSON.stringify(user));
    bridge.isFailing = true;
    const store = newStore();
    await store.getState().hydrate();
    expect([store.getState().status, store.getState().token]).toEqual(["signedIn", token]);
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
    expect(warnings).toEqual([SECRET_STORE_WARNING]);
  });

  it("writes a new session's token to the store and clears it on logout", async () => {
    model.accounts.create({ email: "you@example.com", password: "correct horse battery" });
    const store = newStore();
    await store.getState().hydrate();
    await store.getState().login("you@example.com", "correct horse battery");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(bridge.stored).toBe(store.getState().token);
    await store.getState().logout();
    expect(bridge.calls.map(([cmd]) => cmd)).toEqual(["session_token_get", "session_token_set", "session_token_clear"]);
    expect(bridge.stored).toBeNull();
    expect(localStorage.getItem(AUTH_TOKEN_KEY)).toBeNull();
  });
});

describe("a sign-out that holds", () => {
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  const sent: Array<{ method: string; path: string; token: string | null }> = [];
  beforeEach(() => {
    sent.length = 0;
    server.events.removeAllListeners();
    server.events.on("request:start", ({ request }) => {
      const token = /^Bearer (.+)$/.exec(request.headers.get("authorization") ?? "")?.[1] ?? null;
      sent.push({ method: request.method, path: new URL(request.url).pathname, token });
    });
  });

  it("signs out at once offline with the store unreachable, restores nothing, and tells the service when it is back", async () => {
    const { user, token } = model.seedSession();
    bridge.stored = token;
    localStorage.setItem(AUTH_USER_KEY, JSON.stringify(user));
    const store = newStore();
    await store.getState().hydrate();
    expect(store.getState().status).toBe("signedIn");

    // Neither the secret store nor the service can be reached.
    bridge.isFailing = true;
    server.use(http.all("*/api/*", () => HttpResponse.error()));
    connectivity.setState({ online: false, reason: "server", changedAt: 1 });
    const signedOutAt = sent.length;
    const loggingOut = store.getState().logout();
    expect([store.getState().status, store.getState().token, store.getState().user]).toEqual(["signedOut", null, null]);
    await loggingOut;
    expect(bridge.stored).toBe(token);
    expect(localStorage.getItem(TOKEN_CLEAR_PENDING_KEY)).not.toBeNull();
    expect(JSON.parse(localStorage.getItem(SIGN_OUT_PENDING_KEY)!)).toEqual([token]);
    expect(model.userForToken(token)).toBeTruthy();

    // The next start, the store reachable again but not the service: the token goes before any session.
    bridge.isFailing = false;
    bridge.calls = [];
    const restarted = newStore();
    await restarted.getState().hydrate();
    expect([restarted.getState().status, restarted.getState().token]).toEqual(["signedOut", null]);
    expect(bridge.calls.map(([cmd]) => cmd)).toEqual(["session_token_clear"]);
    expect(bridge.stored).toBeNull();
    expect(localStorage.getItem(TOKEN_CLEAR_PENDING_KEY)).toBeNull();

    // The service comes back: the sign-out goes, once, and the token is never used for anything else.
    server.resetHandlers();
    connectivity.setState({ online: true, reason: null, changedAt: 2 });
    for (let i = 0; i < 50 && localStorage.getItem(SIGN_OUT_PENDING_KEY) !== null; i++) await settle();
    expect(localStorage.getItem(SIGN_OUT_PENDING_KEY)).toBeNull();
    expect(model.userForToken(token)).toBeFalsy();
    const afterSignOut = sent.slice(signedOutAt).filter((request) => request.token === token);
    expect(new Set(afterSignOut.map((request) => `${request.method} ${request.path}`))).toEqual(new Set(["POST /api/auth/logout"]));
  });

  it("never restores a signed-out token the store kept, even while the store stays unreachable", async () => {
    const { user, token } = model.seedSession();
    bridge.stored = token;
    localStorage.setItem(AUTH_USER_KEY, JSON.stringify(user));
    const store = newStore();
    await store.getState().hydrate();
    bridge.isFailing = true;
    await store.getState().logout();
    // The service had the sign-out; only the store kept the token, and still cannot be reached.
    expect(localStorage.getItem(SIGN_OUT_PENDING_KEY)).toBeNull();
    const restarted = newStore();
    await restarted.getState().hydrate();
    expect([restarted.getState().status, restarted.getState().token]).toEqual(["signedOut", null]);
    expect(bridge.stored).toBe(token);
    // Reachable at the start after: removed then, and never sent to the service again.
    bridge.isFailing = false;
    const before = sent.length;
    await newStore().getState().hydrate();
    expect(sent.slice(before)).toEqual([]);
    expect(bridge.stored).toBeNull();
    expect(localStorage.getItem(TOKEN_CLEAR_PENDING_KEY)).toBeNull();
  });
});
