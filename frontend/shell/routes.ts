// The interface's paths: the route table, sections, route parameters, path builders, rewritten old
// paths, deep links, help pages and titles. Pure functions of the path, so that the router, the
// frame and the watchers share one reading of it.
import deepLinkRoots from "./deep-link-roots.json";

export type Section = "home" | "plans" | "dives" | "reviews" | "chat" | "tools" | "auth";

export type RouteName =
  | "home"
  | "plans"
  | "plan"
  | "courses"
  | "course"
  | "dives"
  | "computers"
  | "computer"
  | "dive"
  | "reviews"
  | "review"
  | "chat"
  | "chatThread"
  | "tools"
  | "tool"
  | "settingsProfile"
  | "settingsSecurity"
  | "settingsPreferences"
  | "auth"
  | "notifications"
  | "redirect"
  | "notFound";

/** The route table in match order; ":name" takes exactly one segment. */
export const ROUTES: ReadonlyArray<{ name: Exclude<RouteName, "notFound" | "redirect">; pattern: string }> = [
  { name: "home", pattern: "/" },
  { name: "plans", pattern: "/plans" },
  { name: "plan", pattern: "/plans/:planId" },
  { name: "courses", pattern: "/courses" },
  { name: "course", pattern: "/courses/:courseId" },
  { name: "dives", pattern: "/dives" },
  { name: "computers", pattern: "/dives/computers" },
  { name: "computer", pattern: "/dives/computers/:deviceAddress" },
  { name: "dive", pattern: "/dives/:deviceAddress/:diveId" },
  { name: "reviews", pattern: "/reviews" },
  { name: "review", pattern: "/reviews/:planId" },
  { name: "chat", pattern: "/chat" },
  { name: "chatThread", pattern: "/chat/:chatId" },
  { name: "tools", pattern: "/tools" },
  { name: "tool", pattern: "/tools/:toolId" },
  { name: "settingsProfile", pattern: "/settings/profile" },
  { name: "settingsSecurity", pattern: "/settings/security" },
  { name: "settingsPreferences", pattern: "/settings/preferences" },
  { name: "auth", pattern: "/auth" },
  { name: "notifications", pattern: "/notifications" },
];

/** The nine roots a deep link may open (shared with the desktop configuration's path prefixes). */
export const DEEP_LINK_ROOTS: readonly string[] = deepLinkRoots;

function segmentsOf(path: string): string[] {
  return path.split("/").filter((segment) => segment !== "");
}

// Case-insensitive literal segments; a parameter takes any one segment.
function matchPattern(pattern: string, segments: string[]): Record<string, string> | undefined {
  const wanted = segmentsOf(pattern);
  if (wanted.length !== segments.length) return undefined;
  const params: Record<string, string> = {};
  for (const [index, want] of wanted.entries()) {
    const have = segments[index]!;
    if (want.startsWith(":")) params[want.slice(1)] = have;
    else if (want !== have.toLowerCase()) return undefined;
  }
  return params;
}

// A decoded segment; one that fails to decode stays as it was, and a decoded "/" stays "%2F".
function decodeSegment(segment: string): string {
  try {
    return decodeURIComponent(segment).replaceAll("/", "%2F");
  } catch {
    return segment;
  }
}

/**
 * The route a path shows: "redirect" for a path rewritten in place (see redirectFor), else the
 * first pattern of the table that matches, else "notFound".
 */
export function matchRoute(path: string): RouteName {
  if (redirectFor(path) !== undefined) return "redirect";
  const segments = segmentsOf(path);
  for (const route of ROUTES) if (matchPattern(route.pattern, segments)) return route.name;
  return "notFound";
}

/** The section of a path, from its first segment (the second for "/dives/review"). */
export function sectionOf(path: string): Section {
  const [first, second] = segmentsOf(path).map((segment) => segment.toLowerCase());
  switch (first) {
    case "plans":
    case "courses":
      return "plans";
    case "dives":
      return second === "review" ? "reviews" : "dives";
    case "logs":
      return "dives";
    case "reviews":
    case "post-dive":
      return "reviews";
    case "chat":
      return "chat";
    case "tools":
    case "gas":
      return "tools";
    case "auth":
    case "settings":
    case "notifications":
      return "auth";
    default:
      return "home";
  }
}

