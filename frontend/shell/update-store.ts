// The in-app self-update: the check at start-up, and the download, install and restart of an
// update the user accepts. Desktop builds on Linux, macOS and Windows only.
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";

import { isDesktopShell, platformName } from "./api";
import type { DownloadEvent, UpdateHandle } from "./updater-binding";

export type UpdatePhase = "idle" | "available" | "downloading" | "installing" | "error";

export interface UpdateState {
  phase: UpdatePhase;
  offer: { version: string; notes: string } | null;
  receivedBytes: number;
  totalBytes: number | null;
  error: string | null;
}

export const INSTALL_FAILED = "The update could not be installed. Nothing was changed - the app will try again next launch.";

export const updateStore = createStore<UpdateState>(() => ({ phase: "idle", offer: null, receivedBytes: 0, totalBytes: null, error: null }));

export function useUpdateState(): UpdateState {
  return useStore(updateStore);
}

export interface UpdateBindings {
  check: () => Promise<UpdateHandle | null>;
  downloadAndInstall: (id: string, onEvent: (event: DownloadEvent) => void) => Promise<void>;
  restart: () => Promise<void>;
}

const loadBindings = async (): Promise<UpdateBindings> => {
  const [updater, process] = await Promise.all([import("./updater-binding"), import("./process-binding")]);
  return { check: updater.checkUpdate, downloadAndInstall: updater.downloadAndInstall, restart: process.restart };
};

let load: () => Promise<UpdateBindings> = loadBindings;
// The updater's handle of the pending update, outside the observable state.
let handle: UpdateHandle | undefined;

/** Replaces the plug-in bindings and resets the state (tests). */
export function resetUpdates(bindings?: UpdateBindings): void {
  load = bindings ? async () => bindings : loadBindings;
  handle = undefined;
  updateStore.setState({ phase: "idle", offer: null, receivedBytes: 0, totalBytes: null, error: null }, true);
}

/** Whether this build updates itself: the desktop build on Linux, macOS or Windows. */
export function updatesHere(): boolean {
  const platform = platformName();
  return isDesktopShell() && (platform === "linux" || platform === "macos" || platform === "windows");
}

/** Asks the feed for an update and offers it; a failed check changes nothing. */
export async function checkForUpdate(): Promise<void> {
  if (!updatesHere()) return;
  try {
    const found = await (await load()).check();
    if (!found) return;
    handle = found;
    updateStore.setState({ phase: "available", offer: { version: found.version, notes: found.notes }, receivedBytes: 0, totalBytes: null, error: null });
  } catch (error) {
    console.error("[update] check failed", error);
  }
}

/** Downloads, installs and restarts into the offered update; any failure leaves the app as it was. */
export async function install(): Promise<void> {
  const pending = handle;
  if (updateStore.getState().phase !== "available" || !pending) return;
  updateStore.setState({ phase: "downloading", receivedBytes: 0, totalBytes: null, error: null });
  try {
    const bindings = await load();
    await bindings.downloadAndInstall(pending.id, (event) => {
      if (event.event === "Started") updateStore.setState({ totalBytes: event.contentLength });
      else if (event.event === "Progress") updateStore.setState((state) => ({ receivedBytes: state.receivedBytes + event.chunkLength }));
      else updateStore.setState({ phase: "installing" });
    });
    await bindings.restart();
  } catch (error) {
    handle = undefined;
    updateStore.setState({ phase: "error", error: INSTALL_FAILED });
    console.error("[update] install failed", error);
  }
}

export function dismiss(): void {
  updateStore.setState({ phase: "idle" });
}

/** "12.7" for 12,700,000 bytes: megabytes of 1,000,000 bytes to one decimal. */
export function megabytes(bytes: number): string {
  return (bytes / 1_000_000).toFixed(1);
}

/** The status line under the download rail. */
export function downloadStatus(state: Pick<UpdateState, "phase" | "receivedBytes" | "totalBytes">): string {
  if (state.phase === "installing") return "Installing · Restarts by itself";
  if (state.totalBytes === null || !(state.totalBytes > 0)) return "Downloading";
  return `Downloading · ${megabytes(state.receivedBytes)} / ${megabytes(state.totalBytes)} MB`;
}
