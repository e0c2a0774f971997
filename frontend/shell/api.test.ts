import { afterEach, describe, expect, it, vi } from "vitest";

import {
  ApiRequestError,
  apiDownloadBlob,
  apiErrorFromResponse,
  apiFetch,
  apiPath,
  apiRequest,
  apiUpload,
  callEngine,
  currentToken,
  invokeNative,
  isDesktopShell,
  isMobilePlatform,
  originOnly,
  platformName,
  postEngineCommand,
  registerTokenProvider,
  resolveApiBaseUrl,
} from "./api";
import { connectivityStore, resetConnectivity } from "./connectivity";

function withWindow(bridge?: { invoke: (cmd: string, args?: unknown) => Promise<unknown> }): void {
  vi.stubGlobal("window", bridge ? { __BENTHORIX_IPC__: bridge } : {});
}

function answer(status: number, body: string): Response {
  return new Response(body, { status, headers: { "Content-Type": "application/json" } });
}

afterEach(() => {
  vi.unstubAllGlobals();
  registerTokenProvider(undefined);
  resetConnectivity();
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

function fetchAnswering(status: number, body: string | null, headers: Record<string, string> = {}) {
  const fetchMock = vi.fn(async (_url: string, _init?: RequestInit) => new Response(body, { status, headers }));
  vi.stubGlobal("fetch", fetchMock);
  return fetchMock;
}

async function failureOf(call: Promise<unknown>): Promise<ApiRequestError> {
  try {
    await call;
  } catch (error) {
    if (error instanceof ApiRequestError) return error;
    throw error;
  }
  throw new Error("the call did not fail");
}

describe("apiRequest answers", () => {
  const cases: Array<{
    name: string;
    status: number;
    body: string | null;
    data?: unknown;
    error?: { status: number; code: string; message: string; details: unknown[] };
  }> = [
    { name: "data", status: 200, body: '{"data":{"id":"p1"}}', data: { id: "p1" } },
    { name: "a 204", status: 204, body: null, data: undefined },
    { name: "an empty 2xx", status: 200, body: "", data: undefined },
    { name: "a 2xx without data", status: 201, body: '{"ok":true}', data: undefined },
    {
      name: "a 200 carrying error",
      status: 200,
      body: '{"error":{"code":"conflict","message":"Plan changed elsewhere."}}',
      error: { status: 200, code: "conflict", message: "Plan changed elsewhere.", details: [] },
    },
    {
      name: "a 500 with an HTML body",
      status: 500,
      body: "<html><body>Internal error</body></html>",
      error: { status: 500, code: "unknown", message: "Request failed (500).", details: [] },
    },
    {
      name: "details as a list",
      status: 422,
      body: '{"error":{"code":"invalid","message":"Check the form.","details":[{"field":"email"}]}}',
      error: { status: 422, code: "invalid", message: "Check the form.", details: [{ field: "email" }] },
    },
    {
      name: "details not a list",
      status: 422,
      body: '{"error":{"code":"invalid","message":"Check the form.","details":"email"}}',
      error: { status: 422, code: "invalid", message: "Check the form.", details: [] },
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      fetchAnswering(c.status, c.body, { "Content-Type": "application/json" });
      if (c.error) {
        const error = await failureOf(apiRequest("/api/plans"));
        expect(error.name).toBe("ApiRequestError");
        expect({ status: error.status, code: error.code, message: error.message, details: error.details }).toEqual(c.error);
      } else {
        await expect(apiRequest("/api/plans")).resolves.toEqual(c.data);
      }
      expect(connectivityStore.getState().online).toBe(true);
    });
  }
});

describe("apiRequest requests", () => {
  const cases: Array<{ name: string; options: Parameters<typeof apiRequest>[1]; method: string; headers: Record<string, string>; body?: string }> = [
    { name: "a bare GET", options: {}, method: "GET", headers: {} },
    { name: "a body", options: { method: "POST", body: { a: 1 } }, method: "POST", headers: { "Content-Type": "application/json" }, body: '{"a":1}' },
    { name: "an empty token", options: { token: "" }, method: "GET", headers: {} },
    { name: "a token", options: { token: "t0k" }, method: "GET", headers: { Authorization: "Bearer t0k" } },
    {
      name: "the caller's headers first",
      options: { headers: { "X-Trace": "1", Authorization: "Bearer old" }, token: "new" },
      method: "GET",
      headers: { "X-Trace": "1", Authorization: "Bearer new" },
    },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      const fetchMock = fetchAnswering(200, '{"data":null}');
      await apiRequest("/api/health", c.options);
      const [url, init] = fetchMock.mock.calls[0]!;
      // In a browser the base is empty: the page's own origin.
      expect(url).toBe("/api/health");
      expect(init?.method).toBe(c.method);
      expect(init?.headers).toEqual(c.headers);
      expect(init?.body).toBe(c.body);
    });
  }
});

