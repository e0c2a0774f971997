// Test-only helpers for the theme under jsdom: the real token sheet, and a colour-scheme query the
// test can flip.
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

const tokenSheet = readFileSync(resolve(__dirname, "../common-ui/tokens.css"), "utf8");

/** Puts the interface's token sheet into the document; returns its removal. */
export function installTokens(): () => void {
  const style = document.createElement("style");
  style.textContent = tokenSheet;
  document.head.append(style);
  return () => style.remove();
}

export interface FakeColourScheme {
  prefersLight: boolean;
  /** Changes the system setting and tells the listeners, as a browser does. */
  set(prefersLight: boolean): void;
  restore(): void;
}

/** Replaces window.matchMedia with one whose light colour-scheme answer the test controls. */
export function fakeColourScheme(prefersLight: boolean): FakeColourScheme {
  const original = window.matchMedia;
  const listeners = new Set<(event: MediaQueryListEvent) => void>();
  const scheme: FakeColourScheme = {
    prefersLight,
    set(next) {
      scheme.prefersLight = next;
      for (const listener of listeners) listener({ matches: next } as MediaQueryListEvent);
    },
    restore() {
      window.matchMedia = original;
    },
  };
  window.matchMedia = ((query: string) => ({
    get matches() {
      return query === "(prefers-color-scheme: light)" ? scheme.prefersLight : false;
    },
    media: query,
    addEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) => listeners.add(listener),
    removeEventListener: (_: string, listener: (event: MediaQueryListEvent) => void) => listeners.delete(listener),
  })) as unknown as typeof window.matchMedia;
  return scheme;
}
