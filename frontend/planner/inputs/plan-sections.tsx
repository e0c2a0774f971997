// The Plan step's section navigation and the active section's body. The page frame places both
// and supplies the plan's access and held results through `PlanInputsProvider`.
import "./inputs.css";

import { useEffect, useRef, useState, type ReactNode } from "react";

import { PopoverMenu, TabPanel, Tabs } from "../../common-ui";
import { usePlanStore } from "../plan-store";
import { CcrSection } from "./ccr-section";
import { ContingencySection } from "./contingency-section";
import { DecoSection } from "./deco-section";
import { EnvironmentSection } from "./environment-section";
import { GasesPanel } from "../gases/gases-panel";
import { IcdSection } from "./icd-section";
import { ProfileSection } from "./profile-section";
import { MORE_MENU_LABEL, MORE_TAB_ID, NARROW_TAB_SECTIONS, sectionInfo, shownSection, visibleSections, type PlanSectionId } from "./sections";
import { TravelSection } from "./travel-section";
import { WorkRatesSection } from "./work-rates-section";

export const NARROW_QUERY = "(max-width: 768px)";
const ID_BASE = "plan-section";

/** Whether the window is narrow, following resizes. */
export function useNarrowScreen(): boolean {
  const query = () => (typeof window.matchMedia === "function" ? window.matchMedia(NARROW_QUERY) : null);
  const [narrow, setNarrow] = useState(() => query()?.matches === true);
  useEffect(() => {
    const list = query();
    if (!list) return;
    const onChange = () => setNarrow(list.matches);
    onChange();
    list.addEventListener?.("change", onChange);
    return () => list.removeEventListener?.("change", onChange);
  }, []);
  return narrow;
}

/** The active section of the open plan, returned to "profile" when the plan no longer has it. */
export function useActivePlanSection(): [PlanSectionId, (id: PlanSectionId) => void] {
  const stored = usePlanStore((state) => state.plannerActiveSection);
  const ccrMode = usePlanStore((state) => state.config.ccrMode === true);
  const setSection = usePlanStore((state) => state.setPlannerActiveSection);
  const shown = shownSection(stored, ccrMode);
  useEffect(() => {
    if (shown !== stored) setSection(shown);
  }, [shown, stored, setSection]);
  return [shown, setSection];
}

export function PlanSectionNav() {
  const [active, setActive] = useActivePlanSection();
  const ccrMode = usePlanStore((state) => state.config.ccrMode === true);
  const narrow = useNarrowScreen();
  const [moreOpen, setMoreOpen] = useState(false);
  const [moreAnchor, setMoreAnchor] = useState<HTMLElement | null>(null);
  const wrapper = useRef<HTMLDivElement>(null);
  const sections = visibleSections(ccrMode);

  if (!narrow) {
    return <Tabs idBase={ID_BASE} label="Plan sections" tabs={sections.map((section) => ({ id: section.id, label: section.tab }))} active={active} onChange={(id) => setActive(id as PlanSectionId)} />;
  }

  const inMore = sections.filter((section) => !NARROW_TAB_SECTIONS.includes(section.id));
  const activeInMore = inMore.some((section) => section.id === active);
  const tabs = [
    ...sections.filter((section) => NARROW_TAB_SECTIONS.includes(section.id)).map((section) => ({ id: section.id, label: section.narrowTab })),
    { id: MORE_TAB_ID, label: activeInMore ? `More · ${sectionInfo(active).narrowTab}` : "More" },
  ];
  return (
    <div ref={wrapper} className="plan-section-nav--narrow">
      <Tabs
        idBase={ID_BASE}
        label="Plan sections"
        tabs={tabs}
        active={activeInMore ? MORE_TAB_ID : active}
        onChange={(id) => {
          if (id === MORE_TAB_ID) {
            setMoreAnchor(wrapper.current?.querySelector<HTMLElement>(`#${ID_BASE}-tab-${MORE_TAB_ID}`) ?? null);
            setMoreOpen(true);
          }
          else setActive(id as PlanSectionId);
        }}
      />
      <PopoverMenu
        open={moreOpen}
        anchor={moreAnchor}
        label={MORE_MENU_LABEL}
        align="end"
        items={inMore.map((section) => ({ id: section.id, label: section.tab }))}
        selectedId={activeInMore ? active : null}
        onSelect={(id) => {
          setMoreOpen(false);
          setActive(id as PlanSectionId);
        }}
        onClose={() => setMoreOpen(false)}
      />
    </div>
  );
}

export interface PlanSectionBodyProps {
  /** The Gases section's content; the plan's gas cards and dialogs when not given. */
  gases?: ReactNode;
}

export function PlanSectionBody({ gases }: PlanSectionBodyProps) {
  const [active] = useActivePlanSection();
  const narrow = useNarrowScreen();
  const info = sectionInfo(active);
  const body = useRef<HTMLDivElement>(null);
  const first = useRef(true);

  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    body.current?.scrollIntoView?.({ block: "start" });
  }, [active]);

  const panelTab = narrow && !NARROW_TAB_SECTIONS.includes(active) ? MORE_TAB_ID : active;
  return (
    <TabPanel idBase={ID_BASE} tabIdValue={panelTab} className="plan-section">
      <div ref={body} className="plan-section__header">
        <h2 className="plan-section__title">{info.title}</h2>
        <p className="plan-section__subtitle">{info.subtitle}</p>
      </div>
      {active === "profile" ? <ProfileSection /> : null}
      {active === "gases" ? (gases ?? <GasesPanel />) : null}
      {active === "workrates" ? <WorkRatesSection /> : null}
      {active === "deco" ? <DecoSection /> : null}
      {active === "contingency" ? <ContingencySection /> : null}
      {active === "rates" ? <TravelSection /> : null}
      {active === "environment" ? <EnvironmentSection /> : null}
      {active === "ccr" ? <CcrSection /> : null}
      {active === "icd" ? <IcdSection /> : null}
    </TabPanel>
  );
}

/** Navigation and body together, for pages that need no other layout. */
export function PlanSections(props: PlanSectionBodyProps) {
  return (
    <div className="plan-sections">
      <PlanSectionNav />
      <PlanSectionBody {...props} />
    </div>
  );
}