describe("apiFetch without an answer", () => {
  it("fails with status 0 and tells the monitor the service is unreachable", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))));
    const error = await failureOf(apiFetch("/api/plans"));
    expect([error.status, error.code, error.message]).toEqual([0, "network_error", "Could not reach the Benthorix service."]);
    expect(connectivityStore.getState()).toMatchObject({ online: false, reason: "server" });
  });

  it("leaves the connectivity state alone when the caller aborted", async () => {
    const controller = new AbortController();
    controller.abort();
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new DOMException("aborted", "AbortError"))));
    const before = connectivityStore.getState();
    const error = await failureOf(apiFetch("/api/plans", { signal: controller.signal }));
    expect(error.code).toBe("network_error");
    expect(connectivityStore.getState()).toBe(before);
  });
});

describe("apiUpload, apiDownloadBlob and apiErrorFromResponse", () => {
  it("uploads the body as it is, with the token and no content type", async () => {
    const fetchMock = fetchAnswering(200, '{"data":{"stored":true}}');
    const bytes = new Uint8Array([1, 2, 3]);
    await expect(apiUpload("/api/dives/d1/profile", bytes, { token: "t" })).resolves.toEqual({ stored: true });
    expect(fetchMock.mock.calls[0]![1]).toMatchObject({ method: "PUT", headers: { Authorization: "Bearer t" }, body: bytes });
    fetchAnswering(204, null);
    await expect(apiUpload("/api/dives/d1/profile", bytes)).resolves.toBeUndefined();
  });

  it("fails an upload or a download with the service's code and message and no details", async () => {
    const body = '{"error":{"code":"too_large","message":"That file is too large.","details":[1]}}';
    fetchAnswering(413, body);
    const upload = await failureOf(apiUpload("/api/x", "data"));
    expect([upload.status, upload.code, upload.message, upload.details]).toEqual([413, "too_large", "That file is too large.", []]);
    fetchAnswering(404, "not json");
    const download = await failureOf(apiDownloadBlob("/api/x", "t"));
    expect([download.status, download.code, download.message]).toEqual([404, "unknown", "Request failed (404)."]);
    const direct = await apiErrorFromResponse(new Response("", { status: 503 }));
    expect(direct.message).toBe("Request failed (503).");
  });

  it("downloads the bytes of the answer", async () => {
    const fetchMock = fetchAnswering(200, "PDF-bytes");
    const blob = await apiDownloadBlob("/api/report", "t");
    expect(await blob.text()).toBe("PDF-bytes");
    expect(fetchMock.mock.calls[0]![1]).toMatchObject({ method: "GET", headers: { Authorization: "Bearer t" } });
  });
});

describe("the engine bridge in a browser", () => {
  it("fails a bare 502 with the engine's own wording", async () => {
    fetchAnswering(502, "");
    await expect(callEngine("plan_dive", { input: {} })).rejects.toThrow(/^Engine request failed \(502\)$/);
  });

  it("fails with the fetch's own error when no answer comes", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new TypeError("Failed to fetch"))));
    await expect(postEngineCommand("plan_dive", {})).rejects.toThrow(TypeError);
  });
});

