import { describe, expect, it } from "vitest";

import {
  computerPath,
  divePath,
  documentTitle,
  helpPathFor,
  lastAcceptedDeepLink,
  legacyRedirect,
  matchRoute,
  parseDeepLink,
  planPath,
  redirectFor,
  routeParams,
  routeTitle,
  sectionOf,
  sectionRoot,
} from "./routes";

const HOST = "app.benthorix.example";

describe("parseDeepLink", () => {
  const cases: Array<[string, string | undefined]> = [
    ["benthorix://open/plans/abc", "/plans/abc"],
    ["  benthorix://open/plans/abc  ", "/plans/abc"],
    ["benthorix://other/plans", undefined],
    ["benthorix://open/settings", undefined],
    ["benthorix://open", "/"],
    ["benthorix://open/", "/"],
    [`https://${HOST}/dives/a/b/c`, "/dives/a/b/c"],
    [`https://${HOST}/dives/a/b/c/d`, undefined],
    [`https://${HOST}:8443/dives/a`, undefined],
    ["https://elsewhere.example/plans/a", undefined],
    [`http://${HOST}/plans/a`, undefined],
    ["benthorix://open/plans/a b", "/plans/a%20b"],
    ["benthorix://open/plans/abc?x=1#frag", "/plans/abc"],
    ["benthorix://user@open/plans/abc", undefined],
    ["benthorix://open/plansx", undefined],
    ["benthorix://open/plans/a/b/c/d", undefined],
    ["benthorix://open/plans/./x", "/plans/x"],
    ["benthorix://open/logs/AA:BB/12", "/logs/AA:BB/12"],
    ["benthorix://open/post-dive", "/post-dive"],
    ["benthorix://open/plans/a'b", undefined],
    ["not a url", undefined],
    ["javascript:alert(1)", undefined],
  ];
  for (const [url, path] of cases) it(url, () => expect(parseDeepLink(url, HOST)).toBe(path));

  it("takes the last accepted URL of a list", () => {
    expect(lastAcceptedDeepLink(["benthorix://open/plans/a", "benthorix://open/plans/b"], HOST)).toBe("/plans/b");
    expect(lastAcceptedDeepLink(["benthorix://open/plans/a", "benthorix://open/settings"], HOST)).toBe("/plans/a");
    expect(lastAcceptedDeepLink([42, "benthorix://other/x"], HOST)).toBeUndefined();
  });
});

describe("old paths", () => {
  const cases: Array<[string, string | undefined]> = [
    ["/logs", "/dives"],
    ["/logs/AA:BB", "/dives/computers/AA:BB"],
    ["/logs/AA:BB/12", "/dives/AA:BB/12"],
    ["/logs/a/b/c", "/dives"],
    ["/post-dive", "/reviews"],
    ["/post-dive/p1", "/reviews/p1"],
    ["/post-dive/p1/x", "/reviews"],
    ["/dives/review", "/reviews"],
    ["/dives/review/7", "/reviews/7"],
    ["/dives/review/7/8", "/reviews"],
    ["/gas", "/tools/blend"],
    ["/gas/anything/else", "/tools/blend"],
    ["/LOGS/a/b/", "/dives/a/b"],
    ["/dives/a/b", undefined],
    ["/plans", undefined],
  ];
  for (const [path, target] of cases) it(path, () => expect(legacyRedirect(path)).toBe(target));

  it("rewrites /settings and /invites in place too", () => {
    expect(redirectFor("/settings")).toBe("/settings/profile");
    expect(redirectFor("/invites")).toBe("/");
    expect(redirectFor("/settings/security")).toBeUndefined();
  });
});

