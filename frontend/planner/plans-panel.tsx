// The plans panel: the user's plans by status and the course dives by course, with search, and the
// connected form the side panel mounts (stores, opening, deleting and leaving).
import { useMemo, useState } from "react";
import { useStore } from "zustand";

import "./planner.css";

import { Button, EmptyState, Icon } from "../common-ui";
import { DeleteConfirmation } from "../shell/delete-confirmation";
import { planPath } from "../shell/routes";
import { useNarrowScreen } from "./narrow-screen";
import {
  courseLine,
  groupPanel,
  planListEntries,
  planRowSubtitle,
  SERVER_ENTRY_PREFIX,
  shortDate,
  type PanelCourse,
  type PanelItem,
  type PanelSection,
  type PlanListEntry,
} from "./plan-list";
import { openNewPlan } from "./plan-creation";
import { planDisplayName } from "./plan-model";
import { deletePlanEverywhere, leaveSharedPlan, planSyncState } from "./plan-session";
import { usePlanStore } from "./plan-store";
import { plannerSlots, usePlannerSlots } from "./planner-slots";

export interface PlansPanelProps {
  plans: readonly PlanListEntry[];
  courses: readonly PanelCourse[];
  openEntryId: string | null;
  onNewPlan(): void;
  onOpenPlan(entry: PlanListEntry): void;
  onDeletePlan(entry: PlanListEntry): void;
  onOpenCourse(courseId: string): void;
  onOpenCourseList(): void;
  showNewPlan: boolean;
}

function PlanRow({
  entry,
  isOpen,
  canDelete,
  onOpen,
  onDelete,
}: {
  entry: PlanListEntry;
  isOpen: boolean;
  canDelete: boolean;
  onOpen(): void;
  onDelete(): void;
}) {
  const narrow = useNarrowScreen();
  const name = planDisplayName({ name: entry.name });
  return (
    <li className={`plan-row${isOpen ? " plan-row--open" : ""}`}>
      <button type="button" className="plan-row__open" aria-current={isOpen ? "true" : undefined} onClick={onOpen}>
        <span className="plan-row__name">{name}</span>
        <span className="plan-row__subtitle">{planRowSubtitle(entry, { withDate: !narrow })}</span>
      </button>
      {narrow && entry.plannedAt !== null ? <span className="plan-row__date">{shortDate(entry.plannedAt)}</span> : null}
      {canDelete ? (
        <button type="button" className="plan-row__delete" aria-label={`Delete ${name}`} title={`Delete ${name}`} onClick={onDelete}>
          <Icon name="trash" size={16} />
        </button>
      ) : null}
    </li>
  );
}

function CourseRow({
  item,
  openEntryId,
  props,
}: {
  item: Extract<PanelItem, { kind: "course" }>;
  openEntryId: string | null;
  props: PlansPanelProps;
}) {
  const holdsOpen = item.dives.some((dive) => dive.id === openEntryId);
  const [expanded, setExpanded] = useState<boolean | null>(null);
  const isExpanded = expanded ?? holdsOpen;
  const { course } = item;
  return (
    <li className="course-row">
      {item.subgroup ? <div className="course-row__subgroup">{item.subgroup}</div> : null}
      <div className="course-row__head">
        <button type="button" className="course-row__open" onClick={() => props.onOpenCourse(course.id)}>
          <span className="course-row__name">
            {course.name}
            {item.courseKind === "invitation" ? <span className="plan-badge plan-badge--accent">Invitation</span> : null}
          </span>
          <span className="plan-row__subtitle">{courseLine(course, item.dives.length)}</span>
          {item.courseKind === "enrolled" && course.progress ? <span className="course-row__progress">{course.progress}</span> : null}
          {course.students.length > 0 ? <span className="course-row__students">{course.students.join(", ")}</span> : null}
        </button>
        {!isExpanded && holdsOpen ? <span className="course-row__dot" role="img" aria-label="Contains the open plan" title="Contains the open plan" /> : null}
        <button
          type="button"
          className="course-row__toggle"
          aria-expanded={isExpanded}
          aria-label={`${isExpanded ? "Collapse" : "Expand"} ${course.name}`}
          onClick={() => setExpanded(!isExpanded)}
        >
          <Icon name={isExpanded ? "chevron-up" : "chevron-down"} size={16} />
        </button>
      </div>
      {isExpanded && item.dives.length > 0 ? (
        <ul className="course-row__dives">
          {item.dives.map((dive) => (
            <PlanRow
              key={dive.id}
              entry={dive}
              isOpen={dive.id === openEntryId}
              canDelete={course.relation === "instructor"}
              onOpen={() => props.onOpenPlan(dive)}
              onDelete={() => props.onDeletePlan(dive)}
            />
          ))}
        </ul>
      ) : null}
    </li>
  );
}

