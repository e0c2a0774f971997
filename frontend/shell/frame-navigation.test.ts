import { describe, expect, it } from "vitest";

import { backTarget, navDirection, navKey, swipeCommits, swipePhase, swipeStyle, type TouchSample } from "./frame-navigation";

describe("backTarget", () => {
  const cases: Array<[string, string | undefined]> = [
    ["/dives/computers/AA", "/dives/computers"],
    ["/dives/computers", "/dives"],
    ["/dives", "/"],
    ["/settings/profile", "/settings"],
    ["/settings", "/"],
    ["/", undefined],
    ["/reviews/p1", "/reviews"],
    ["/dives/AA:BB/12", "/dives"],
    ["/plans/abc", "/plans"],
    ["/chat/c1", "/chat"],
    ["/courses/c1", "/courses"],
    ["/courses", "/plans"],
    ["/tools/blend", "/tools"],
    ["/notifications", "/"],
  ];
  for (const [path, target] of cases) it(path, () => expect(backTarget(path)).toBe(target));

  it("walks from a computer back to the dive list", () => {
    const walk: string[] = [];
    for (let path: string | undefined = "/dives/computers/AA"; path; path = backTarget(path)) walk.push(path);
    expect(walk).toEqual(["/dives/computers/AA", "/dives/computers", "/dives", "/"]);
  });
});

describe("navDirection", () => {
  const cases: Array<{ from: string; to: string; isPhone: boolean; bySwipe?: boolean; direction: string }> = [
    { from: "/tools", to: "/plans", isPhone: false, direction: "back" },
    { from: "/plans", to: "/plans/abc", isPhone: true, direction: "forward" },
    { from: "/plans/abc", to: "/plans", isPhone: true, direction: "back" },
    { from: "/plans", to: "/tools", isPhone: true, direction: "forward" },
    { from: "/dives/computers/AA", to: "/dives/computers", isPhone: true, direction: "back" },
    { from: "/notifications", to: "/settings/profile", isPhone: true, direction: "back" },
    { from: "/settings", to: "/settings/security", isPhone: true, direction: "forward" },
    { from: "/plans/abc", to: "/plans", isPhone: true, bySwipe: true, direction: "swipe" },
  ];
  for (const c of cases) {
    it(`${c.from} to ${c.to}`, () => expect(navDirection(c.from, c.to, c)).toBe(c.direction));
  }

  it("gives depths on a phone only", () => {
    expect(navKey("/dives/AA/1", true)).toEqual({ base: "dives", depth: 2 });
    expect(navKey("/dives/AA/1", false)).toEqual({ base: "dives", depth: 0 });
    expect(navKey("/courses", true)).toEqual({ base: "plans", depth: 1 });
  });
});

// Samples of a steady swipe from the left edge: `fraction` of a 400 px body at `speed` px/ms.
function steadySwipe(fraction: number, speed: number): TouchSample[] {
  const distance = fraction * 400;
  const duration = distance / speed;
  const samples: TouchSample[] = [];
  for (let t = 0; t <= duration; t += 16) samples.push({ t, x: 10 + speed * t, y: 300 });
  samples.push({ t: duration, x: 10 + distance, y: 300 });
  return samples;
}

describe("the swipe's commit rule", () => {
  const cases: Array<{ fraction: number; speed: number; commits: boolean }> = [
    { fraction: 0.4, speed: 0.2, commits: true },
    { fraction: 0.3, speed: 0.3, commits: false },
    { fraction: 0.1, speed: 0.8, commits: true },
    { fraction: 0.33, speed: 0.5, commits: false },
  ];
  for (const c of cases) {
    it(`${c.fraction * 100} % at ${c.speed} px/ms`, () => expect(swipeCommits(steadySwipe(c.fraction, c.speed), 400)).toBe(c.commits));
  }

  it("takes the velocity at release: a fast swipe that stops springs back", () => {
    const samples = steadySwipe(0.3, 1);
    const last = samples[samples.length - 1]!;
    samples.push({ t: last.t + 150, x: last.x, y: last.y }, { t: last.t + 300, x: last.x, y: last.y });
    expect(swipeCommits(samples, 400)).toBe(false);
  });
});

describe("the swipe gesture", () => {
  const cases: Array<{ name: string; samples: Array<[number, number]>; back?: boolean; phase: string }> = [
    { name: "a touch away from the edge", samples: [[60, 300], [90, 300]], phase: "idle" },
    { name: "no back target", samples: [[5, 300], [40, 300]], back: false, phase: "idle" },
    { name: "a touch at the edge", samples: [[5, 300], [9, 301]], phase: "armed" },
    { name: "8 px to the right", samples: [[5, 300], [9, 301], [13, 302]], phase: "active" },
    { name: "vertical first", samples: [[5, 300], [7, 306], [40, 306]], phase: "dropped" },
  ];
  for (const c of cases) {
    it(c.name, () =>
      expect(swipePhase(c.samples.map(([x, y], t) => ({ t, x, y })), c.back ?? true)).toBe(c.phase),
    );
  }

  it("sets the sheet's distance and progress, at most 1", () => {
    expect(swipeStyle(100, 400)).toEqual({ "--swipe-x": "100px", "--swipe-progress": "0.25" });
    expect(swipeStyle(600, 400)["--swipe-progress"]).toBe("1");
    expect(swipeStyle(-5, 400)).toEqual({ "--swipe-x": "0px", "--swipe-progress": "0" });
  });
});
