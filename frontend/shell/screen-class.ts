// The screen class the page is drawn for, from the media conditions, re-rendering on change.
import { useSyncExternalStore } from "react";

import { PHONE_QUERY, TABLET_QUERY, type ScreenClass } from "./frame-layout";

function query(condition: string): MediaQueryList | null {
  try {
    return typeof window !== "undefined" && typeof window.matchMedia === "function" ? window.matchMedia(condition) : null;
  } catch {
    return null;
  }
}

/** The current screen class; a page without media queries counts as a desktop. */
export function currentScreenClass(): ScreenClass {
  if (query(PHONE_QUERY)?.matches) return "phone";
  if (query(TABLET_QUERY)?.matches) return "tablet";
  return "desktop";
}

function subscribe(onChange: () => void): () => void {
  const lists = [query(PHONE_QUERY), query(TABLET_QUERY)].filter((list): list is MediaQueryList => list !== null);
  for (const list of lists) list.addEventListener?.("change", onChange);
  window.addEventListener("resize", onChange);
  return () => {
    for (const list of lists) list.removeEventListener?.("change", onChange);
    window.removeEventListener("resize", onChange);
  };
}

export function useScreenClass(): ScreenClass {
  return useSyncExternalStore(subscribe, currentScreenClass, () => "desktop");
}

/** Whether the user asked for reduced motion. */
export function prefersReducedMotion(): boolean {
  return query("(prefers-reduced-motion: reduce)")?.matches ?? false;
}
