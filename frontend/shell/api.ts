// The one module through which the interface reaches its two back ends: the remote service (REST
// requests, uploads, downloads) and the planning engine (native commands in the desktop build, the
// service's engine endpoint in a browser). Every answer and every failure to get one is reported
// to the connectivity monitor.
import { configuredApiBaseUrl, webAppHost } from "./build-settings";
import { markServiceReachable, markServiceUnreachable } from "./connectivity";

/** The object the desktop host's bootstrap script places on the page. */
export interface NativeBridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
}

declare global {
  interface Window {
    __BENTHORIX_IPC__?: NativeBridge;
    /** The OS plug-in's page data (desktop build). */
    __BENTHORIX_OS__?: { platform?: unknown; [key: string]: unknown };
    /** The service origin the desktop host was told at start (builds with test hooks only). */
    __BENTHORIX_API_BASE_URL__?: unknown;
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

const NETWORK_MESSAGE = "Could not reach the Benthorix service.";

/** A failed service request: the answer's status (0 when none came), code, message and details. */
export class ApiRequestError extends Error {
  override readonly name = "ApiRequestError";
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly details: unknown[] = [],
  ) {
    super(message);
  }
}

function nativeBridge(): NativeBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__BENTHORIX_IPC__;
}

/** True inside the desktop host's web view, where its bridge object is on the page. */
export function isDesktopShell(): boolean {
  return nativeBridge() !== undefined;
}

export type PlatformName = "ios" | "android" | "macos" | "windows" | "linux" | "web";

/** The OS plug-in's platform in the desktop build ("linux" for any other value), else "web". */
export function platformName(): PlatformName {
  if (!isDesktopShell()) return "web";
  try {
    const platform = window.__BENTHORIX_OS__?.platform;
    if (typeof platform !== "string") return "web";
    return platform === "ios" || platform === "android" || platform === "macos" || platform === "windows"
      ? platform
      : "linux";
  } catch {
    return "web";
  }
}

