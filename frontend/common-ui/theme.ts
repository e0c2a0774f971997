// The theme: a stored preference ("system", "light" or "dark") resolved to the theme the page
// draws, written to the root's data-theme. The entry page's inline script applies the same rules
// before the first paint; this store takes over once the bundle runs.
import { useStore } from "zustand";
import { createStore, type StoreApi } from "zustand/vanilla";

export type ThemePreference = "system" | "light" | "dark";
export type ResolvedTheme = "light" | "dark";

export const THEME_STORAGE_KEY = "benthorix.theme";
export const THEME_CHANGE_EVENT = "benthorix:themechange";
const LIGHT_QUERY = "(prefers-color-scheme: light)";

export interface ThemeState {
  preference: ThemePreference;
  resolved: ResolvedTheme;
  setPreference: (preference: ThemePreference) => void;
}

/** The preference a stored text stands for: anything but the three names means "dark". */
export function parsePreference(stored: unknown): ThemePreference {
  return stored === "system" || stored === "light" || stored === "dark" ? stored : "dark";
}

/** The stored preference; a storage that throws reads as nothing. */
export function readStoredPreference(): ThemePreference {
  let stored: string | null = null;
  try {
    stored = window.localStorage.getItem(THEME_STORAGE_KEY);
  } catch {
    stored = null;
  }
  return parsePreference(stored);
}

function lightQuery(): MediaQueryList | null {
  try {
    return typeof window.matchMedia === "function" ? window.matchMedia(LIGHT_QUERY) : null;
  } catch {
    return null;
  }
}

/** "system" follows the light colour-scheme query; anything else is itself. */
export function resolveTheme(preference: ThemePreference, systemPrefersLight: boolean): ResolvedTheme {
  if (preference === "system") return systemPrefersLight ? "light" : "dark";
  return preference;
}

/** Writes the theme to the root; fires the theme-change event only when it changed. */
export function applyTheme(resolved: ResolvedTheme): void {
  const root = document.documentElement;
  if (root.getAttribute("data-theme") === resolved) return;
  root.setAttribute("data-theme", resolved);
  window.dispatchEvent(new CustomEvent<ResolvedTheme>(THEME_CHANGE_EVENT, { detail: resolved }));
}

/** A theme store bound to the window: reads the stored preference and follows the system live. */
export function createThemeStore(): StoreApi<ThemeState> {
  const query = lightQuery();
  const resolveNow = (preference: ThemePreference) => resolveTheme(preference, query?.matches ?? false);
  const initial = readStoredPreference();

  const store = createStore<ThemeState>()((set) => ({
    preference: initial,
    resolved: resolveNow(initial),
    setPreference: (preference) => {
      const next = parsePreference(preference);
      try {
        window.localStorage.setItem(THEME_STORAGE_KEY, next);
      } catch {
        // A full or refused storage still lets the theme change for this session.
      }
      const resolved = resolveNow(next);
      set({ preference: next, resolved });
      applyTheme(resolved);
    },
  }));
  applyTheme(store.getState().resolved);

  query?.addEventListener("change", () => {
    const { preference } = store.getState();
    if (preference !== "system") return;
    const resolved = resolveNow(preference);
    store.setState({ resolved });
    applyTheme(resolved);
  });
  return store;
}

let shared: StoreApi<ThemeState> | null = null;

/** The page's one theme store, created on first use. */
export function themeStore(): StoreApi<ThemeState> {
  shared ??= createThemeStore();
  return shared;
}

/** The theme state in a component. */
export function useTheme<T>(select: (state: ThemeState) => T): T {
  return useStore(themeStore(), select);
}