const SECTION_ROOTS: Record<Section, string> = {
  home: "/",
  plans: "/plans",
  dives: "/dives",
  reviews: "/reviews",
  chat: "/chat",
  tools: "/tools",
  auth: "/auth",
};

export function sectionRoot(section: Section): string {
  return SECTION_ROOTS[section];
}

export interface RouteParams {
  planId?: string;
  chatId?: string;
  deviceAddress?: string;
  diveId?: string;
  postDivePlanId?: string;
  courseId?: string;
  toolId?: string;
}

/** The parameters a path names, each decoded; absent when empty or not named. */
export function routeParams(path: string): RouteParams {
  const segments = segmentsOf(path).map(decodeSegment);
  const params: RouteParams = {};
  const take = (pattern: string) => matchPattern(pattern, segments);
  const plan = take("/plans/:planId");
  if (plan) params.planId = plan.planId;
  const chat = take("/chat/:chatId");
  if (chat) params.chatId = chat.chatId;
  const computer = take("/dives/computers/:deviceAddress");
  if (computer) params.deviceAddress = computer.deviceAddress;
  const review = take("/reviews/:planId");
  if (review) params.postDivePlanId = review.planId;
  const oldReview = take("/dives/review/:planId");
  if (!computer && !oldReview) {
    const dive = take("/dives/:deviceAddress/:diveId");
    if (dive) {
      params.deviceAddress = dive.deviceAddress;
      params.diveId = dive.diveId;
    }
  }
  const course = take("/courses/:courseId");
  if (course) params.courseId = course.courseId;
  const tool = take("/tools/:toolId");
  if (tool) params.toolId = tool.toolId;
  for (const key of Object.keys(params) as Array<keyof RouteParams>) if (!params[key]) delete params[key];
  return params;
}

// One path segment: URI-encoded, with the ":" and "@" a path segment may carry kept as they are
// (device addresses hold colons).
function segment(value: string): string {
  return encodeURIComponent(value).replace(/%3A/gi, ":").replace(/%40/gi, "@");
}

export const planPath = (id: string) => `/plans/${segment(id)}`;
export const chatPath = (id: string) => `/chat/${segment(id)}`;
export const coursePath = (id: string) => `/courses/${segment(id)}`;
export const toolPath = (id: string) => `/tools/${segment(id)}`;
export const reviewPath = (planId: string) => `/reviews/${segment(planId)}`;
export const divePath = (deviceAddress: string, diveId: string) => `/dives/${segment(deviceAddress)}/${segment(diveId)}`;
export const computerPath = (deviceAddress: string) => `/dives/computers/${segment(deviceAddress)}`;

function decodeOrKeep(value: string): string {
  try {
    return decodeURIComponent(value);
  } catch {
    return value;
  }
}

/** Where an old path now lives, or undefined when the path is not an old one. */
export function legacyRedirect(path: string): string | undefined {
  const segments = segmentsOf(path).map(decodeOrKeep);
  const [first, second] = segments.map((value) => value.toLowerCase());
  if (first === "logs") {
    const rest = segments.slice(1);
    if (rest.length === 1) return computerPath(rest[0]!);
    if (rest.length === 2) return divePath(rest[0]!, rest[1]!);
    return "/dives";
  }
  if (first === "post-dive") {
    const rest = segments.slice(1);
    return rest.length === 1 ? reviewPath(rest[0]!) : "/reviews";
  }
  if (first === "dives" && second === "review") {
    const rest = segments.slice(2);
    return rest.length === 1 ? reviewPath(rest[0]!) : "/reviews";
  }
  if (first === "gas") return "/tools/blend";
  return undefined;
}

/** The in-place rewrite of a path: the old paths, "/settings" and "/invites"; undefined for none. */
export function redirectFor(path: string): string | undefined {
  const segments = segmentsOf(path).map((value) => value.toLowerCase());
  if (segments.length === 1 && segments[0] === "settings") return "/settings/profile";
  if (segments.length === 1 && segments[0] === "invites") return "/";
  return legacyRedirect(path);
}

const DEEP_LINK_SEGMENT = /^[A-Za-z0-9._~%:-]+$/;

/**
 * The in-app path a deep link opens, or undefined when it is refused: "benthorix://open/…" or an
 * https link to the web-app host without a port; one of the roots and at most 3 segments below it
 * ("/dives/a/b/c" passes); query and fragment dropped. A link without path segments opens "/".
 */
