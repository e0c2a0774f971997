// The frame's layout rules as pure functions of the path and the screen class: the screen classes,
// the navigation items, what choosing a section does, when the side panel opens or closes by
// itself, where the navigation hides, the phone's full pages, the status strip's line and the
// delete confirmations' texts.
import type { IconName } from "../common-ui/icon-paths";
import { routeParams, sectionOf, sectionRoot, type Section } from "./routes";

export type ScreenClass = "phone" | "tablet" | "desktop";

/** The media conditions of the phone and tablet classes; anything wider is a desktop. */
export const PHONE_QUERY = "(max-width: 768px)";
export const TABLET_QUERY = "(min-width: 768.02px) and (max-width: 1024px)";

export type NavItemId = "home" | "plans" | "dives" | "reviews" | "tools" | "chat";

export interface NavItem {
  id: NavItemId;
  label: string;
  tooltip: string;
  tour: string;
  icon: IconName;
}

export const NAV_ITEMS: readonly NavItem[] = [
  { id: "home", label: "Home", tooltip: "Home", tour: "nav-home", icon: "home" },
  { id: "plans", label: "Plans", tooltip: "Dive plans and courses", tour: "nav-plans", icon: "plans" },
  { id: "dives", label: "Dives", tooltip: "Your logbook: every dive from your computers", tour: "nav-dives", icon: "dives" },
  { id: "reviews", label: "Reviews", tooltip: "Post-dive reviews of the plans you dived", tour: "nav-reviews", icon: "review" },
  { id: "tools", label: "Tools", tooltip: "Gas, blending, consumption and oxygen calculators", tour: "nav-tools", icon: "tools" },
  { id: "chat", label: "Assistant", tooltip: "Assistant", tour: "nav-chat", icon: "assistant" },
];

export const ASSISTANT_OFFLINE_TOOLTIP = "The assistant needs an internet connection.";

/** The sections whose side panel the frame can show. */
export const PANEL_SECTIONS = ["plans", "dives", "reviews", "tools", "chat"] as const;
export type PanelSection = (typeof PANEL_SECTIONS)[number];

export function isPanelSection(section: Section): section is PanelSection {
  return (PANEL_SECTIONS as readonly string[]).includes(section);
}

function normalized(path: string): string {
  return `/${path.split("/").filter((segment) => segment !== "").join("/")}`.toLowerCase();
}

export type PanelChange = "open" | "close" | "toggle" | "keep";

export interface SectionChoice {
  /** Where to go, or undefined to stay. */
  navigate?: string;
  panel: PanelChange;
}

/**
 * What choosing an entry of the navigation does: the account goes to its settings (or the sign-in
 * page) and closes the panel; the current section again goes to its root on a phone and toggles its
 * panel elsewhere; another section goes to its root and, off the phone, opens its panel (not Tools
 * on a tablet). `hasPanel` says whether a section has a panel to show.
 */
export function chooseSection(
  chosen: NavItemId | "account",
  context: { path: string; screen: ScreenClass; signedIn: boolean; hasPanel: (section: PanelSection) => boolean },
): SectionChoice {
  const { path, screen } = context;
  if (chosen === "account") {
    const target = context.signedIn ? (screen === "phone" ? "/settings" : "/settings/profile") : "/auth";
    return { navigate: target, panel: "close" };
  }
  const root = sectionRoot(chosen);
  if (sectionOf(path) === chosen) {
    if (screen === "phone") return { navigate: normalized(path) === root ? undefined : root, panel: "keep" };
    return { panel: isPanelSection(chosen) && context.hasPanel(chosen) ? "toggle" : "keep" };
  }
  const opens = screen !== "phone" && isPanelSection(chosen) && context.hasPanel(chosen) && !(chosen === "tools" && screen === "tablet");
  return { navigate: root, panel: opens ? "open" : "keep" };
}

const PANEL_OPENING_PATHS = new Set(["/plans", "/courses", "/dives", "/dives/computers", "/reviews", "/chat"]);

