import { afterEach, describe, expect, it, vi } from "vitest";

import { callEngine, invokeNative, isDesktopShell, postEngineCommand, registerTokenProvider } from "./bridge";

function withWindow(bridge?: { invoke: (cmd: string, args?: unknown) => Promise<unknown> }): void {
  vi.stubGlobal("window", bridge ? { __BENTHORIX_IPC__: bridge } : {});
}

function answer(status: number, body: string): Response {
  return new Response(body, { status, headers: { "Content-Type": "application/json" } });
}

afterEach(() => {
  vi.unstubAllGlobals();
  registerTokenProvider(undefined);
});

describe("isDesktopShell", () => {
  it("is true only with the host's bridge object on the window", () => {
    expect(isDesktopShell()).toBe(false);
    withWindow();
    expect(isDesktopShell()).toBe(false);
    withWindow({ invoke: async () => null });
    expect(isDesktopShell()).toBe(true);
  });
});

describe("invokeNative", () => {
  it("passes the command and named arguments and resolves with the JSON answer", async () => {
    const invoke = vi.fn(async () => ({ o2Percent: 50, hePercent: 0 }));
    withWindow({ invoke });
    await expect(invokeNative("icd_find_safe_switch_gas", { depthM: 21 })).resolves.toEqual({
      o2Percent: 50,
      hePercent: 0,
    });
    expect(invoke).toHaveBeenCalledWith("icd_find_safe_switch_gas", { depthM: 21 });
  });

  it("rejects with the command's message text", async () => {
    withWindow({ invoke: () => Promise.reject("Command nope not found") });
    await expect(invokeNative("nope")).rejects.toThrow("Command nope not found");
  });
});

describe("callEngine", () => {
  it("never touches the network in the desktop build", async () => {
    const fetchMock = vi.fn();
    vi.stubGlobal("fetch", fetchMock);
    withWindow({ invoke: async () => ({ runtime: [] }) });
    await expect(callEngine("plan_dive", { input: {} })).resolves.toEqual({ runtime: [] });
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it("posts to /api/engine/ and the command name in a browser", async () => {
    const fetchMock = vi.fn(async () => answer(200, JSON.stringify({ data: { ok: 1 } })));
    vi.stubGlobal("fetch", fetchMock);
    registerTokenProvider(() => "t0k");
    await expect(callEngine("plan_dive", { input: { a: 1 } })).resolves.toEqual({ ok: 1 });
    expect(fetchMock).toHaveBeenCalledWith("/api/engine/plan_dive", {
      method: "POST",
      headers: { "Content-Type": "application/json", Authorization: "Bearer t0k" },
      body: JSON.stringify({ input: { a: 1 } }),
    });
  });
});

describe("postEngineCommand answers", () => {
  const cases: Array<{ name: string; status: number; body: string; error?: string; data?: unknown }> = [
    { name: "bare 502", status: 502, body: "<html>bad gateway</html>", error: "Engine request failed (502)" },
    { name: "error member on 200", status: 200, body: '{"error":{"message":"Depth too deep"}}', error: "Depth too deep" },
    { name: "error without message", status: 400, body: '{"error":{}}', error: "Engine request failed (400)" },
    { name: "data", status: 200, body: '{"data":[1,2]}', data: [1, 2] },
    { name: "empty 2xx", status: 200, body: "", data: undefined },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      vi.stubGlobal("fetch", vi.fn(async () => answer(c.status, c.body)));
      const call = postEngineCommand("analyze_gas", {});
      if (c.error !== undefined) {
        await expect(call).rejects.toThrow(c.error);
      } else {
        await expect(call).resolves.toEqual(c.data);
      }
    });
  }

  it("sends no Authorization header without a token", async () => {
    const fetchMock = vi.fn(async (_url: string, _init: RequestInit) => answer(200, '{"data":null}'));
    vi.stubGlobal("fetch", fetchMock);
    registerTokenProvider(() => "");
    await postEngineCommand("analyze_gas", {});
    expect(fetchMock.mock.calls[0]?.[1].headers).toEqual({ "Content-Type": "application/json" });
  });
});
