// The one way the interface reaches the native side: native commands in the desktop build, the
// remote service's engine endpoint in a browser.

/** The object the desktop host's bootstrap script places on the page. */
export interface NativeBridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __BENTHORIX_IPC__?: NativeBridge;
  }
}

/** Engine commands: native in the desktop build, posted to the service in a browser. */
export const ENGINE_COMMANDS = [
  "analyze_gas",
  "compute_optimal_mix",
  "calculate_gas_blend",
  "analyze_adherence",
  "plan_dive",
  "plan_ccr_bailout",
  "plan_scenario_tissues",
  "check_gas_set",
  "tools_rmv_from_dive",
  "tools_minimum_gas",
  "tools_oxygen_exposure",
  "tools_no_deco_limit",
  "tools_repetitive_dive",
  "tools_mix_limits",
  "tools_diluent_check",
  "consumption_calculate",
  "consumption_turn_pressure",
  "icd_check_switch",
] as const;

export type EngineCommand = (typeof ENGINE_COMMANDS)[number];

function nativeBridge(): NativeBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__BENTHORIX_IPC__;
}

/** True inside the desktop host's web view, where its bridge object is on the page. */
export function isDesktopShell(): boolean {
  return nativeBridge() !== undefined;
}

/** Calls a native command with named JSON arguments; rejects with the command's message text. */
export async function invokeNative<T = unknown>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  const bridge = nativeBridge();
  if (!bridge) throw new Error(`Command ${cmd} needs the desktop application`);
  try {
    return (await bridge.invoke(cmd, args)) as T;
  } catch (error) {
    throw new Error(typeof error === "string" ? error : error instanceof Error ? error.message : String(error));
  }
}

/** The service's base URL; the empty text means the page's own origin. */
export let apiBaseUrl = "";
export function setApiBaseUrl(url: string): void {
  apiBaseUrl = url;
}

type TokenProvider = () => string | null | undefined;
let tokenProvider: TokenProvider | undefined;
export function registerTokenProvider(provider: TokenProvider | undefined): void {
  tokenProvider = provider;
}

/** Posts an engine command to the service: POST {base}/api/engine/{name}, answer's `data`. */
export async function postEngineCommand<T = unknown>(cmd: string, args: unknown): Promise<T> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  const token = tokenProvider?.();
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(`${apiBaseUrl}/api/engine/${cmd}`, {
    method: "POST",
    headers,
    body: JSON.stringify(args),
  });
  let body: { data?: unknown; error?: { message?: unknown } } | undefined;
  try {
    body = (await response.json()) as typeof body;
  } catch {
    body = undefined;
  }
  if (!response.ok || (body && body.error !== undefined)) {
    const message = body?.error?.message;
    throw new Error(typeof message === "string" ? message : `Engine request failed (${response.status})`);
  }
  return body?.data as T;
}

/** Runs one engine command where the page runs: natively in the desktop build, else on the service. */
export function callEngine<T = unknown>(cmd: EngineCommand, args: Record<string, unknown>): Promise<T> {
  return isDesktopShell() ? invokeNative<T>(cmd, args) : postEngineCommand<T>(cmd, args);
}
