// A test page: the interface's API client, connectivity monitor and live socket, driven by the
// browser suite through `window.benthorixApi`.
import { apiRequest, callEngine, type EngineCommand } from "../../shell/api";
import { connectivityStore, openLiveSocket, startConnectivityMonitor, type ConnectivityState } from "../../shell/connectivity";

type Outcome = { ok: true; data: unknown } | { ok: false; error: string; code?: string };

const settle = (promise: Promise<unknown>): Promise<Outcome> =>
  promise.then(
    (data) => ({ ok: true as const, data }),
    (error: unknown) => ({
      ok: false as const,
      error: error instanceof Error ? error.message : String(error),
      code: (error as { code?: string }).code,
    }),
  );

const live = { events: [] as unknown[], reconnects: 0, close: undefined as undefined | (() => void) };

const api = {
  callEngine: (cmd: string, args: Record<string, unknown>) => settle(callEngine(cmd as EngineCommand, args)),
  request: (path: string) => settle(apiRequest(path)),
  connectivity: (): ConnectivityState => connectivityStore.getState(),
  openLive: (path: string, token: string) => {
    live.close = openLiveSocket(path, token, {
      onEvent: (event) => live.events.push(event),
      onReconnect: () => (live.reconnects += 1),
    }).close;
  },
  live,
};

declare global {
  interface Window {
    benthorixApi: typeof api;
  }
}

window.benthorixApi = api;
startConnectivityMonitor();
document.getElementById("status")!.textContent = "ready";
document.documentElement.dataset.ready = "true";