export function parseDeepLink(text: string, webAppHost: string): string | undefined {
  let url: URL;
  try {
    url = new URL(text.trim());
  } catch {
    return undefined;
  }
  if (url.protocol === "benthorix:") {
    if (url.host.toLowerCase() !== "open") return undefined;
  } else if (url.protocol === "https:") {
    if (!webAppHost || url.hostname !== webAppHost.toLowerCase() || url.port !== "") return undefined;
  } else {
    return undefined;
  }
  if (url.username || url.password) return undefined;
  const segments = segmentsOf(url.pathname);
  if (segments.length === 0) return "/";
  if (segments.length > 4) return undefined;
  if (!segments.every((value) => DEEP_LINK_SEGMENT.test(value) && value !== "." && value !== "..")) return undefined;
  const path = `/${segments.join("/")}`;
  return DEEP_LINK_ROOTS.some((root) => path === root || path.startsWith(`${root}/`)) ? path : undefined;
}

/** The last URL of a list that `parseDeepLink` accepts, as its path. */
export function lastAcceptedDeepLink(urls: readonly unknown[], webAppHost: string): string | undefined {
  let accepted: string | undefined;
  for (const url of urls) {
    const path = typeof url === "string" ? parseDeepLink(url, webAppHost) : undefined;
    if (path !== undefined) accepted = path;
  }
  return accepted;
}

/** The handbook page for an in-app path, in the table's order. */
export const HELP_PATHS: ReadonlyArray<readonly [string, string]> = [
  ["/settings/profile", "/account/preferences"],
  ["/settings/security", "/account/security"],
  ["/settings/preferences", "/account/preferences"],
  ["/settings", "/account/preferences"],
  ["/notifications", "/account/notifications"],
  ["/courses", "/account/courses"],
  ["/plans", "/planning/creating-a-plan"],
  ["/tools", "/tools/using-the-tools"],
  ["/reviews", "/post-dive/starting-a-review"],
  ["/dives/computers", "/log/pairing"],
  ["/dives", "/log/reading-a-dive"],
  ["/chat", "/assistants/asking"],
  ["/auth", "/start/account"],
];

export function helpPathFor(path: string): string {
  for (const [inApp, handbook] of HELP_PATHS) if (path === inApp || path.startsWith(`${inApp}/`)) return handbook;
  return "/start/interface";
}

/** Names the stores know for the title of the current path. */
export interface TitleNames {
  planName?: string;
  courseName?: string;
  reviewPlanName?: string;
  diveNumber?: number;
  computerName?: string;
  toolTitle?: string;
}

const SETTINGS_TABS: Record<string, string> = { profile: "Profile", security: "Security", preferences: "Preferences" };

/** The section title of a path: "" on Home. */
export function sectionTitle(path: string, names: TitleNames = {}): string {
  const route = matchRoute(path);
  const params = routeParams(path);
  switch (sectionOf(path)) {
    case "home":
      return "";
    case "plans":
      if (route === "plan") return names.planName || "Plans";
      if (route === "course") return names.courseName || "Course";
      if (route === "courses") return "Courses";
      return "Plans";
    case "reviews":
      return route === "review" ? names.reviewPlanName || "Review" : "Reviews";
    case "dives":
      if (route === "dive") return names.diveNumber !== undefined ? `Dive #${names.diveNumber}` : "Dive";
      if (route === "computer") return names.computerName || params.deviceAddress || "Computer";
      if (route === "computers") return "Computers";
      return "Dives";
    case "tools":
      return names.toolTitle || "Tools";
    case "auth": {
      const [first, second] = segmentsOf(path).map((value) => value.toLowerCase());
      if (first === "notifications") return "Notifications";
      if (first === "settings") return (second && SETTINGS_TABS[second]) || "Settings";
      return "Account";
    }
    case "chat":
      return "Assistant";
  }
}

/** The route title: the section title, "Home" on "/", "Page not found" elsewhere in Home. */
export function routeTitle(path: string, names: TitleNames = {}): string {
  if (sectionOf(path) === "home") return segmentsOf(path).length === 0 ? "Home" : "Page not found";
  return sectionTitle(path, names);
}

export function documentTitle(path: string, names: TitleNames = {}): string {
  return `${routeTitle(path, names)} · Benthorix`;
}