describe("apiPath", () => {
  const cases: Array<{ segments: Array<string | number>; path: string }> = [
    { segments: ["plans", "a/b?c"], path: "/plans/a%2Fb%3Fc" },
    { segments: ["plans", "x#y", "members"], path: "/plans/x%23y/members" },
    { segments: ["dives", "100%"], path: "/dives/100%25" },
    { segments: ["dives", 7, "profile"], path: "/dives/7/profile" },
    { segments: ["chats", "ü ß"], path: "/chats/%C3%BC%20%C3%9F" },
  ];
  for (const c of cases) {
    it(c.path, () => expect(apiPath(...c.segments)).toBe(c.path));
  }
});

describe("the base URL", () => {
  const cases: Array<{ name: string; runtimeOrigin?: unknown; configured: string; isDesktop: boolean; url: string }> = [
    { name: "a browser", configured: "", isDesktop: false, url: "" },
    { name: "the desktop", configured: "", isDesktop: true, url: "https://app.example" },
    { name: "the build setting", configured: "https://api.example", isDesktop: true, url: "https://api.example" },
    { name: "the run-time origin", runtimeOrigin: "http://127.0.0.1:4100", configured: "https://api.example", isDesktop: true, url: "http://127.0.0.1:4100" },
    { name: "a run-time value with a path", runtimeOrigin: "http://127.0.0.1:4100/api", configured: "", isDesktop: true, url: "https://app.example" },
  ];
  for (const c of cases) {
    it(c.name, () =>
      expect(resolveApiBaseUrl({ runtimeOrigin: c.runtimeOrigin, configured: c.configured, isDesktop: c.isDesktop, webAppHost: "app.example" })).toBe(c.url),
    );
  }

  it("takes only an http or https origin", () => {
    const cases: Array<[unknown, string]> = [
      ["http://127.0.0.1:4100", "http://127.0.0.1:4100"],
      ["https://api.example/", "https://api.example"],
      ["http://127.0.0.1:4100/path", ""],
      ["http://127.0.0.1:4100?x=1", ""],
      ["ftp://127.0.0.1", ""],
      ["http://user@127.0.0.1", ""],
      ["javascript:alert(1)", ""],
      [42, ""],
    ];
    for (const [value, origin] of cases) expect(originOnly(value), String(value)).toBe(origin);
  });
});

describe("platform and token", () => {
  it("names the platform from the OS plug-in in the desktop build, else web", () => {
    const cases: Array<{ os?: unknown; desktop: boolean; name: string; mobile: boolean }> = [
      { desktop: false, os: { platform: "ios" }, name: "web", mobile: false },
      { desktop: true, os: { platform: "ios" }, name: "ios", mobile: true },
      { desktop: true, os: { platform: "android" }, name: "android", mobile: true },
      { desktop: true, os: { platform: "windows" }, name: "windows", mobile: false },
      { desktop: true, os: { platform: "freebsd" }, name: "linux", mobile: false },
      { desktop: true, os: undefined, name: "web", mobile: false },
    ];
    for (const c of cases) {
      vi.stubGlobal("window", { __BENTHORIX_OS__: c.os, ...(c.desktop ? { __BENTHORIX_IPC__: { invoke: async () => null } } : {}) });
      expect(platformName(), JSON.stringify(c)).toBe(c.name);
      expect(isMobilePlatform()).toBe(c.mobile);
    }
  });

  it("gives the provider's token, or nothing", () => {
    expect(currentToken()).toBeUndefined();
    registerTokenProvider(() => "abc");
    expect(currentToken()).toBe("abc");
    registerTokenProvider(() => "");
    expect(currentToken()).toBeUndefined();
  });
});