export function isMobilePlatform(): boolean {
  const platform = platformName();
  return platform === "ios" || platform === "android";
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

/** An http or https origin without path, query or fragment; "" for anything else. */
export function originOnly(value: unknown): string {
  if (typeof value !== "string") return "";
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return "";
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return "";
  if (url.username || url.password || url.search || url.hash) return "";
  if (`${url.origin}` !== value.replace(/\/$/, "")) return "";
  return url.origin;
}

/**
 * The base URL rule: a run-time origin from the desktop host (test-hook builds), else the build
 * setting when non-empty, else in the desktop build the web app's https origin, else "".
 */
export function resolveApiBaseUrl(input: {
  runtimeOrigin: unknown;
  configured: string;
  isDesktop: boolean;
  webAppHost: string;
}): string {
  const runtime = originOnly(input.runtimeOrigin);
  if (runtime) return runtime;
  if (input.configured) return input.configured;
  if (input.isDesktop && input.webAppHost) return `https://${input.webAppHost}`;
  return "";
}

/** The base URL every service path is appended to; "" means the page's own origin. */
export function apiBaseUrl(): string {
  return resolveApiBaseUrl({
    runtimeOrigin: typeof window === "undefined" ? undefined : window.__BENTHORIX_API_BASE_URL__,
    configured: configuredApiBaseUrl,
    isDesktop: isDesktopShell(),
    webAppHost,
  });
}

/** A request path from its segments, each URI-encoded: apiPath("plans", "a/b?c") is "/plans/a%2Fb%3Fc". */
export function apiPath(...segments: Array<string | number>): string {
  return segments.map((segment) => `/${encodeURIComponent(String(segment))}`).join("");
}

type TokenProvider = () => string | null | undefined;
let tokenProvider: TokenProvider | undefined;

/** Registers the function that returns the session token (the shell registers the auth store's). */
export function registerTokenProvider(provider: TokenProvider | undefined): void {
  tokenProvider = provider;
}

/** The current session token, or undefined (none registered, or signed out). */
export function currentToken(): string | undefined {
  const token = tokenProvider?.();
  return token ? token : undefined;
}

function wasAborted(error: unknown, signal: AbortSignal | null | undefined): boolean {
  return signal?.aborted === true || (error instanceof Error && error.name === "AbortError");
}

/** Fetches base URL + `path`; tells the connectivity monitor whether an answer came. */
export async function apiFetch(path: string, init: RequestInit = {}): Promise<Response> {
  let response: Response;
  try {
    response = await fetch(`${apiBaseUrl()}${path}`, init);
  } catch (error) {
    if (!wasAborted(error, init.signal)) markServiceUnreachable();
    throw new ApiRequestError(0, "network_error", NETWORK_MESSAGE);
  }
  markServiceReachable();
  return response;
}

/** The body as JSON, or undefined when it is empty, not JSON or cannot be read. */
async function readJson(response: Response): Promise<unknown> {
  try {
    const text = await response.text();
    return text === "" ? undefined : (JSON.parse(text) as unknown);
  } catch {
    return undefined;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function errorFromBody(status: number, json: unknown, withDetails: boolean): ApiRequestError {
  const error = isObject(json) && isObject(json.error) ? json.error : {};
  const code = typeof error.code === "string" ? error.code : "unknown";
  const message = typeof error.message === "string" ? error.message : `Request failed (${status}).`;
  const details = withDetails && Array.isArray(error.details) ? (error.details as unknown[]) : [];
  return new ApiRequestError(status, code, message, details);
}

/** The ApiRequestError for a failed answer: its status, the service's code and message, no details. */
export async function apiErrorFromResponse(response: Response): Promise<ApiRequestError> {
  return errorFromBody(response.status, await readJson(response), false);
}

export interface ApiRequestOptions {
  method?: string;
  body?: unknown;
  token?: string | null;
  headers?: Record<string, string>;
  signal?: AbortSignal;
}

/** A JSON request to the service: its `data`, or nothing for a 204 or an answer without data. */
export async function apiRequest<T = unknown>(path: string, options: ApiRequestOptions = {}): Promise<T> {
  const headers: Record<string, string> = { ...options.headers };
  if (options.body !== undefined) headers["Content-Type"] = "application/json";
  if (options.token) headers.Authorization = `Bearer ${options.token}`;
  const response = await apiFetch(path, {
    method: options.method ?? "GET",
    headers,
    body: options.body === undefined ? undefined : JSON.stringify(options.body),
    signal: options.signal,
  });
  if (response.status === 204) return undefined as T;
  const json = await readJson(response);
  if (!response.ok || (isObject(json) && "error" in json)) throw errorFromBody(response.status, json, true);
  return (isObject(json) ? json.data : undefined) as T;
}

/** Sends a file or raw bytes as they are (no content type added); the answer's `data`. */
export async function apiUpload<T = unknown>(
  path: string,
  body: BodyInit,
  options: { method?: string; token?: string | null } = {},
): Promise<T> {
  const headers: Record<string, string> = {};
  if (options.token) headers.Authorization = `Bearer ${options.token}`;
  const response = await apiFetch(path, { method: options.method ?? "PUT", headers, body });
  if (!response.ok) throw await apiErrorFromResponse(response);
  if (response.status === 204) return undefined as T;
  const json = await readJson(response);
  return (isObject(json) ? json.data : undefined) as T;
}

/** GETs raw bytes with the bearer token. */
export async function apiDownloadBlob(path: string, token?: string | null): Promise<Blob> {
  const headers: Record<string, string> = {};
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await apiFetch(path, { method: "GET", headers });
  if (!response.ok) throw await apiErrorFromResponse(response);
  return response.blob();
}

/** Posts an engine command to the service: POST {base}/api/engine/{name}, the answer's `data`. */
export async function postEngineCommand<T = unknown>(cmd: EngineCommand, args: unknown): Promise<T> {
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  const token = currentToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  // Not through apiFetch: a fetch that throws fails with its own error.
  const response = await fetch(`${apiBaseUrl()}/api/engine/${cmd}`, {
    method: "POST",
    headers,
    body: JSON.stringify(args),
  });
  const body = await readJson(response);
  if (!response.ok || (isObject(body) && "error" in body)) {
    const error = isObject(body) && isObject(body.error) ? body.error : {};
    throw new Error(typeof error.message === "string" ? error.message : `Engine request failed (${response.status})`);
  }
  return (isObject(body) ? body.data : undefined) as T;
}

/** Runs one engine command where the page runs: natively in the desktop build, else on the service. */
export function callEngine<T = unknown>(cmd: EngineCommand, args: Record<string, unknown>): Promise<T> {
  return isDesktopShell() ? invokeNative<T>(cmd, args) : postEngineCommand<T>(cmd, args);
}
