// The review's tabs: each view registers its own tab, and the strip lists those the open plan has,
// in a fixed order, with short labels and a "More" menu on narrow screens.
import type { ReactNode } from "react";
import type { StoreApi } from "zustand";

import type { PlanStore } from "../planner/plan-store";

export type ReviewTabId = "overview" | "schedule" | "gas" | "tissues" | "settings" | "analysis";

/** Wide screens list the overview first and open on it. */
export const REVIEW_TAB_ORDER: readonly ReviewTabId[] = ["overview", "schedule", "gas", "tissues", "settings", "analysis"];
/** Narrow screens keep these in the strip, in this order; the rest go under "More". */
export const NARROW_PRIMARY_TABS: readonly ReviewTabId[] = ["schedule", "gas", "overview"];
export const NARROW_MAX_WIDTH_PX = 768;
export const MORE_TAB_ID = "more";

export type ReviewStore = Pick<StoreApi<PlanStore>, "getState" | "getInitialState" | "subscribe">;

export interface ReviewTabContext {
  store: ReviewStore;
  narrow: boolean;
}

export interface ReviewTabDefinition {
  id: ReviewTabId;
  label: string;
  narrowLabel?: string;
  /** The label for the open plan, when it depends on it. */
  labelFor?: (state: PlanStore) => string;
  /** Whether the open plan has this tab; always when not given. */
  isShown?: (state: PlanStore) => boolean;
  render: (context: ReviewTabContext) => ReactNode;
}

const registered = new Map<ReviewTabId, ReviewTabDefinition>();
const listeners = new Set<() => void>();
let version = 0;

/** Adds a tab to the review (replacing one of the same id); returns its removal. */
export function registerReviewTab(definition: ReviewTabDefinition): () => void {
  registered.set(definition.id, definition);
  version++;
  listeners.forEach((listener) => listener());
  return () => {
    if (registered.get(definition.id) !== definition) return;
    registered.delete(definition.id);
    version++;
    listeners.forEach((listener) => listener());
  };
}

export function subscribeReviewTabs(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export const reviewTabsVersion = (): number => version;

/** The label of the model-analysis tab of an algorithm, or null when it has none. */
export function analysisTabLabel(algorithm: unknown): string | null {
  if (algorithm === "hybrid" || algorithm === "hybrid-frontier") return "Hybrid Analysis";
  if (algorithm === "thalmann-gf-solver") return "GF Calibration";
  return null;
}

/** The registered tabs the plan has, in display order. */
export function availableReviewTabs(state: PlanStore): ReviewTabDefinition[] {
  return REVIEW_TAB_ORDER.map((id) => registered.get(id))
    .filter((tab): tab is ReviewTabDefinition => tab !== undefined && (tab.isShown ? tab.isShown(state) : true))
    .map((tab) => (tab.labelFor ? { ...tab, label: tab.labelFor(state), narrowLabel: tab.labelFor(state) } : tab));
}

/** The tab a review opens on: "Schedule" on narrow screens, else the first listed. */
export function defaultReviewTab(tabs: readonly ReviewTabDefinition[], narrow: boolean): ReviewTabId | null {
  if (narrow && tabs.some((tab) => tab.id === "schedule")) return "schedule";
  return tabs[0]?.id ?? null;
}

export interface TabStrip {
  strip: { id: string; label: string }[];
  more: { id: ReviewTabId; label: string }[];
}

/** The strip's entries: every tab on wide screens; on narrow ones the primary three and "More". */
export function reviewTabStrip(tabs: readonly ReviewTabDefinition[], narrow: boolean): TabStrip {
  if (!narrow) return { strip: tabs.map((tab) => ({ id: tab.id, label: tab.label })), more: [] };
  const label = (tab: ReviewTabDefinition) => tab.narrowLabel ?? tab.label;
  const strip = NARROW_PRIMARY_TABS.map((id) => tabs.find((tab) => tab.id === id))
    .filter((tab): tab is ReviewTabDefinition => tab !== undefined)
    .map((tab) => ({ id: tab.id as string, label: label(tab) }));
  const more = tabs.filter((tab) => !NARROW_PRIMARY_TABS.includes(tab.id)).map((tab) => ({ id: tab.id, label: label(tab) }));
  if (more.length > 0) strip.push({ id: MORE_TAB_ID, label: "More" });
  return { strip, more };
}
