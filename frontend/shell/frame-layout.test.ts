import { describe, expect, it } from "vitest";

import {
  chooseSection,
  deleteTexts,
  initialsOf,
  navigationVisible,
  panelClosesAt,
  panelOpensAt,
  phoneFullPage,
  statusStripLine,
  type NavItemId,
  type ScreenClass,
} from "./frame-layout";

describe("chooseSection", () => {
  const everyPanel = () => true;
  const cases: Array<{ chosen: NavItemId | "account"; path: string; screen: ScreenClass; signedIn?: boolean; want: object }> = [
    { chosen: "tools", path: "/plans", screen: "tablet", want: { navigate: "/tools", panel: "keep" } },
    { chosen: "tools", path: "/plans", screen: "desktop", want: { navigate: "/tools", panel: "open" } },
    { chosen: "plans", path: "/", screen: "tablet", want: { navigate: "/plans", panel: "open" } },
    { chosen: "plans", path: "/plans/abc", screen: "tablet", want: { panel: "toggle" } },
    { chosen: "plans", path: "/courses/c1", screen: "desktop", want: { panel: "toggle" } },
    { chosen: "home", path: "/", screen: "desktop", want: { panel: "keep" } },
    { chosen: "plans", path: "/plans/abc", screen: "phone", want: { navigate: "/plans", panel: "keep" } },
    { chosen: "plans", path: "/plans/", screen: "phone", want: { navigate: undefined, panel: "keep" } },
    { chosen: "dives", path: "/", screen: "phone", want: { navigate: "/dives", panel: "keep" } },
    { chosen: "account", path: "/plans", screen: "phone", signedIn: true, want: { navigate: "/settings", panel: "close" } },
    { chosen: "account", path: "/plans", screen: "desktop", signedIn: true, want: { navigate: "/settings/profile", panel: "close" } },
    { chosen: "account", path: "/plans", screen: "desktop", signedIn: false, want: { navigate: "/auth", panel: "close" } },
  ];
  for (const { chosen, path, screen, signedIn = true, want } of cases) {
    it(`${chosen} at ${path} on a ${screen}`, () => {
      expect(chooseSection(chosen, { path, screen, signedIn, hasPanel: everyPanel })).toEqual(want);
    });
  }

  it("opens no panel for a section that has none to show", () => {
    expect(chooseSection("reviews", { path: "/", screen: "desktop", signedIn: true, hasPanel: () => false })).toEqual({
      navigate: "/reviews",
      panel: "keep",
    });
  });
});

describe("the panel's own opening and closing", () => {
  it("opens on the list roots and under the computers", () => {
    for (const path of ["/plans", "/courses", "/dives", "/dives/computers", "/reviews", "/chat", "/dives/computers/AA", "/Plans/"]) {
      expect(panelOpensAt(path), path).toBe(true);
    }
    for (const path of ["/plans/abc", "/tools", "/dives/AA/1", "/"]) expect(panelOpensAt(path), path).toBe(false);
  });

  it("closes outside the panel sections", () => {
    expect(["/", "/settings/profile", "/auth", "/notifications", "/nope"].map(panelClosesAt)).toEqual([true, true, true, true, true]);
    expect(["/tools/blend", "/chat/c", "/reviews/p"].map(panelClosesAt)).toEqual([false, false, false]);
  });
});

describe("hiding the navigation", () => {
  it("shows the phone bar on the list roots only, and not while a team operation is open", () => {
    const shown = ["/", "/plans", "/dives", "/reviews", "/tools", "/chat", "/plans/abc", "/settings"].map((path) =>
      navigationVisible(path, "phone"),
    );
    expect(shown).toEqual([true, true, true, true, true, false, false, false]);
    expect(navigationVisible("/plans", "phone", true)).toBe(false);
  });

  it("hides the rail on settings and below", () => {
    expect(navigationVisible("/settings", "desktop")).toBe(false);
    expect(navigationVisible("/settings/security", "tablet")).toBe(false);
    expect(navigationVisible("/notifications", "desktop")).toBe(true);
  });
});

describe("phoneFullPage", () => {
  const cases: Array<[string, string | undefined]> = [
    ["/plans", "plans"],
    ["/plans/abc", undefined],
    ["/dives", "dives"],
    ["/dives/computers", "dives"],
    ["/dives/computers/AA", "dives"],
    ["/dives/AA/1", undefined],
    ["/reviews", "reviews"],
    ["/reviews/p", undefined],
    ["/chat", "chat"],
    ["/chat/c1", undefined],
    ["/tools", undefined],
  ];
  for (const [path, page] of cases) it(path, () => expect(phoneFullPage(path)).toBe(page));

  it("leaves the plan list to a team operation that is open", () => {
    expect(phoneFullPage("/plans", true)).toBeUndefined();
  });
});

describe("statusStripLine", () => {
  const progress = { label: "Syncing dives", done: 3, total: 8 };
  it("shows nothing while offline, whatever is pending", () => {
    expect(statusStripLine({ online: false, syncError: "Sync failed", deleteNotice: true, progress })).toBeUndefined();
  });

  it("ranks the sync error over the delete notice over the progress", () => {
    expect(statusStripLine({ online: true, syncError: "Sync failed", deleteNotice: true, progress })).toEqual({
      kind: "syncError",
      text: "Sync failed",
    });
    expect(statusStripLine({ online: true, deleteNotice: true, progress })).toEqual({
      kind: "deleteNotice",
      text: "Plan delete didn't reach the server. It may reappear next sign-in.",
    });
    expect(statusStripLine({ online: true, progress })?.text).toBe("Syncing dives · 3 of 8");
    expect(statusStripLine({ online: true, progress: { label: "Reading", done: 2 } })?.text).toBe("Reading · 2");
    expect(statusStripLine({ online: true })).toBeUndefined();
  });
});

describe("deleteTexts", () => {
  it("names missing items and words the leave of a shared plan", () => {
    expect(deleteTexts("plan", "")).toEqual({ title: "Delete Plan", confirmLabel: "Delete", itemName: "Untitled Plan" });
    expect(deleteTexts("chat", null)).toEqual({ title: "Delete Chat", confirmLabel: "Delete", itemName: "Untitled Chat" });
    expect(deleteTexts("sharedPlan", "Wreck day")).toEqual({
      title: "Leave Plan",
      confirmLabel: "Leave",
      itemName: "Wreck day",
      message: 'Are you sure you want to leave "Wreck day"?',
    });
  });

  it("takes initials from both names", () => {
    expect(initialsOf({ firstName: "alex", lastName: "Diver" })).toBe("AD");
    expect(initialsOf({ firstName: "Kim", lastName: "" })).toBe("K");
  });
});