/** Off the phone, the panel opens by itself when the path becomes one of the list roots. */
export function panelOpensAt(path: string): boolean {
  const at = normalized(path);
  return PANEL_OPENING_PATHS.has(at) || at.startsWith("/dives/computers/");
}

/** The panel closes by itself in a section without one. */
export function panelClosesAt(path: string): boolean {
  return !isPanelSection(sectionOf(path));
}

const PHONE_NAV_PATHS = new Set(["/", "/plans", "/dives", "/reviews", "/tools"]);

/** Whether the navigation shows: the phone's bottom bar on the list roots only, the rail outside settings. */
export function navigationVisible(path: string, screen: ScreenClass, teamOperationOpen = false): boolean {
  const at = normalized(path);
  if (screen === "phone") return PHONE_NAV_PATHS.has(at) && !teamOperationOpen;
  return !(at === "/settings" || at.startsWith("/settings/"));
}

/** The section whose list is a full page on a phone at this path, or undefined. */
export function phoneFullPage(path: string, teamOperationOpen = false): PanelSection | undefined {
  const at = normalized(path);
  const params = routeParams(path);
  if (at === "/plans" && !teamOperationOpen) return "plans";
  if (at === "/dives") return "dives";
  if (at === "/reviews") return "reviews";
  if (at === "/dives/computers" || (at.startsWith("/dives/computers/") && params.deviceAddress && !params.diveId)) return "dives";
  if (sectionOf(path) === "chat" && !params.chatId) return "chat";
  return undefined;
}

/** The phone's navigation pages, where the header carries the assistant button. */
export function isNavigationPage(path: string): boolean {
  return PHONE_NAV_PATHS.has(normalized(path));
}

// The status strip.

export interface SyncProgress {
  label: string;
  done: number;
  total?: number | null;
}

export interface StatusStripInputs {
  online: boolean;
  syncError?: string | null;
  /** The plan delete that did not reach the service is still unannounced. */
  deleteNotice?: boolean;
  progress?: SyncProgress | null;
}

export const DELETE_NOTICE = "Plan delete didn't reach the server. It may reappear next sign-in.";

export type StatusLine =
  | { kind: "syncError"; text: string }
  | { kind: "deleteNotice"; text: string }
  | { kind: "progress"; text: string };

/** The one line the strip shows, by priority; nothing while offline. */
export function statusStripLine(inputs: StatusStripInputs): StatusLine | undefined {
  if (!inputs.online) return undefined;
  if (inputs.syncError) return { kind: "syncError", text: inputs.syncError };
  if (inputs.deleteNotice) return { kind: "deleteNotice", text: DELETE_NOTICE };
  const progress = inputs.progress;
  if (progress) {
    const total = progress.total === undefined || progress.total === null ? "" : ` of ${progress.total}`;
    return { kind: "progress", text: `${progress.label} · ${progress.done}${total}` };
  }
  return undefined;
}

// The delete confirmations.

export type DeleteKind = "plan" | "sharedPlan" | "chat";

export interface DeleteTexts {
  title: string;
  confirmLabel: string;
  itemName: string;
  /** A message of its own, where the kit's "{label} "{name}"?" does not fit. */
  message?: string;
}

export function deleteTexts(kind: DeleteKind, name: string | null | undefined): DeleteTexts {
  const trimmed = name?.trim();
  if (kind === "chat") return { title: "Delete Chat", confirmLabel: "Delete", itemName: trimmed || "Untitled Chat" };
  const itemName = trimmed || "Untitled Plan";
  if (kind === "sharedPlan") {
    return { title: "Leave Plan", confirmLabel: "Leave", itemName, message: `Are you sure you want to leave "${itemName}"?` };
  }
  return { title: "Delete Plan", confirmLabel: "Delete", itemName };
}

/** The initials of an account: the upper-cased first letters of the first and last names. */
export function initialsOf(account: { firstName?: string | null; lastName?: string | null }): string {
  const first = (account.firstName ?? "").trim().charAt(0);
  const last = (account.lastName ?? "").trim().charAt(0);
  return `${first}${last}`.toUpperCase();
}
