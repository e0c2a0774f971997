// A desktop bridge for unit tests that holds every engine call until the test releases it, then has
// the real engine answer it over the loopback server (`benthorix-cli serve`), as the native bridge
// would: the command's JSON, or a rejection with its message text.
import type { NativeBridge } from "../shell/api";

export interface HeldCall {
  cmd: string;
  args: Record<string, unknown>;
  /** Sends the call to the engine; resolves once the caller has its answer or failure. */
  release(): Promise<void>;
}

export class DeferringBridge implements NativeBridge {
  readonly held: HeldCall[] = [];
  readonly calls: { cmd: string; args: Record<string, unknown> }[] = [];
  /** When true, calls go straight to the engine. */
  passThrough = false;

  constructor(public engineUrl: string) {}

  invoke(cmd: string, args: unknown = {}): Promise<unknown> {
    const named = (args ?? {}) as Record<string, unknown>;
    this.calls.push({ cmd, args: named });
    return new Promise((resolve, reject) => {
      let settled: Promise<void> | null = null;
      const call: HeldCall = {
        cmd,
        args: named,
        release: () => {
          settled ??= engineAnswer(this.engineUrl, cmd, named).then(resolve, (message: string) => reject(message));
          // Let the caller's continuation run before the test looks at the store.
          return settled.then(() => new Promise((done) => setTimeout(done, 0)));
        },
      };
      if (this.passThrough) void call.release();
      else this.held.push(call);
    });
  }

  /** Releases the held calls of `cmd` (all when omitted), oldest first, one after the other. */
  async release(cmd?: string): Promise<void> {
    const chosen = this.held.filter((call) => cmd === undefined || call.cmd === cmd);
    for (const call of chosen) this.held.splice(this.held.indexOf(call), 1);
    for (const call of chosen) await call.release();
  }

  /** Releases held calls until none is left, including those their answers cause. */
  async settle(): Promise<void> {
    while (this.held.length > 0) await this.release();
  }

  count(cmd: string): number {
    return this.calls.filter((call) => call.cmd === cmd).length;
  }
}

/** Posts one command to the engine server as the native side runs it; rejects with the message. */
export async function engineAnswer(engineUrl: string, cmd: string, args: Record<string, unknown>): Promise<unknown> {
  let response: Response;
  try {
    response = await fetch(`${engineUrl}/api/engine/${cmd}`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
    });
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  const body = (await response.json().catch(() => null)) as { data?: unknown; error?: { message?: unknown } } | null;
  if (!response.ok || (body && typeof body === "object" && "error" in body)) {
    const message = body?.error?.message;
    throw typeof message === "string" ? message : `Engine request failed (${response.status})`;
  }
  return body?.data;
}

/** Puts the bridge on the page as the desktop host would; returns the removal. */
export function installBridge(bridge: NativeBridge): () => void {
  window.__BENTHORIX_IPC__ = bridge;
  return () => {
    delete window.__BENTHORIX_IPC__;
  };
}
