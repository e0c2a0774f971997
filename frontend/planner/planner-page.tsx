// The planner page's frame around the open plan: its header (name, when and where, badges and the
// actions other parts mount), the three steps with the step each plan opens on, the owner's notices
// on a signed-off plan, the assistant draft's summary, and the page without a plan.
import "./planner.css";

import { useState, type ComponentType } from "react";

import { Button, EmptyState, HeaderActionButton, PageHeader, type IconName } from "../common-ui";
import { useHeaderMetrics } from "../results/header-metrics";
import { useReplanTrigger } from "../results/plan-triggers";
import { useOnline } from "../shell/connectivity";
import { useNarrowScreen } from "./narrow-screen";
import { planHeaderMeta } from "./plan-format";
import {
  planDisplayName,
  planDisplayStatus,
  type PlanGasMix,
  type PlanLevel,
  type PlannerConfig,
  type PlanRecord,
} from "./plan-model";
import { inputRefusal } from "./inputs/gating";
import { usePlanStore, type PlanStore } from "./plan-store";
import { UnknownAlgorithmNotice } from "./unknown-algorithm";
import { HEADER_ACTION_ORDER, HEADER_ACTION_TEXTS, usePlannerSlots, type HeaderActionId, type PlannerStep, type StepBodyProps } from "./planner-slots";

export const PLANNER_STEPS: ReadonlyArray<{ step: PlannerStep; label: string }> = [
  { step: "plan", label: "Plan" },
  { step: "review", label: "Review" },
  { step: "save", label: "Finalize" },
];

export const FINALIZED_BADGE_TITLE = "Your team signed off on this plan. Edits change the finalized plan.";
export const COMPLETED_BADGE_TITLE = "This dive has been completed. Edits change the plan your team dived.";
export const FINALIZED_OWNER_NOTICE =
  "This plan is finalized. Your team signed off on this version, so changes here alter the plan they reviewed. Unfinalize it on the Finalize step to return it to draft.";
export const COMPLETED_OWNER_NOTICE = "This dive is completed. Changes here alter the plan your team dived.";

/** The step a plan opens on: "review" with levels, gases and a stored summary (or no record), else "plan". */
export function openingStep(record: Pick<PlanRecord, "summary"> | undefined, levels: readonly PlanLevel[], gasMixes: readonly PlanGasMix[]): PlannerStep {
  if (levels.length === 0 || gasMixes.length === 0) return "plan";
  return record === undefined || record.summary ? "review" : "plan";
}

/** The decompression algorithm's name in the assistant draft. */
export function draftAlgorithmName(config: Pick<PlannerConfig, "algorithm"> & { thalmannVariant?: string }): string {
  const variant = typeof config.thalmannVariant === "string" && config.thalmannVariant.trim() !== "" ? config.thalmannVariant : "VVal-79";
  switch (config.algorithm) {
    case "buhlmann":
      return "Bühlmann ZHL-16C";
    case "thalmann":
      return `Thalmann (${variant})`;
    case "hybrid":
      return `Hybrid OC (${variant})`;
    case "hybrid-frontier":
      return `Benthorix Frontier (${variant})`;
    case "thalmann-gf-solver":
      return "Thalmann GF Calibration";
    default:
      return "Legacy model";
  }
}

/** Whether the signed-in user owns the plan (a plan never shared has no role). */
export function ownsPlan(plan: Pick<PlanRecord, "serverRole"> | undefined): boolean {
  return plan?.serverRole === undefined || plan.serverRole === "" || plan.serverRole === "owner";
}

const ACTION_ICONS: Record<HeaderActionId, IconName> = { share: "share", operation: "layers", assistant: "assistant" };

/** The narrow-screen vitals "{depth} m · {runtime} min" from the held summary or the levels. */
export function compactHeaderVitals(summary: PlanRecord["summary"] | null, levels: readonly PlanLevel[]): string {
  const stored = summary?.maxDepthM;
  let depth = typeof stored === "number" && Number.isFinite(stored) && stored > 0 ? stored : 0;
  if (depth === 0) for (const level of levels) if (Number.isFinite(level.depth) && level.depth > depth) depth = level.depth;
  const runtime = summary?.totalRuntimeMin;
  const minutes = typeof runtime === "number" && Number.isFinite(runtime) ? String(Math.round(runtime)) : "-";
  return `${Math.round(depth)} m · ${minutes} min`;
}

/** The result half's summary of the open plan, under either of the names the store has used. */
function heldSummary(state: PlanStore): PlanRecord["summary"] | null {
  const held = state as unknown as { planSummary?: PlanRecord["summary"] | null; summary?: PlanRecord["summary"] | null };
  return held.planSummary ?? held.summary ?? null;
}

/** The results' re-plan after a quiet time, while a plan is open. */
function ReplanTrigger() {
  useReplanTrigger();
  return null;
}

