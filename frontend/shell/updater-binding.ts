// The desktop's updater plug-in as the page reaches it. Loaded on demand, desktop only.
import { invokeNative } from "./api";

export const UPDATER_PROGRESS_EVENT = "updater://progress";

export interface UpdateHandle {
  id: string;
  version: string;
  notes: string;
}

export type DownloadEvent =
  | { event: "Started"; contentLength: number | null }
  | { event: "Progress"; chunkLength: number }
  | { event: "Finished" };

function readEvent(detail: unknown): { id: unknown; event: DownloadEvent } | undefined {
  if (typeof detail !== "object" || detail === null) return undefined;
  const data = detail as Record<string, unknown>;
  const lengthOf = (value: unknown) => (typeof value === "number" && Number.isFinite(value) && value >= 0 ? value : null);
  if (data.event === "Started") return { id: data.id, event: { event: "Started", contentLength: lengthOf(data.contentLength) } };
  if (data.event === "Progress") return { id: data.id, event: { event: "Progress", chunkLength: lengthOf(data.chunkLength) ?? 0 } };
  if (data.event === "Finished") return { id: data.id, event: { event: "Finished" } };
  return undefined;
}

/** Asks the plug-in for an update of the configured feed: its handle, or null for none. */
export async function checkUpdate(): Promise<UpdateHandle | null> {
  const answer = await invokeNative<unknown>("updater.check");
  if (answer === null || answer === undefined) return null;
  const offer = answer as Record<string, unknown>;
  if (typeof offer.id !== "string" || typeof offer.version !== "string") throw new Error("the updater answered an offer without id or version");
  return { id: offer.id, version: offer.version, notes: typeof offer.notes === "string" ? offer.notes : "" };
}

/** Downloads and installs the update, passing on its progress events. */
export async function downloadAndInstall(id: string, onEvent: (event: DownloadEvent) => void): Promise<void> {
  const listener = (raw: Event) => {
    const read = readEvent((raw as CustomEvent<unknown>).detail);
    if (read && read.id === id) onEvent(read.event);
  };
  window.addEventListener(UPDATER_PROGRESS_EVENT, listener);
  try {
    await invokeNative("updater.download_and_install", { id });
  } finally {
    window.removeEventListener(UPDATER_PROGRESS_EVENT, listener);
  }
}
