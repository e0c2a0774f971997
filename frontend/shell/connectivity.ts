// Whether the remote service can be reached right now, and why not: one observable store, the
// health probe with its back-off, the offline banner's state, and the live socket.
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";

import { apiBaseUrl } from "./api";

export type OfflineReason = "device" | "server";

export interface ConnectivityState {
  online: boolean;
  reason: OfflineReason | null;
  /** Milliseconds since the epoch when `online` or the reason last changed; 0 at start. */
  changedAt: number;
}

/** Timers and time, replaceable by tests (the defaults read the globals at each call). */
export interface Clock {
  now(): number;
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(run: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export const systemClock: Clock = {
  now: () => Date.now(),
  setTimeout: (run, ms) => globalThis.setTimeout(run, ms),
  clearTimeout: (handle) => globalThis.clearTimeout(handle as ReturnType<typeof setTimeout>),
  setInterval: (run, ms) => globalThis.setInterval(run, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof setInterval>),
};

export const PROBE_BACKOFF_MS = [3000, 5000, 10000, 20000, 30000] as const;
export const PROBE_TIMEOUT_MS = 5000;
export const HEALTH_PATH = "/api/health";
export const OFFLINE_NOTICE_MS = 5000;
export const RESTORED_NOTICE_MS = 4000;
export const LIVE_PING_MS = 30000;

let clock: Clock = systemClock;

/** Replaces the clock of the monitor and the banner (tests). */
export function setConnectivityClock(next: Clock): void {
  clock = next;
}

function browserReportsNetwork(): boolean {
  return typeof navigator === "undefined" || navigator.onLine !== false;
}

function initialState(): ConnectivityState {
  const online = browserReportsNetwork();
  return { online, reason: online ? null : "device", changedAt: 0 };
}

export const connectivityStore = createStore<ConnectivityState>(initialState);

export function isOnline(): boolean {
  return connectivityStore.getState().online;
}

/** The current `online`, re-rendering the page when it changes. */
export function useOnline(): boolean {
  return useStore(connectivityStore, (state) => state.online);
}

/** True for a failure to reach the service at all, as opposed to a failure it answered. */
export function isNetworkError(error: unknown): boolean {
  if (typeof error !== "object" || error === null) return false;
  const { code, status, name } = error as { code?: unknown; status?: unknown; name?: unknown };
  return code === "network_error" || status === 0 || name === "TypeError";
}

let probeTimer: unknown;
let failedProbes = 0;
let probeInFlight = false;

function clearProbeTimer(): void {
  if (probeTimer !== undefined) clock.clearTimeout(probeTimer);
  probeTimer = undefined;
}

function scheduleProbe(): void {
  if (probeTimer !== undefined) return;
  const delay = PROBE_BACKOFF_MS[Math.min(failedProbes, PROBE_BACKOFF_MS.length - 1)];
  probeTimer = clock.setTimeout(() => {
    probeTimer = undefined;
    void probeService();
  }, delay);
}

function setOffline(reason: OfflineReason): void {
  const state = connectivityStore.getState();
  if (!state.online && state.reason === reason) return;
  connectivityStore.setState({ online: false, reason, changedAt: clock.now() });
}

/** Called on every answer from the service. */
export function markServiceReachable(): void {
  clearProbeTimer();
  failedProbes = 0;
  if (!connectivityStore.getState().online) {
    connectivityStore.setState({ online: true, reason: null, changedAt: clock.now() });
  }
}

/** Called when a request got no answer; schedules the next probe. */
export function markServiceUnreachable(): void {
  setOffline(browserReportsNetwork() ? "server" : "device");
  scheduleProbe();
}

/** GETs the health path once (single flight, no cache, 5000 ms limit); whether any answer came. */
export async function probeService(): Promise<boolean> {
  if (probeInFlight) return connectivityStore.getState().online;
  probeInFlight = true;
  const controller = new AbortController();
  const limit = clock.setTimeout(() => controller.abort(), PROBE_TIMEOUT_MS);
  try {
    await fetch(`${apiBaseUrl()}${HEALTH_PATH}`, { cache: "no-store", signal: controller.signal });
    markServiceReachable();
    return true;
  } catch {
    failedProbes += 1;
    markServiceUnreachable();
    return false;
  } finally {
    clock.clearTimeout(limit);
    probeInFlight = false;
  }
}

/** Resets the monitor's module state and the store (tests). */
export function resetConnectivity(): void {
  clearProbeTimer();
  failedProbes = 0;
  probeInFlight = false;
  connectivityStore.setState(initialState(), true);
  resetOfflineBanner();
}

/**
 * Installs the browser's offline, online and visibility listeners and the offline banner; returns
 * the function that removes all of it. A browser that reports no network counts as going offline.
 */
export function startConnectivityMonitor(): () => void {
  const goneOffline = () => {
    clearProbeTimer();
    failedProbes = 0;
    setOffline("device");
  };
  const backOnline = () => {
    clearProbeTimer();
    failedProbes = 0;
    void probeService();
  };
  const visible = () => {
    if (document.visibilityState === "visible" && !isOnline()) void probeService();
  };
  window.addEventListener("offline", goneOffline);
  window.addEventListener("online", backOnline);
  document.addEventListener("visibilitychange", visible);
  const stopBanner = startOfflineBanner();
  if (!browserReportsNetwork()) goneOffline();
  return () => {
    window.removeEventListener("offline", goneOffline);
    window.removeEventListener("online", backOnline);
    document.removeEventListener("visibilitychange", visible);
    stopBanner();
    clearProbeTimer();
  };
}

// The offline banner: what the offline bar shows, from the store and the running retry.

export interface OfflineBannerState {
  tone: "offline" | "restored" | null;
  reason: OfflineReason | null;
  retrying: boolean;
}

export const offlineBannerStore = createStore<OfflineBannerState>(() => ({ tone: null, reason: null, retrying: false }));

let bannerTimer: unknown;
let wasOffline = false;

function clearBannerTimer(): void {
  if (bannerTimer !== undefined) clock.clearTimeout(bannerTimer);
  bannerTimer = undefined;
}

function showBanner(tone: "offline" | "restored", reason: OfflineReason | null, ms: number): void {
  clearBannerTimer();
  offlineBannerStore.setState({ tone, reason });
  bannerTimer = clock.setTimeout(() => {
    bannerTimer = undefined;
    if (!offlineBannerStore.getState().retrying) offlineBannerStore.setState({ tone: null });
  }, ms);
}

function resetOfflineBanner(): void {
  clearBannerTimer();
  wasOffline = false;
  offlineBannerStore.setState({ tone: null, reason: null, retrying: false });
}

/** Follows the connectivity store into the banner state; returns its remover. */
export function startOfflineBanner(): () => void {
  return connectivityStore.subscribe((state, previous) => {
    if (!state.online && (previous.online || state.reason !== previous.reason)) {
      wasOffline = true;
      showBanner("offline", state.reason, OFFLINE_NOTICE_MS);
    } else if (state.online && !previous.online && wasOffline) {
      wasOffline = false;
      showBanner("restored", null, RESTORED_NOTICE_MS);
    }
  });
}

/** The offline bar's Retry: probes once; the banner shows "offline" throughout and 5000 ms after. */
export async function retryConnection(): Promise<boolean> {
  if (offlineBannerStore.getState().retrying) return isOnline();
  clearBannerTimer();
  offlineBannerStore.setState({ retrying: true, tone: "offline", reason: connectivityStore.getState().reason });
  try {
    return await probeService();
  } finally {
    offlineBannerStore.setState({ retrying: false });
    const state = connectivityStore.getState();
    if (!state.online) showBanner("offline", state.reason, OFFLINE_NOTICE_MS);
  }
}

export function useOfflineBanner(): OfflineBannerState {
  return useStore(offlineBannerStore);
}

// The live socket.

export interface LiveSocketHandlers {
  onEvent: (event: unknown) => void;
  onReconnect?: () => void;
}

export interface LiveSocketOptions {
  clock?: Clock;
  /** A number in [0, 1). */
  random?: () => number;
  WebSocket?: typeof WebSocket;
  /** The page origin to use when the base URL is empty. */
  origin?: string;
}

/** The reconnect delay after `count` reconnects: min(1000 · 2^count, 30000) × (0.5 + random). */
export function reconnectDelayMs(count: number, random: number): number {
  return Math.min(1000 * 2 ** count, 30000) * (0.5 + random);
}

/** The live channel's URL: base (or page origin) with "ws" for "http", "/api/live/", path and token. */
export function liveSocketUrl(path: string, token: string, origin: string): string {
  const base = apiBaseUrl() || origin;
  return `${base.replace(/^http/, "ws")}/api/live/${path}?token=${encodeURIComponent(token)}`;
}

/** Opens a live channel that reconnects until `close`; JSON text frames go to `onEvent`. */
export function openLiveSocket(
  path: string,
  token: string,
  handlers: LiveSocketHandlers,
  options: LiveSocketOptions = {},
): { close: () => void } {
  const time = options.clock ?? systemClock;
  const random = options.random ?? Math.random;
  const Socket = options.WebSocket ?? globalThis.WebSocket;
  const url = liveSocketUrl(path, token, options.origin ?? globalThis.location?.origin ?? "");
  let socket: WebSocket | undefined;
  let closed = false;
  let reconnects = 0;
  let opens = 0;
  let pingTimer: unknown;
  let reconnectTimer: unknown;

  const stopPing = () => {
    if (pingTimer !== undefined) time.clearInterval(pingTimer);
    pingTimer = undefined;
  };
  const scheduleReconnect = () => {
    if (closed || reconnectTimer !== undefined) return;
    const delay = reconnectDelayMs(reconnects, random());
    reconnects += 1;
    reconnectTimer = time.setTimeout(() => {
      reconnectTimer = undefined;
      connect();
    }, delay);
  };
  const connect = () => {
    if (closed) return;
    let opened: WebSocket;
    try {
      opened = new Socket(url);
    } catch {
      scheduleReconnect();
      return;
    }
    socket = opened;
    opened.onopen = () => {
      reconnects = 0;
      opens += 1;
      if (opens > 1) handlers.onReconnect?.();
      stopPing();
      pingTimer = time.setInterval(() => {
        try {
          opened.send("ping");
        } catch {
          // the close that follows does the work
        }
      }, LIVE_PING_MS);
    };
    opened.onmessage = (message: MessageEvent) => {
      if (typeof message.data !== "string" || message.data === "pong") return;
      let event: unknown;
      try {
        event = JSON.parse(message.data);
      } catch {
        return;
      }
      handlers.onEvent(event);
    };
    opened.onerror = () => {};
    opened.onclose = () => {
      if (socket !== opened) return;
      stopPing();
      scheduleReconnect();
    };
  };

  connect();
  return {
    close: () => {
      closed = true;
      stopPing();
      if (reconnectTimer !== undefined) time.clearTimeout(reconnectTimer);
      reconnectTimer = undefined;
      try {
        socket?.close();
      } catch {
        // already closed
      }
    },
  };
}
