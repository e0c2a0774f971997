// The open plan's merged warnings as the page shows them: collected once (engine warnings, the
// gas-set check, the store's texts and the gas cards' findings) for the header's warnings button
// and its dialog, the verdict above the review and the finalize step; and the reason the plan's
// schedule cannot be signed off, reported or exported now.
import "./review-extras.css";

import { useEffect, useMemo, useState, type ReactNode } from "react";
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";

import { asSentence } from "../common-ui/format";
import { Icon } from "../common-ui/icon";
import type { IconName } from "../common-ui/icon-paths";
import { Modal } from "../common-ui/modal";
import { useGasCoverageCheck } from "../planner/gas-coverage";
import { GasFindingCollectors, useGasFindings } from "../planner/gases/gas-findings";
import { planMaximumDepth } from "../planner/inputs";
import { usePlanStore } from "../planner/plan-store";
import { registerHeaderWidget, type PlannerStep } from "../planner/planner-slots";
import { displayedSummary, displayedWarnings } from "./plan-results";
import { replanState } from "./plan-triggers";
import type { ReviewStore } from "./review-tabs";
import { useShownPlan } from "./shown-plan";
import {
  NO_WARNINGS_TEXT,
  planVerdict,
  reviewWarnings,
  scheduleBlockReason,
  warningButton,
  warningCounts,
  warningDialogTitle,
  warningGroups,
  type ReviewSeverity,
  type ReviewWarning,
} from "./review-model";

/** The open plan's review warnings, kept by the one mounted collector. */
export const reviewWarningsStore = createStore<{ warnings: ReviewWarning[]; planned: ReviewWarning[]; coverageError: string | null }>(() => ({
  warnings: [],
  planned: [],
  coverageError: null,
}));

export function useReviewWarnings(): ReviewWarning[] {
  return useStore(reviewWarningsStore, (state) => state.warnings);
}

/** The planned dive's own warnings, whichever scenario the review focuses: what signing off is about. */
export function usePlannedWarnings(): ReviewWarning[] {
  return useStore(reviewWarningsStore, (state) => state.planned);
}

/** Gathers the plan's warnings from all their sources into `reviewWarningsStore`; draws nothing. */
export function ReviewWarningsCollector({ store = usePlanStore }: { store?: ReviewStore }) {
  // The focused scenario's own warnings while one is shown.
  const { warnings: planWarnings, summary } = useShownPlan(store);
  const mainWarnings = useStore(store, displayedWarnings);
  const mainSummary = useStore(store, displayedSummary);
  const storeWarnings = useStore(store, (state) => state.warnings);
  const levels = useStore(store, (state) => state.levels);
  const gasMixes = useStore(store, (state) => state.gasMixes);
  const config = useStore(store, (state) => state.config);
  const coverage = useGasCoverageCheck(levels, gasMixes, config);
  const [findings, report] = useGasFindings(gasMixes.map((mix) => mix.id));
  const maxDepth = planMaximumDepth(summary && !summary.unresolvable ? summary.maxDepthM : null, levels);

  const warnings = useMemo(
    () =>
      reviewWarnings({
        planWarnings,
        gasSetError: coverage.coverageError,
        gasSetWarnings: coverage.warnings,
        storeWarnings,
        gasFindings: gasMixes.map((mix) => ({ mix, findings: findings[mix.id] ?? [] })),
        summary,
      }),
    [planWarnings, coverage.coverageError, coverage.warnings, storeWarnings, gasMixes, findings, summary],
  );
  const planned = useMemo(
    () =>
      reviewWarnings({
        planWarnings: mainWarnings,
        gasSetError: coverage.coverageError,
        gasSetWarnings: coverage.warnings,
        storeWarnings,
        gasFindings: gasMixes.map((mix) => ({ mix, findings: findings[mix.id] ?? [] })),
        summary: mainSummary,
      }),
    [mainWarnings, coverage.coverageError, coverage.warnings, storeWarnings, gasMixes, findings, mainSummary],
  );
  const key = JSON.stringify(warnings);
  const plannedKey = JSON.stringify(planned);
  useEffect(() => {
    reviewWarningsStore.setState({ warnings: JSON.parse(key) as ReviewWarning[] });
  }, [key]);
  useEffect(() => {
    reviewWarningsStore.setState({ planned: JSON.parse(plannedKey) as ReviewWarning[] });
  }, [plannedKey]);
  useEffect(() => {
    reviewWarningsStore.setState({ coverageError: coverage.coverageError });
  }, [coverage.coverageError]);
  useEffect(() => () => reviewWarningsStore.setState({ warnings: [], planned: [], coverageError: null }), []);

  return (
    <GasFindingCollectors
      gasMixes={gasMixes}
      planMaxDepthM={maxDepth}
      waterType={config.waterType}
      altitudeM={Number.isFinite(config.altitude) ? config.altitude : 0}
      onReport={report}
    />
  );
}

