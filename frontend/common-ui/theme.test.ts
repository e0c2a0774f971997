import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { fakeColourScheme, type FakeColourScheme } from "../test/theme-fixture";
import { createThemeStore, parsePreference, THEME_CHANGE_EVENT, THEME_STORAGE_KEY } from "./theme";

let scheme: FakeColourScheme;
let events: string[];
const record = (event: Event) => events.push((event as CustomEvent<string>).detail);

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
  scheme = fakeColourScheme(false);
  events = [];
  window.addEventListener(THEME_CHANGE_EVENT, record);
});

afterEach(() => {
  window.removeEventListener(THEME_CHANGE_EVENT, record);
  scheme.restore();
  vi.restoreAllMocks();
});

describe("theme preference", () => {
  it.each([
    [null, "dark"],
    ["blue", "dark"],
    ["", "dark"],
    ["LIGHT", "dark"],
    ["dark", "dark"],
    ["light", "light"],
    ["system", "system"],
  ])("stored %j reads as %s", (stored, preference) => {
    expect(parsePreference(stored)).toBe(preference);
  });

  it.each([
    { stored: "blue", prefersLight: true, resolved: "dark" },
    { stored: null, prefersLight: true, resolved: "dark" },
    { stored: "light", prefersLight: false, resolved: "light" },
    { stored: "system", prefersLight: true, resolved: "light" },
    { stored: "system", prefersLight: false, resolved: "dark" },
  ])("the store resolves stored $stored with light system $prefersLight as $resolved", ({ stored, prefersLight, resolved }) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    scheme.prefersLight = prefersLight;
    const store = createThemeStore();
    expect(store.getState().resolved).toBe(resolved);
    expect(document.documentElement.dataset.theme).toBe(resolved);
  });

  it("reads a storage that throws as nothing", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    const store = createThemeStore();
    expect(store.getState()).toMatchObject({ preference: "dark", resolved: "dark" });
  });

  it("follows the system live while the preference is system, firing one event per change", () => {
    localStorage.setItem(THEME_STORAGE_KEY, "system");
    const store = createThemeStore();
    expect(events).toEqual(["dark"]);
    events = [];
    scheme.set(true);
    expect(events).toEqual(["light"]);
    expect(store.getState().resolved).toBe("light");
    expect(document.documentElement.dataset.theme).toBe("light");

    // A fixed preference ignores the system.
    store.getState().setPreference("dark");
    events = [];
    scheme.set(false);
    scheme.set(true);
    expect(events).toEqual([]);
    expect(document.documentElement.dataset.theme).toBe("dark");
  });

  it("setPreference stores, resolves and applies", () => {
    const store = createThemeStore();
    events = [];
    store.getState().setPreference("light");
    expect(localStorage.getItem(THEME_STORAGE_KEY)).toBe("light");
    expect(store.getState()).toMatchObject({ preference: "light", resolved: "light" });
    expect(document.documentElement.dataset.theme).toBe("light");
    expect(events).toEqual(["light"]);
    // The same theme again changes nothing and fires nothing.
    store.getState().setPreference("light");
    expect(events).toEqual(["light"]);
  });
});

describe("the entry page's inline theme script", () => {
  const html = readFileSync(resolve(__dirname, "../index.html"), "utf8");
  const script = /<script>([\s\S]*?)<\/script>/.exec(html)?.[1] ?? "";

  it("comes before any style sheet or module script", () => {
    const head = html.slice(0, html.indexOf("</head>"));
    const inline = head.indexOf("<script>");
    expect(inline).toBeGreaterThan(0);
    for (const later of ["<link rel=\"stylesheet\"", "<style", "<script type=\"module\""]) {
      const at = html.indexOf(later);
      if (at >= 0) expect(at).toBeGreaterThan(inline);
    }
  });

  it.each([
    { stored: "light", prefersLight: false, resolved: "light" },
    { stored: "blue", prefersLight: true, resolved: "dark" },
    { stored: null, prefersLight: true, resolved: "dark" },
    { stored: "system", prefersLight: true, resolved: "light" },
    { stored: "system", prefersLight: false, resolved: "dark" },
  ])("applies stored $stored with light system $prefersLight as $resolved", ({ stored, prefersLight, resolved }) => {
    if (stored !== null) localStorage.setItem(THEME_STORAGE_KEY, stored);
    scheme.prefersLight = prefersLight;
    new Function(script)();
    expect(document.documentElement.getAttribute("data-theme")).toBe(resolved);
  });

  it("applies the dark theme when storage throws", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(() => new Function(script)()).not.toThrow();
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });
});
