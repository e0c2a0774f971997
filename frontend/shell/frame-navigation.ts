// The frame's navigation rules as pure functions of paths and touch samples: where Back goes, which
// way a change of page moves, and whether an edge swipe commits.
import { routeParams, sectionOf } from "./routes";

function segmentsOf(path: string): string[] {
  return path.split("/").filter((segment) => segment !== "");
}

function isUnder(path: string, root: string): boolean {
  const lowered = path.toLowerCase().replace(/\/+$/, "");
  return lowered === root || lowered.startsWith(`${root}/`);
}

/** Where the header's Back (and an edge swipe) leads from a path; undefined on "/". */
export function backTarget(path: string): string | undefined {
  const normalized = `/${segmentsOf(path).join("/")}`;
  if (isUnder(normalized, "/settings")) return normalized.toLowerCase() === "/settings" ? "/" : "/settings";
  const params = routeParams(normalized);
  if (params.postDivePlanId) return "/reviews";
  if (params.diveId) return "/dives";
  if (params.deviceAddress) return "/dives/computers";
  if (normalized.toLowerCase() === "/dives/computers") return "/dives";
  if (params.planId) return "/plans";
  if (params.chatId) return "/chat";
  if (params.courseId) return "/courses";
  if (normalized.toLowerCase() === "/courses") return "/plans";
  if (params.toolId) return "/tools";
  return normalized === "/" ? undefined : "/";
}

/** The order of places: a move to a later one is forward. */
export const PLACE_ORDER = [
  "home",
  "plans",
  "dives",
  "reviews",
  "tools",
  "chat",
  "auth:account",
  "auth:settings",
  "auth:settings:sub",
  "auth:notifications",
] as const;

export interface NavKey {
  base: string;
  depth: number;
}

/** A page's key: its place and, on a phone, its depth in the section. */
export function navKey(path: string, isPhone: boolean): NavKey {
  const section = sectionOf(path);
  if (section === "auth") {
    const [first, second] = segmentsOf(path).map((segment) => segment.toLowerCase());
    if (first === "notifications") return { base: "auth:notifications", depth: 0 };
    if (first === "settings") return { base: isPhone && second ? "auth:settings:sub" : "auth:settings", depth: 0 };
    return { base: "auth:account", depth: 0 };
  }
  if (!isPhone) return { base: section, depth: 0 };
  const params = routeParams(path);
  const lowered = `/${segmentsOf(path).join("/")}`.toLowerCase();
  if (params.diveId || (params.deviceAddress && !params.diveId) || params.courseId) return { base: section, depth: 2 };
  if (lowered === "/dives/computers" || lowered === "/courses" || params.planId || params.chatId || params.toolId || params.postDivePlanId) {
    return { base: section, depth: 1 };
  }
  return { base: section, depth: 0 };
}

export type NavDirection = "forward" | "back" | "swipe";

/** The direction of a change of page: "swipe" for a swipe, else forward or back by key. */
export function navDirection(from: string, to: string, options: { isPhone: boolean; bySwipe?: boolean }): NavDirection {
  if (options.bySwipe) return "swipe";
  const before = navKey(from, options.isPhone);
  const after = navKey(to, options.isPhone);
  if (before.base === after.base) return after.depth >= before.depth ? "forward" : "back";
  const order = (base: string) => PLACE_ORDER.indexOf(base as (typeof PLACE_ORDER)[number]);
  return order(after.base) > order(before.base) ? "forward" : "back";
}

// The edge swipe.

export const SWIPE_EDGE_PX = 24;
export const SWIPE_ACTIVATE_PX = 8;
export const SWIPE_COMMIT_FRACTION = 0.33;
export const SWIPE_COMMIT_VELOCITY = 0.55;
/** The stretch of samples the release velocity is taken over. */
export const SWIPE_VELOCITY_WINDOW_MS = 100;

export interface TouchSample {
  /** Milliseconds, from any origin. */
  t: number;
  x: number;
  y: number;
}

/** The release velocity in px/ms: the last sample against the earliest within the window. */
export function releaseVelocity(samples: readonly TouchSample[]): number {
  if (samples.length < 2) return 0;
  const last = samples[samples.length - 1]!;
  let reference = last;
  for (let i = samples.length - 2; i >= 0; i--) {
    if (last.t - samples[i]!.t > SWIPE_VELOCITY_WINDOW_MS) break;
    reference = samples[i]!;
  }
  if (reference === last) reference = samples[samples.length - 2]!;
  const elapsed = last.t - reference.t;
  return elapsed > 0 ? (last.x - reference.x) / elapsed : 0;
}

/** Whether a released swipe commits: over 33 % of the body width, or faster than 0.55 px/ms. */
export function swipeCommits(samples: readonly TouchSample[], bodyWidth: number): boolean {
  if (samples.length < 2 || !(bodyWidth > 0)) return false;
  const distance = samples[samples.length - 1]!.x - samples[0]!.x;
  return distance > SWIPE_COMMIT_FRACTION * bodyWidth || releaseVelocity(samples) > SWIPE_COMMIT_VELOCITY;
}

export type SwipePhase = "idle" | "armed" | "active" | "dropped";

/**
 * The gesture's phase after the samples so far: armed by a touch within 24 px of the left edge,
 * dropped when vertical movement wins before activation, active after 8 px to the right.
 */
export function swipePhase(samples: readonly TouchSample[], hasBackTarget: boolean): SwipePhase {
  if (!hasBackTarget || samples.length === 0) return "idle";
  const start = samples[0]!;
  if (start.x > SWIPE_EDGE_PX) return "idle";
  for (const sample of samples) {
    const dx = sample.x - start.x;
    const dy = Math.abs(sample.y - start.y);
    if (dx >= SWIPE_ACTIVATE_PX && dx >= dy) return "active";
    if (dy > Math.abs(dx)) return "dropped";
  }
  return "armed";
}

/** The custom properties of the moving sheet: `--swipe-x` in px and `--swipe-progress` (at most 1). */
export function swipeStyle(distance: number, bodyWidth: number): { "--swipe-x": string; "--swipe-progress": string } {
  const x = Math.max(0, distance);
  const progress = bodyWidth > 0 ? Math.min(1, x / bodyWidth) : 0;
  return { "--swipe-x": `${x}px`, "--swipe-progress": String(progress) };
}