function Section({ section, props }: { section: PanelSection; props: PlansPanelProps }) {
  const id = `plans-section-${section.key}`;
  return (
    <section className="plans-section" aria-labelledby={id}>
      <header className="plans-section__head">
        <h3 id={id} className="plans-section__title">
          {section.title}
        </h3>
        <span className="plans-section__count">{section.count}</span>
        {section.key === "courses" || section.key === "invitations" ? (
          <button type="button" className="plans-section__link" onClick={props.onOpenCourseList}>
            All courses
          </button>
        ) : null}
      </header>
      <ul className="plans-section__list">
        {section.items.map((item) =>
          item.kind === "plan" ? (
            <PlanRow
              key={item.entry.id}
              entry={item.entry}
              isOpen={item.entry.id === props.openEntryId}
              canDelete
              onOpen={() => props.onOpenPlan(item.entry)}
              onDelete={() => props.onDeletePlan(item.entry)}
            />
          ) : (
            <CourseRow key={item.course.id} item={item} openEntryId={props.openEntryId} props={props} />
          ),
        )}
      </ul>
    </section>
  );
}

export function PlansPanel(props: PlansPanelProps) {
  const [query, setQuery] = useState("");
  const sections = useMemo(() => groupPanel(props.plans, props.courses, query), [props.plans, props.courses, query]);
  const isEmpty = props.plans.length === 0 && props.courses.every((course) => course.archived);
  const newPlan = props.showNewPlan ? (
    <Button variant="primary" small icon="plus" onClick={props.onNewPlan}>
      New plan
    </Button>
  ) : null;
  return (
    <div className="plans-panel">
      <div className="plans-panel__top">
        <label className="plans-panel__search">
          <Icon name="search" size={16} />
          <input
            type="search"
            className="input"
            aria-label="Search plans"
            placeholder="Search plans"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
          />
        </label>
        {isEmpty ? null : newPlan}
      </div>
      {isEmpty ? (
        <EmptyState icon="plans" title="No plans yet." message="Create your first dive plan." action={newPlan ?? undefined} />
      ) : sections.length === 0 ? (
        <p className="plans-panel__none">{`No plans match “${query.trim()}”.`}</p>
      ) : (
        sections.map((section) => <Section key={section.key} section={section} props={props} />)
      )}
    </div>
  );
}

export interface PlansSidePanelProps {
  navigate(path: string, options?: { replace?: boolean }): void;
  /** The courses the course data holds; none until it is loaded. */
  courses?: readonly PanelCourse[];
  onOpenCourse?(courseId: string): void;
  onOpenCourseList?(): void;
  /** What "New plan" does: the create dialog of the planner screen unless given. */
  onNewPlan?(): void;
}

/** The "Plans" side panel: the panel over the plan store, the service's list and the shared view. */
export function PlansSidePanel({ navigate, courses = [], onOpenCourse = () => {}, onOpenCourseList = () => {}, onNewPlan = openNewPlan }: PlansSidePanelProps) {
  const plans = usePlanStore((state) => state.plans);
  const activePlanId = usePlanStore((state) => state.activePlanId);
  const serverEntries = useStore(planSyncState, (state) => state.serverEntries);
  const sharedPlans = usePlannerSlots((slots) => slots.sharedPlans);
  const sharedShownId = usePlannerSlots((slots) => slots.sharedShownId);
  const entries = useMemo(() => planListEntries(plans, serverEntries, { withShared: sharedPlans !== null }), [plans, serverEntries, sharedPlans]);
  const [confirming, setConfirming] = useState<PlanListEntry | null>(null);
  const [pending, setPending] = useState(false);

  const openEntryId = sharedShownId !== null ? SERVER_ENTRY_PREFIX + sharedShownId : activePlanId;
  const isShared = (entry: PlanListEntry) => entry.id.startsWith(SERVER_ENTRY_PREFIX);

  const openPlan = (entry: PlanListEntry) => {
    if (isShared(entry)) {
      plannerSlots.getState().sharedPlans?.open(entry.id.slice(SERVER_ENTRY_PREFIX.length));
      return;
    }
    plannerSlots.getState().sharedPlans?.close();
    usePlanStore.getState().setActivePlan(entry.id);
    navigate(planPath(entry.id));
  };

  const confirmDelete = async () => {
    const entry = confirming;
    if (!entry) return;
    setPending(true);
    try {
      if (isShared(entry)) {
        const serverId = entry.id.slice(SERVER_ENTRY_PREFIX.length);
        try {
          await leaveSharedPlan(serverId);
          const view = plannerSlots.getState().sharedPlans;
          if (view?.shownId() === serverId) view.close();
        } catch {
          // Logged; the row stays.
        }
      } else {
        const wasOpen = usePlanStore.getState().activePlanId === entry.id;
        await deletePlanEverywhere(entry.id);
        if (wasOpen) {
          const next = usePlanStore.getState().activePlanId;
          navigate(next ? planPath(next) : "/plans", { replace: true });
        }
      }
    } finally {
      setPending(false);
      setConfirming(null);
    }
  };

  return (
    <>
      <PlansPanel
        plans={entries}
        courses={courses}
        openEntryId={openEntryId}
        showNewPlan
        onNewPlan={onNewPlan}
        onOpenPlan={openPlan}
        onDeletePlan={setConfirming}
        onOpenCourse={onOpenCourse}
        onOpenCourseList={onOpenCourseList}
      />
      <DeleteConfirmation
        kind={confirming && isShared(confirming) ? "sharedPlan" : "plan"}
        name={confirming?.name}
        open={confirming !== null}
        pending={pending}
        onCancel={() => setConfirming(null)}
        onConfirm={() => void confirmDelete()}
      />
    </>
  );
}
