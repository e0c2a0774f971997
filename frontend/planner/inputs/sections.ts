// The Plan step's sections: ids as the store keeps them, their tab labels and headers, and which
// of them a plan shows.

export type PlanSectionId = "profile" | "gases" | "workrates" | "deco" | "contingency" | "rates" | "environment" | "ccr" | "icd";

export interface PlanSectionInfo {
  id: PlanSectionId;
  tab: string;
  /** The tab label on narrow screens. */
  narrowTab: string;
  title: string;
  subtitle: string;
  /** Shown only for rebreather plans. */
  rebreatherOnly?: boolean;
}

export const PLAN_SECTIONS: readonly PlanSectionInfo[] = [
  { id: "profile", tab: "Profile", narrowTab: "Profile", title: "Depth Profile", subtitle: "The levels you plan to dive: depth and bottom time" },
  { id: "gases", tab: "Gases", narrowTab: "Gases", title: "Gas Mixes", subtitle: "What you breathe, when you switch, and how fast you use it" },
  { id: "workrates", tab: "Work Rates", narrowTab: "Work Rates", title: "Work Rates", subtitle: "How hard you are working, and how fast that spends gas" },
  { id: "deco", tab: "Decompression", narrowTab: "Deco", title: "Decompression", subtitle: "The model that shapes your ascent, and how conservative it runs" },
  { id: "contingency", tab: "Contingency", narrowTab: "Contingency", title: "Contingency", subtitle: "What the dive becomes if the bottom runs longer or deeper than planned" },
  { id: "rates", tab: "Travel", narrowTab: "Travel", title: "Descent & Ascent", subtitle: "How fast you travel between depths" },
  { id: "environment", tab: "Environment", narrowTab: "Environment", title: "Environment", subtitle: "Where the dive happens: water and altitude" },
  { id: "ccr", tab: "CCR", narrowTab: "CCR", title: "CCR Settings", subtitle: "Setpoints, loop gas, and the diluent it takes to fly the dive", rebreatherOnly: true },
  { id: "icd", tab: "ICD Safety", narrowTab: "ICD Safety", title: "ICD Safety", subtitle: "Isobaric counter-diffusion limits for gas switches" },
];

/** The sections on their own tab on narrow screens; the rest sit behind "More". */
export const NARROW_TAB_SECTIONS: readonly PlanSectionId[] = ["profile", "gases", "deco"];

export const MORE_TAB_ID = "more";
export const MORE_MENU_LABEL = "More plan sections";

/** The sections a plan shows, in order. */
export function visibleSections(ccrMode: boolean): PlanSectionInfo[] {
  return PLAN_SECTIONS.filter((section) => !section.rebreatherOnly || ccrMode);
}

/** The section to show: the stored one while the plan has it, else "profile". */
export function shownSection(stored: string, ccrMode: boolean): PlanSectionId {
  const found = visibleSections(ccrMode).find((section) => section.id === stored);
  return found ? found.id : "profile";
}

export function sectionInfo(id: PlanSectionId): PlanSectionInfo {
  return PLAN_SECTIONS.find((section) => section.id === id) ?? PLAN_SECTIONS[0];
}