function HeaderActions({ plan, step }: { plan: PlanRecord; step: PlannerStep }) {
  const actions = usePlannerSlots((slots) => slots.headerActions);
  const widgets = usePlannerSlots((slots) => slots.headerWidgets);
  const online = useOnline();
  const shown = HEADER_ACTION_ORDER.filter((id) => actions[id] && (id !== "operation" || Boolean(plan.serverPlanId)));
  if (shown.length === 0 && widgets.length === 0) return null;
  return (
    <>
      {widgets.map((Widget, index) => (
        <Widget key={index} step={step} />
      ))}
      {shown.map((id) => {
        const texts = HEADER_ACTION_TEXTS[id];
        return (
          <HeaderActionButton
            key={id}
            icon={ACTION_ICONS[id]}
            label={texts.label}
            text={texts.label}
            title={online ? texts.title : texts.offlineTitle}
            disabled={!online}
            onClick={() => actions[id]?.onClick(plan)}
          />
        );
      })}
    </>
  );
}

function StatusBadge({ status }: { status: string }) {
  if (status === "finalized") return <span className="plan-badge plan-badge--ok" title={FINALIZED_BADGE_TITLE}>Finalized</span>;
  if (status === "completed") return <span className="plan-badge" title={COMPLETED_BADGE_TITLE}>Completed</span>;
  return null;
}

function AssistantDraft({ onReview }: { onReview(): void }) {
  const meta = usePlanStore((state) => state.planMeta);
  const levels = usePlanStore((state) => state.levels);
  const gasMixes = usePlanStore((state) => state.gasMixes);
  const config = usePlanStore((state) => state.config);
  const when = [meta?.date, meta?.time, meta?.location].map((part) => (part ?? "").trim()).filter((part) => part !== "").join(" · ");
  return (
    <section className="assistant-draft card" aria-label="Assistant draft">
      <h2 className="assistant-draft__name">{planDisplayName(meta)}</h2>
      {when ? <p className="assistant-draft__when">{when}</p> : null}
      <h3>Levels</h3>
      <ul className="assistant-draft__list">
        {levels.map((level) => (
          <li key={level.id}>
            <span>{`${level.depth} m · ${level.bottomTime} min`}</span>
            {level.label ? <span className="assistant-draft__label">{level.label}</span> : null}
          </li>
        ))}
      </ul>
      <h3>Gas Mixes</h3>
      <ul className="assistant-draft__list">
        {gasMixes.map((mix) => (
          <li key={mix.id}>
            <span className="assistant-draft__dot" style={{ background: mix.color }} aria-hidden="true" />
            <span>{mix.name}</span>
            <span className="assistant-draft__label">{`${mix.useType}${mix.switchDepth !== undefined ? ` · ${mix.switchDepth} m` : ""}`}</span>
          </li>
        ))}
      </ul>
      <h3>Decompression</h3>
      <p>
        <span>{`GF ${config.gfLow}/${config.gfHigh}`}</span>
        <span className="assistant-draft__label">{draftAlgorithmName(config)}</span>
      </p>
      <Button variant="primary" onClick={onReview}>
        Review plan
      </Button>
    </section>
  );
}

const NARROW_NEXT: Record<string, { label: string; section?: string }> = {
  profile: { label: "Gases", section: "gases" },
  gases: { label: "Deco", section: "deco" },
};

function blockReasonOf(state: PlanStore, reasons: ReadonlyArray<(state: PlanStore) => string | null>): string | null {
  for (const reason of reasons) {
    const text = reason(state);
    if (text) return text;
  }
  return null;
}

export interface PlannerPageProps {
  /** Given, the page without a plan offers "New plan". */
  onNewPlan?(): void;
  /** Given, the owner's header offers "Edit plan details". */
  onEditDetails?(plan: PlanRecord): void;
}

