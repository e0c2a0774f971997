import { describe, expect, it } from "vitest";

import { offlineBarPlacement, offlineBarText } from "./offline-bar-model";

describe("the offline bar's texts", () => {
  const cases: Array<{ name: string; banner: Parameters<typeof offlineBarText>[0]; options?: Parameters<typeof offlineBarText>[1]; text: unknown }> = [
    { name: "nothing", banner: { tone: null, reason: null, retrying: false }, text: undefined },
    {
      name: "server",
      banner: { tone: "offline", reason: "server", retrying: false },
      text: {
        headline: "Can't reach Benthorix",
        detail: "Planning and dive logs still work. Plans are saved here and sync when you reconnect.",
        retry: "Retry",
      },
    },
    {
      name: "device, retrying",
      banner: { tone: "offline", reason: "device", retrying: true },
      text: {
        headline: "You're offline",
        detail: "Planning and dive logs still work. Plans are saved here and sync when you reconnect.",
        retry: "Checking…",
      },
    },
    {
      name: "narrow",
      banner: { tone: "offline", reason: "server", retrying: false },
      options: { isNarrow: true },
      text: { headline: "Can't reach Benthorix", detail: "Planner and logs still work.", retry: "Retry" },
    },
    {
      name: "the page's detail, narrow without a short one",
      banner: { tone: "offline", reason: "server", retrying: false },
      options: { isNarrow: true, detail: "Signing in needs a connection. Your saved dives are still on this device." },
      text: {
        headline: "Can't reach Benthorix",
        detail: "Signing in needs a connection. Your saved dives are still on this device.",
        retry: "Retry",
      },
    },
    {
      name: "restored",
      banner: { tone: "restored", reason: null, retrying: false },
      text: { headline: "Back online", detail: "Everything is available again." },
    },
  ];
  for (const c of cases) it(c.name, () => expect(offlineBarText(c.banner, c.options)).toEqual(c.text));
});

describe("the offline bar's placement", () => {
  it("centres on the main area, at most 680 px wide, 12 px above the window's bottom", () => {
    expect(offlineBarPlacement({ left: 200, top: 0, width: 1200, height: 800 }, 800, [])).toEqual({ left: 460, width: 680, bottom: 12 });
    expect(offlineBarPlacement({ left: 0, top: 0, width: 375, height: 700 }, 700, [])).toEqual({ left: 16, width: 343, bottom: 12 });
  });

  it("sits above a bar docked at the bottom, and ignores one that is not", () => {
    const main = { left: 0, top: 0, width: 375, height: 700 };
    const phoneNav = { left: 0, top: 644, width: 375, height: 56 };
    const floating = { left: 0, top: 600, width: 375, height: 40 };
    const topBar = { left: 0, top: 0, width: 375, height: 700 };
    expect(offlineBarPlacement(main, 700, [phoneNav]).bottom).toBe(68);
    expect(offlineBarPlacement(main, 700, [floating, topBar]).bottom).toBe(12);
  });
});
