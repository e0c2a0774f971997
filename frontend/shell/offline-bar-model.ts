// What the offline bar says and where it sits, as pure functions of the banner state and the
// measured boxes; the bar component reads them.
import type { OfflineBannerState } from "./connectivity";

export const OFFLINE_DETAIL = "Planning and dive logs still work. Plans are saved here and sync when you reconnect.";
export const OFFLINE_SHORT_DETAIL = "Planner and logs still work.";
export const GATE_OFFLINE_DETAIL = "Signing in needs a connection. Your saved dives are still on this device.";

export interface OfflineBarText {
  headline: string;
  detail: string;
  /** The Retry button's label, or undefined when there is none (restored). */
  retry?: "Retry" | "Checking…";
}

/**
 * The bar's texts for the banner state, or undefined while it shows nothing. A page may give its
 * own detail and short detail; narrow screens get the short one.
 */
export function offlineBarText(
  banner: OfflineBannerState,
  options: { detail?: string; shortDetail?: string; isNarrow?: boolean } = {},
): OfflineBarText | undefined {
  if (banner.tone === null) return undefined;
  if (banner.tone === "restored") return { headline: "Back online", detail: "Everything is available again." };
  const headline = banner.reason === "device" ? "You're offline" : "Can't reach Benthorix";
  const detail = options.isNarrow
    ? options.shortDetail ?? options.detail ?? OFFLINE_SHORT_DETAIL
    : options.detail ?? OFFLINE_DETAIL;
  return { headline, detail, retry: banner.retrying ? "Checking…" : "Retry" };
}

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const OFFLINE_BAR_MAX_WIDTH_PX = 680;
export const OFFLINE_BAR_GAP_PX = 12;

/**
 * The bar's place: centred on the main area, min(680, main width − 32) wide, 12 px above the higher
 * of the window's bottom and the top of a docked bar (one whose bottom lies within 1 px of the
 * window's bottom and whose top is in the lower half).
 */
export function offlineBarPlacement(
  main: Box,
  windowHeight: number,
  bars: readonly Box[],
): { left: number; width: number; bottom: number } {
  const width = Math.max(0, Math.min(OFFLINE_BAR_MAX_WIDTH_PX, main.width - 32));
  let edge = windowHeight;
  for (const bar of bars) {
    const docked = Math.abs(bar.top + bar.height - windowHeight) <= 1 && bar.top >= windowHeight / 2;
    if (docked) edge = Math.min(edge, bar.top);
  }
  return { left: main.left + (main.width - width) / 2, width, bottom: windowHeight - edge + OFFLINE_BAR_GAP_PX };
}
