import { setupServer } from "msw/node";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";

import { createModel } from "../test/fake-service/model.mjs";
import { fakeServiceHandlers } from "../test/fake-service/msw-handlers";
import { createAuthStore } from "./auth-store";
import { desktopTokenSource, SECRET_STORE_WARNING } from "./desktop-token-source";
import { AUTH_TOKEN_KEY, AUTH_USER_KEY, keyStore } from "./local-keys";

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

function newStore() {
  const tokenSource = desktopTokenSource({ keys, invoke: bridge.invoke, warn: (message) => warnings.push(message) });
  return createAuthStore({ keys, tokenSource });
}

beforeEach(() => {
  localStorage.clear();
  bridge = new FakeBridge();
  warnings = [];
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
