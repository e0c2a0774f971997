import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { apiFetch } from "./api";
import {
  connectivityStore,
  isNetworkError,
  markServiceReachable,
  markServiceUnreachable,
  offlineBannerStore,
  openLiveSocket,
  probeService,
  reconnectDelayMs,
  resetConnectivity,
  retryConnection,
  startConnectivityMonitor,
  startOfflineBanner,
} from "./connectivity";

const failingFetch = () => vi.fn(async (_url: string, _init?: RequestInit) => Promise.reject(new TypeError("Failed to fetch")));

beforeEach(() => {
  vi.useFakeTimers({ now: 1_000_000 });
  resetConnectivity();
});

afterEach(() => {
  resetConnectivity();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

// Advances the fake clock and lets the probes' promises settle.
async function advance(ms: number): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms);
}

describe("the probe back-off", () => {
  it("waits 3000 ms after a failed request, then 5000, 10000, 20000 and 30000, staying there", async () => {
    const fetchMock = failingFetch();
    vi.stubGlobal("fetch", fetchMock);
    markServiceUnreachable();
    const waits = [3000, 5000, 10000, 20000, 30000, 30000];
    for (const [index, wait] of waits.entries()) {
      await advance(wait - 1);
      expect(fetchMock, `probe ${index + 1} not before ${wait} ms`).toHaveBeenCalledTimes(index);
      await advance(1);
      expect(fetchMock).toHaveBeenCalledTimes(index + 1);
    }
    expect(fetchMock.mock.calls[0]![0]).toBe("/api/health");
    expect(fetchMock.mock.calls[0]![1]).toMatchObject({ cache: "no-store" });
  });

  it("counts any answer of the health path as online, a 500 too, and stops probing", async () => {
    const fetchMock = vi.fn(async () => new Response("<html>oops</html>", { status: 500 }));
    vi.stubGlobal("fetch", fetchMock);
    markServiceUnreachable();
    expect(connectivityStore.getState().online).toBe(false);
    await advance(3000);
    expect(connectivityStore.getState()).toMatchObject({ online: true, reason: null });
    await advance(60000);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  it("gives the current state at once to a probe asked for while one runs", async () => {
    let answer: (response: Response) => void = () => {};
    const fetchMock = vi.fn(() => new Promise<Response>((resolve) => (answer = resolve)));
    vi.stubGlobal("fetch", fetchMock);
    markServiceUnreachable();
    const first = probeService();
    await expect(probeService()).resolves.toBe(false);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    answer(new Response(null, { status: 204 }));
    await expect(first).resolves.toBe(true);
  });

  it("aborts a probe after 5000 ms and counts it as failed", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(
        (_url: string, init?: RequestInit) =>
          new Promise<Response>((_resolve, reject) => init?.signal?.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError")))),
      ),
    );
    const probe = probeService();
    await advance(4999);
    expect(connectivityStore.getState().online).toBe(true);
    await advance(1);
    await expect(probe).resolves.toBe(false);
    expect(connectivityStore.getState()).toMatchObject({ online: false, reason: "server" });
  });

  it("leaves the store alone for an aborted request", async () => {
    vi.stubGlobal("fetch", vi.fn(async () => Promise.reject(new DOMException("aborted", "AbortError"))));
    const controller = new AbortController();
    controller.abort();
    const before = connectivityStore.getState();
    await expect(apiFetch("/api/plans", { signal: controller.signal })).rejects.toMatchObject({ code: "network_error" });
    expect(connectivityStore.getState()).toBe(before);
    await advance(60000);
    expect(fetch).toHaveBeenCalledTimes(1);
  });
});

describe("the store's changes", () => {
  it("keeps changedAt through repeated failures, and changes it from device to server", async () => {
    vi.stubGlobal("fetch", failingFetch());
    vi.stubGlobal("navigator", { onLine: true });
    markServiceUnreachable();
    const first = connectivityStore.getState().changedAt;
    expect(first).toBe(1_000_000);
    await advance(1000);
    markServiceUnreachable();
    expect(connectivityStore.getState().changedAt).toBe(first);

    const monitorOff = startConnectivityMonitor();
    window.dispatchEvent(new Event("offline"));
    expect(connectivityStore.getState()).toMatchObject({ online: false, reason: "device", changedAt: 1_001_000 });
    await advance(500);
    markServiceUnreachable();
    expect(connectivityStore.getState()).toMatchObject({ reason: "server", changedAt: 1_001_500 });
    monitorOff();
  });

  it("comes back online on any answer and probes at once on the browser's online event", async () => {
    const fetchMock = vi.fn(async () => new Response("{}", { status: 200 }));
    vi.stubGlobal("fetch", fetchMock);
    const monitorOff = startConnectivityMonitor();
    window.dispatchEvent(new Event("offline"));
    expect(connectivityStore.getState().online).toBe(false);
    window.dispatchEvent(new Event("online"));
    await advance(0);
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(connectivityStore.getState()).toMatchObject({ online: true, reason: null });
    monitorOff();
    markServiceReachable();
    expect(connectivityStore.getState().online).toBe(true);
  });

  it("tells a failure to reach the service from one it answered", () => {
    const cases: Array<[unknown, boolean]> = [
      [{ code: "network_error" }, true],
      [{ status: 0 }, true],
      [new TypeError("Failed to fetch"), true],
      [{ status: 500, code: "unknown" }, false],
      ["network_error", false],
      [null, false],
    ];
    for (const [error, expected] of cases) expect(isNetworkError(error), JSON.stringify(error)).toBe(expected);
  });
});

describe("the offline banner", () => {
  it("shows offline for 5000 ms, restored for 4000 ms, and nothing online without an offline spell", async () => {
    const stop = startOfflineBanner();
    vi.stubGlobal("fetch", failingFetch());
    markServiceReachable();
    expect(offlineBannerStore.getState().tone).toBeNull();
    markServiceUnreachable();
    expect(offlineBannerStore.getState()).toMatchObject({ tone: "offline", reason: "server" });
    await advance(2999);
    expect(offlineBannerStore.getState().tone).toBe("offline");
    await advance(2001);
    expect(offlineBannerStore.getState().tone).toBeNull();
    markServiceReachable();
    expect(offlineBannerStore.getState().tone).toBe("restored");
    await advance(3999);
    expect(offlineBannerStore.getState().tone).toBe("restored");
    await advance(1);
    expect(offlineBannerStore.getState().tone).toBeNull();
    stop();
  });

  it("shows offline throughout a retry and for 5000 ms after one that failed", async () => {
    const stop = startOfflineBanner();
    let fail: (error: Error) => void = () => {};
    vi.stubGlobal("fetch", vi.fn(() => new Promise<Response>((_resolve, reject) => (fail = reject))));
    markServiceUnreachable();
    await advance(2000);
    const retry = retryConnection();
    expect(offlineBannerStore.getState()).toMatchObject({ tone: "offline", retrying: true });
    await advance(4000);
    expect(offlineBannerStore.getState()).toMatchObject({ tone: "offline", retrying: true });
    fail(new TypeError("Failed to fetch"));
    await expect(retry).resolves.toBe(false);
    expect(offlineBannerStore.getState()).toMatchObject({ tone: "offline", retrying: false });
    await advance(4999);
    expect(offlineBannerStore.getState().tone).toBe("offline");
    await advance(1);
    expect(offlineBannerStore.getState().tone).toBeNull();
    stop();
  });
});

// A WebSocket double that the test opens, feeds and closes.
class FakeSocket {
  static made: FakeSocket[] = [];
  static failNext = 0;
  sent: string[] = [];
  closed = false;
  onopen: (() => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  onclose: (() => void) | null = null;
  constructor(readonly url: string) {
    if (FakeSocket.failNext > 0) {
      FakeSocket.failNext--;
      throw new Error("cannot open");
    }
    FakeSocket.made.push(this);
  }
  send(text: string) {
    this.sent.push(text);
  }
  close() {
    this.closed = true;
  }
  // The server's side.
  open() {
    this.onopen?.();
  }
  drop() {
    this.onerror?.();
    this.onclose?.();
  }
  deliver(data: unknown) {
    this.onmessage?.({ data });
  }
}

describe("the live socket", () => {
  beforeEach(() => {
    FakeSocket.made = [];
    FakeSocket.failNext = 0;
  });

  const open = (handlers: Parameters<typeof openLiveSocket>[2], random = () => 0.5) =>
    openLiveSocket("plans/p 1", "tok/en+", handlers, {
      WebSocket: FakeSocket as unknown as typeof WebSocket,
      random,
      origin: "http://127.0.0.1:5173",
    });

  it("opens the channel on the page's origin with the encoded token and pings every 30000 ms", async () => {
    const socket = open({ onEvent: () => {} });
    const first = FakeSocket.made[0]!;
    expect(first.url).toBe("ws://127.0.0.1:5173/api/live/plans/p 1?token=tok%2Fen%2B");
    first.open();
    await advance(29999);
    expect(first.sent).toEqual([]);
    await advance(1);
    expect(first.sent).toEqual(["ping"]);
    await advance(30000);
    expect(first.sent).toEqual(["ping", "ping"]);
    socket.close();
  });

  it("passes JSON text frames on, and drops pong, binary and non-JSON frames", () => {
    const events: unknown[] = [];
    const socket = open({ onEvent: (event) => events.push(event) });
    const live = FakeSocket.made[0]!;
    live.open();
    for (const frame of ["pong", "not json {", new ArrayBuffer(2), '{"kind":"plan.updated"}', "[1]"]) live.deliver(frame);
    expect(events).toEqual([{ kind: "plan.updated" }, [1]]);
    socket.close();
  });

  it("reconnects with a growing delay, calls onReconnect on every open but the first, and stops on close", async () => {
    const onReconnect = vi.fn();
    const socket = open({ onEvent: () => {}, onReconnect }, () => 0);
    FakeSocket.made[0]!.open();
    expect(onReconnect).not.toHaveBeenCalled();
    FakeSocket.made[0]!.drop();
    // n = 0: 1000 · 0.5
    await advance(499);
    expect(FakeSocket.made).toHaveLength(1);
    await advance(1);
    expect(FakeSocket.made).toHaveLength(2);
    FakeSocket.made[1]!.drop();
    // n = 1 (no open in between): 2000 · 0.5
    await advance(999);
    expect(FakeSocket.made).toHaveLength(2);
    await advance(1);
    FakeSocket.made[2]!.open();
    expect(onReconnect).toHaveBeenCalledTimes(1);
    socket.close();
    FakeSocket.made[2]!.drop();
    await advance(60000);
    expect(FakeSocket.made).toHaveLength(3);
    expect(FakeSocket.made[2]!.closed).toBe(true);
  });

  it("keeps the delay after the fifth failed reconnect within 15000-45000 ms", () => {
    expect(reconnectDelayMs(5, 0)).toBe(15000);
    expect(reconnectDelayMs(5, 0.999999)).toBeLessThan(45000);
    expect(reconnectDelayMs(5, 0.999999)).toBeGreaterThan(44999);
    expect(reconnectDelayMs(9, 0.5)).toBe(30000);
    expect([0, 1, 2, 3, 4].map((n) => reconnectDelayMs(n, 0.5))).toEqual([1000, 2000, 4000, 8000, 16000]);
  });

  it("schedules a reconnect when the constructor throws", async () => {
    FakeSocket.failNext = 1;
    const socket = open({ onEvent: () => {} });
    expect(FakeSocket.made).toHaveLength(0);
    await advance(1000);
    expect(FakeSocket.made).toHaveLength(1);
    socket.close();
  });
});