describe("routes, sections and parameters", () => {
  const cases: Array<{ path: string; route: string; section: string; params: Record<string, string> }> = [
    { path: "/", route: "home", section: "home", params: {} },
    { path: "/plans/abc", route: "plan", section: "plans", params: { planId: "abc" } },
    { path: "/Plans/abc/", route: "plan", section: "plans", params: { planId: "abc" } },
    { path: "/plans/a%2Fb", route: "plan", section: "plans", params: { planId: "a%2Fb" } },
    { path: "/plans/a%20b", route: "plan", section: "plans", params: { planId: "a b" } },
    { path: "/plans/%E0%A4%A", route: "plan", section: "plans", params: { planId: "%E0%A4%A" } },
    { path: "/courses/c1", route: "course", section: "plans", params: { courseId: "c1" } },
    { path: "/dives/review/7", route: "redirect", section: "reviews", params: {} },
    { path: "/dives/computers", route: "computers", section: "dives", params: {} },
    { path: "/dives/computers/AA:BB", route: "computer", section: "dives", params: { deviceAddress: "AA:BB" } },
    { path: "/dives/computers/x/y", route: "notFound", section: "dives", params: {} },
    { path: "/dives/AA:BB/12", route: "dive", section: "dives", params: { deviceAddress: "AA:BB", diveId: "12" } },
    { path: "/reviews/p1", route: "review", section: "reviews", params: { postDivePlanId: "p1" } },
    { path: "/chat/c9", route: "chatThread", section: "chat", params: { chatId: "c9" } },
    { path: "/tools/blend", route: "tool", section: "tools", params: { toolId: "blend" } },
    { path: "/gas/x", route: "redirect", section: "tools", params: {} },
    { path: "/settings/security", route: "settingsSecurity", section: "auth", params: {} },
    { path: "/notifications", route: "notifications", section: "auth", params: {} },
    { path: "/nope", route: "notFound", section: "home", params: {} },
  ];
  for (const c of cases) {
    it(c.path, () => {
      expect(matchRoute(c.path)).toBe(c.route);
      expect(sectionOf(c.path)).toBe(c.section);
      expect(routeParams(c.path)).toEqual(c.params);
    });
  }

  it("names the section roots", () => {
    expect(["home", "plans", "dives", "reviews", "chat", "tools", "auth"].map((s) => sectionRoot(s as never))).toEqual([
      "/",
      "/plans",
      "/dives",
      "/reviews",
      "/chat",
      "/tools",
      "/auth",
    ]);
  });

  it("encodes each value of a path builder", () => {
    expect(planPath("a/b?c")).toBe("/plans/a%2Fb%3Fc");
    expect(divePath("AA:BB", "1 2")).toBe("/dives/AA:BB/1%202");
    expect(computerPath("AA:BB#")).toBe("/dives/computers/AA:BB%23");
    expect(routeParams(planPath("a/b"))).toEqual({ planId: "a%2Fb" });
  });
});

describe("helpPathFor", () => {
  const cases: Array<[string, string]> = [
    ["/dives/computers/ab", "/log/pairing"],
    ["/dives/ab/1", "/log/reading-a-dive"],
    ["/", "/start/interface"],
    ["/settings/security", "/account/security"],
    ["/settings", "/account/preferences"],
    ["/plans/abc", "/planning/creating-a-plan"],
    ["/plansx", "/start/interface"],
    ["/auth", "/start/account"],
  ];
  for (const [path, help] of cases) it(path, () => expect(helpPathFor(path)).toBe(help));
});

describe("titles", () => {
  const cases: Array<{ path: string; names?: Parameters<typeof routeTitle>[1]; title: string }> = [
    { path: "/", title: "Home · Benthorix" },
    { path: "/nope", title: "Page not found · Benthorix" },
    { path: "/dives/computers/x/y", title: "Dives · Benthorix" },
    { path: "/plans/abc", names: { planName: "Wreck at 60 m" }, title: "Wreck at 60 m · Benthorix" },
    { path: "/plans/abc", title: "Plans · Benthorix" },
    { path: "/courses", title: "Courses · Benthorix" },
    { path: "/dives/AA/3", names: { diveNumber: 42 }, title: "Dive #42 · Benthorix" },
    { path: "/dives/computers/AA:BB", title: "AA:BB · Benthorix" },
    { path: "/settings/preferences", title: "Preferences · Benthorix" },
    { path: "/notifications", title: "Notifications · Benthorix" },
    { path: "/chat/c1", title: "Assistant · Benthorix" },
  ];
  for (const c of cases) it(c.path, () => expect(documentTitle(c.path, c.names)).toBe(c.title));
});