/** Why the plan cannot be signed off, reported or exported now; null when its schedule stands. */
export function useScheduleBlockReason(store: ReviewStore = usePlanStore): string | null {
  const summary = useStore(store, displayedSummary);
  const planError = useStore(store, (state) => state.planError);
  const planLoading = useStore(store, (state) => state.planLoading);
  const replanPending = useStore(replanState, (state) => state.pending);
  return scheduleBlockReason({ summary, planError, planLoading, replanPending });
}

/** The same reason read once, outside a component (the export and the report's refusal). */
export function currentScheduleBlockReason(store: ReviewStore = usePlanStore): string | null {
  const state = store.getState();
  return scheduleBlockReason({
    summary: displayedSummary(state),
    planError: state.planError,
    planLoading: state.planLoading,
    replanPending: replanState.getState().pending,
  });
}

const SEVERITY_ICONS: Record<ReviewSeverity, IconName> = { error: "critical", warning: "warning", info: "info" };

/** One listed warning: its severity icon, tag and message. */
export function WarningItem({ warning, tag, children }: { warning: ReviewWarning; tag: string; children?: ReactNode }) {
  return (
    <li className={`warning-item warning-item--${warning.severity}`}>
      <Icon name={SEVERITY_ICONS[warning.severity]} size={18} className="warning-item__icon" />
      <span className={`warning-item__tag warning-item__tag--${warning.severity}`}>{tag}</span>
      <span className="warning-item__message">{asSentence(warning.message)}</span>
      {children}
    </li>
  );
}

/** The "Dive Warnings" (or "Dive Notes") dialog. */
export function WarningsDialog({ open, onClose, warnings, scenario }: { open: boolean; onClose: () => void; warnings: readonly ReviewWarning[]; scenario?: string | null }) {
  const groups = warningGroups(warnings);
  return (
    <Modal
      open={open}
      onClose={onClose}
      title={warningDialogTitle(warningCounts(warnings))}
      subtitle={scenario ? `Scenario: ${scenario}` : undefined}
      size="md"
      className="warnings-dialog"
    >
      {groups.length === 0 ? (
        <p className="warnings-dialog__empty">{NO_WARNINGS_TEXT}</p>
      ) : (
        groups.map((group) => (
          <section key={group.severity} className="warnings-dialog__group" aria-label={group.heading}>
            <h3 className={`warnings-dialog__heading warnings-dialog__heading--${group.severity}`}>{group.heading}</h3>
            <ul className="warning-list">
              {group.items.map((warning) => (
                <WarningItem key={warning.key} warning={warning} tag={group.tag} />
              ))}
            </ul>
          </section>
        ))
      )}
    </Modal>
  );
}

/** The header's warnings button with its dialog; nothing while the list is empty. `scenario` names the plan they are of when it is not the planned dive. */
export function WarningsButton({ warnings, scenario }: { warnings: readonly ReviewWarning[]; scenario?: string | null }) {
  const [open, setOpen] = useState(false);
  const counted = warningButton(warningCounts(warnings));
  const button = counted && scenario ? { ...counted, title: `${scenario}: ${counted.title}`, label: `${scenario}: ${counted.label}` } : counted;
  return (
    <>
      {button ? (
        <button
          type="button"
          className={`warnings-button warnings-button--${button.tone}`}
          title={button.title}
          aria-label={button.label}
          onClick={() => setOpen(true)}
        >
          <Icon name={SEVERITY_ICONS[button.tone === "error" ? "error" : button.tone]} size={16} />
          <span>{button.text}</span>
        </button>
      ) : null}
      <WarningsDialog open={open && button !== null} onClose={() => setOpen(false)} warnings={warnings} scenario={scenario} />
    </>
  );
}

/** The verdict line above the review's views; nothing without a usable summary. */
export function PlanVerdictLine({ store = usePlanStore }: { store?: ReviewStore }) {
  const { summary, focused } = useShownPlan(store);
  const warnings = useReviewWarnings();
  const verdict = planVerdict(summary, warningCounts(warnings).critical);
  if (!verdict) return null;
  return (
    <p className={`plan-verdict plan-verdict--${verdict.tone}`} role="status">
      <Icon name={verdict.tone === "danger" ? "critical" : "check"} size={16} />
      <span>{focused ? `${focused.label}: ${verdict.text}` : verdict.text}</span>
    </p>
  );
}

/** The header's part: the one collector of the page and the warnings button. */
export function HeaderWarnings({ step, store = usePlanStore }: { step: PlannerStep; store?: ReviewStore }) {
  const shown = useReviewWarnings();
  const planned = usePlannedWarnings();
  const { focused } = useShownPlan(store);
  // Only the Review step follows a focused scenario, and then says which; elsewhere it is the plan.
  const following = step === "review" && focused !== null;
  return (
    <>
      <ReviewWarningsCollector store={store} />
      <WarningsButton warnings={following ? shown : planned} scenario={following ? focused.label : null} />
    </>
  );
}

registerHeaderWidget(HeaderWarnings);