export function PlannerPage({ onNewPlan, onEditDetails }: PlannerPageProps) {
  const activePlanId = usePlanStore((state) => state.activePlanId);
  const record = usePlanStore((state) => state.plans.find((plan) => plan.id === state.activePlanId));
  const meta = usePlanStore((state) => state.planMeta);
  const levels = usePlanStore((state) => state.levels);
  const gasMixes = usePlanStore((state) => state.gasMixes);
  const summary = usePlanStore(heldSummary);
  const planFromAI = usePlanStore((state) => state.planFromAI);
  const section = usePlanStore((state) => state.plannerActiveSection);
  const reasons = usePlannerSlots((slots) => slots.blockReasons);
  const bodies = usePlannerSlots((slots) => slots.stepBodies);
  const liveReason = usePlannerSlots((slots) => slots.liveBlockReason);
  const providedReason = usePlanStore((state) => blockReasonOf(state, reasons));
  const blockReason = liveReason ?? providedReason;
  // The engine's refusal of the inputs, said on the Plan step rather than only in a title.
  const planError = usePlanStore(inputRefusal);
  const narrow = useNarrowScreen();
  const [chosen, setChosen] = useState<{ planId: string | null; step: PlannerStep } | null>(null);
  // Opening another plan (and coming back to one) chooses its step again.
  const [shownPlanId, setShownPlanId] = useState(activePlanId);
  if (shownPlanId !== activePlanId) {
    setShownPlanId(activePlanId);
    setChosen(null);
  } else if (chosen === null && activePlanId !== null && record) {
    // Chosen once as the plan opens: the first computation of a new plan stores its summary
    // moments later, which must not move the diver off the Plan step while they type.
    setChosen({ planId: activePlanId, step: openingStep(record, levels, gasMixes) });
  }

  const step = chosen && chosen.planId === activePlanId ? chosen.step : openingStep(record, levels, gasMixes);
  const metrics = useHeaderMetrics(step);

  if (activePlanId === null || meta === null) {
    return (
      <div className="planner-page planner-page--empty">
        <EmptyState
          icon="plans"
          title="No dive plan open"
          message="Create a new plan to start planning your dive."
          action={
            onNewPlan ? (
              <Button variant="primary" icon="plus" onClick={onNewPlan}>
                New plan
              </Button>
            ) : undefined
          }
        />
      </div>
    );
  }

  const goTo = (next: PlannerStep) => setChosen({ planId: activePlanId, step: next });

  if (planFromAI) {
    return (
      <div className="planner-page">
        <ReplanTrigger />
        <AssistantDraft
          onReview={() => {
            usePlanStore.getState().clearAIFlag();
            goTo(blockReason ? "plan" : "review");
          }}
        />
      </div>
    );
  }

  const status = record ? planDisplayStatus(record) : "draft";
  const isOwner = ownsPlan(record);
  const Body: ComponentType<StepBodyProps> | undefined = bodies[step];
  const narrowNext = NARROW_NEXT[section];
  const plan = record ?? { id: activePlanId, meta, levels, gasMixes, config: usePlanStore.getState().config, variations: [] };

  return (
    <div className="planner-page">
      <ReplanTrigger />
      <PageHeader
        title={
          <>
            {planDisplayName(meta)}
            <StatusBadge status={status} />
          </>
        }
        onEditTitle={isOwner && onEditDetails ? () => onEditDetails(plan) : undefined}
        editLabel="Edit plan details"
        meta={narrow ? compactHeaderVitals(summary ?? record?.summary ?? null, levels) : planHeaderMeta(meta) || undefined}
        metrics={metrics}
        actions={<HeaderActions plan={plan} step={step} />}
        tabs={
          <nav className="planner-steps" aria-label="Planner steps">
            {PLANNER_STEPS.map((entry) => {
              const blocked = step === "plan" && entry.step !== "plan" && blockReason !== null;
              return (
                <button
                  key={entry.step}
                  type="button"
                  className={`planner-steps__step${entry.step === step ? " planner-steps__step--active" : ""}`}
                  aria-current={entry.step === step ? "step" : undefined}
                  disabled={blocked}
                  title={blocked ? blockReason! : undefined}
                  onClick={() => goTo(entry.step)}
                >
                  {entry.label}
                </button>
              );
            })}
          </nav>
        }
      />
      {step === "plan" && (blockReason !== null || planError !== null) ? (
        <div className="planner-block-reason" role="status">
          {planError !== null ? <p className="planner-block-reason__text">{planError}</p> : null}
          {blockReason !== null && blockReason !== planError ? <p className="planner-block-reason__text">{blockReason}</p> : null}
        </div>
      ) : null}
      {step === "plan" && isOwner && status === "finalized" ? <p className="planner-notice" role="note">{FINALIZED_OWNER_NOTICE}</p> : null}
      {step === "plan" && isOwner && status === "completed" ? <p className="planner-notice" role="note">{COMPLETED_OWNER_NOTICE}</p> : null}
      {step !== "save" ? <UnknownAlgorithmNotice canChoose={isOwner} /> : null}
      <div className="planner-step" data-step={step}>
        {Body ? <Body goTo={goTo} /> : null}
      </div>
      {step === "plan" && narrow ? (
        <div className="planner-step__next">
          {narrowNext ? (
            <Button variant="secondary" onClick={() => usePlanStore.getState().setPlannerActiveSection(narrowNext.section!)}>
              {narrowNext.label}
            </Button>
          ) : (
            <Button variant="primary" disabled={blockReason !== null} title={blockReason ?? undefined} onClick={() => goTo("review")}>
              Review plan
            </Button>
          )}
        </div>
      ) : null}
    </div>
  );
}
