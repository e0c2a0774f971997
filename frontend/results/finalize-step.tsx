// The planner's Finalize step: the open warnings with their acknowledgements, the plan's name and
// notes, its gases, date and parameters, the owner's sign-off or the member's "reviewed" mark, and
// the team's readiness. Nothing is signed off while the plan has no schedule that matches its inputs.
import "./review-extras.css";

import { useMemo, useState } from "react";
import { useStore } from "zustand";

import { Button } from "../common-ui/button";
import { Card } from "../common-ui/card";
import { TextArea, TextField } from "../common-ui/text-field";
import { planDisplayName, readPlanStatus, UNTITLED_PLAN } from "../planner/plan-model";
import { currentPlanSession } from "../planner/plan-session";
import { usePlanStore } from "../planner/plan-store";
import { ownsPlan } from "../planner/planner-page";
import { registerStepBody, type StepBodyProps } from "../planner/planner-slots";
import { useFinalizeActions } from "./finalize-actions";
import { scenarioCriticalItems, scenarioRunFailedItem, SCENARIOS_PENDING_TEXT, type ScenarioCriticalItem } from "./finalize-scenarios";
import { useScenarioTrigger } from "./plan-triggers";
import {
  ACKNOWLEDGE_TEXT,
  acknowledgementsOpen,
  advisoriesAcknowledgeLabel,
  advisoriesKey,
  finalizeDateText,
  finalizeGasDetail,
  finalizeGasOrder,
  finalizeWarningsTitle,
  MEMBER_FINALIZE_SUBTITLE,
  OWNER_FINALIZE_SUBTITLE,
  reportSettingsGroups,
  unreviewedText,
  warningCounts,
  type ReviewWarning,
} from "./review-model";
import type { ReviewStore } from "./review-tabs";
import { usePlannedWarnings, useScheduleBlockReason, WarningItem } from "./review-warnings";
import { SettingsGroups } from "./settings-view";
import { useTeamReadiness, type TeamReadiness } from "./team-readiness";

interface WarningsSectionProps {
  warnings: readonly ReviewWarning[];
  /** The scenarios with criticals of their own, each one critical item. */
  scenarios: readonly ScenarioCriticalItem[];
  onShowScenario(id: string): void;
  /** Checkboxes are offered to the owner of a plan not yet finalized. */
  acknowledging: boolean;
  acknowledged: ReadonlySet<string>;
  onAcknowledge(key: string, on: boolean): void;
  onFix(): void;
}

function Acknowledgement({ label, checked, onChange, spoken }: { label: string; checked: boolean; onChange(on: boolean): void; spoken?: string }) {
  return (
    <label className="finalize-ack">
      <input type="checkbox" checked={checked} aria-label={spoken} onChange={(event) => onChange(event.target.checked)} />
      <span>{label}</span>
    </label>
  );
}

function WarningsSection({ warnings, scenarios, onShowScenario, acknowledging, acknowledged, onAcknowledge, onFix }: WarningsSectionProps) {
  const own = warningCounts(warnings);
  const counts = { ...own, critical: own.critical + scenarios.length };
  const title = finalizeWarningsTitle(counts);
  if (!title) return null;
  const critical = warnings.filter((warning) => warning.severity === "error");
  const advisories = warnings.filter((warning) => warning.severity === "warning");
  const setKey = advisoriesKey(warnings);
  return (
    <section className={`finalize-warnings${counts.critical > 0 ? " finalize-warnings--critical" : ""}`} aria-label={title}>
      <div className="finalize-warnings__head">
        <h3 className="finalize-warnings__title">{title}</h3>
        <Button variant="secondary" small icon="edit" onClick={onFix}>
          Fix in Plan
        </Button>
      </div>
      <ul className="warning-list">
        {critical.map((warning) => (
          <WarningItem key={warning.key} warning={warning} tag="Critical">
            {acknowledging ? (
              <Acknowledgement
                label="I acknowledge this critical warning"
                spoken={`Acknowledge: ${warning.message}`}
                checked={acknowledged.has(warning.key)}
                onChange={(on) => onAcknowledge(warning.key, on)}
              />
            ) : null}
          </WarningItem>
        ))}
        {scenarios.map((item) => (
          <WarningItem key={item.key} warning={{ key: item.key, severity: "error", message: item.message }} tag="Critical">
            <button type="button" className="finalize-scenario-link" onClick={() => onShowScenario(item.id)}>
              Show in Review
            </button>
            {acknowledging ? (
              <Acknowledgement
                label="I acknowledge this scenario's critical warnings"
                spoken={`Acknowledge: ${item.message}`}
                checked={acknowledged.has(item.key)}
                onChange={(on) => onAcknowledge(item.key, on)}
              />
            ) : null}
          </WarningItem>
        ))}
        {advisories.map((warning) => (
          <WarningItem key={warning.key} warning={warning} tag="Advisory" />
        ))}
      </ul>
      {acknowledging && advisories.length > 0 ? (
        <Acknowledgement label={advisoriesAcknowledgeLabel(advisories.length)} checked={acknowledged.has(setKey)} onChange={(on) => onAcknowledge(setKey, on)} />
      ) : null}
    </section>
  );
}

function TeamReadinessList({ readiness }: { readiness: TeamReadiness }) {
  if (readiness.rows.length <= 1) return null;
  return (
    <Card title="Team Readiness" icon="user" className="team-readiness">
      <ul className="team-readiness__rows">
        {readiness.rows.map((row) => (
          <li key={row.userId} className={`team-readiness__row${row.ready ? " team-readiness__row--ready" : ""}`}>
            <span className="team-readiness__name">
              {row.name || "-"}
              {row.isSelf ? <span className="result-pill team-readiness__you">You</span> : null}
            </span>
            <span className="team-readiness__role">{row.roleLabel}</span>
            <span className="team-readiness__state">{row.ready ? (row.readyTime ? `Ready · ${row.readyTime}` : "Ready") : "Awaiting review"}</span>
          </li>
        ))}
      </ul>
    </Card>
  );
}

export interface FinalizeStepProps extends Partial<StepBodyProps> {
  store?: ReviewStore;
  /** The signed-in session; the plan sync's by default. */
  session?: { token: string | null; userId: string | null } | null;
}

export function FinalizeStep({ store = usePlanStore, goTo, session = currentPlanSession() }: FinalizeStepProps) {
  const record = useStore(store, (state) => state.plans.find((plan) => plan.id === state.activePlanId));
  const meta = useStore(store, (state) => state.planMeta);
  const gasMixes = useStore(store, (state) => state.gasMixes);
  const config = useStore(store, (state) => state.config);
  const gfSolver = useStore(store, (state) => state.gfSolverOutput);
  // The planned dive's own list, whatever the review last focused, and every scenario's criticals.
  const warnings = usePlannedWarnings();
  useScenarioTrigger(store);
  const bailoutOutput = useStore(store, (state) => state.bailoutOutput);
  const bailoutLoading = useStore(store, (state) => state.bailoutLoading);
  const rebreather = config.ccrMode === true;
  const bailoutError = useStore(store, (state) => state.bailoutError);
  const scenarios = useMemo(
    () => (bailoutError ? [scenarioRunFailedItem(bailoutError)] : scenarioCriticalItems(bailoutOutput, rebreather)),
    [bailoutOutput, bailoutError, rebreather],
  );
  const blockReason = useScheduleBlockReason(store);
  const slotActions = useFinalizeActions();
  const planId = record?.id ?? null;

  // Name, notes and acknowledgements belong to the plan shown; another plan starts afresh.
  const [shown, setShown] = useState<{ planId: string | null; name: string; notes: string; acknowledged: Set<string> }>(() => ({
    planId,
    name: meta?.name ?? "",
    notes: meta?.notes ?? "",
    acknowledged: new Set(),
  }));
  if (shown.planId !== planId) setShown({ planId, name: meta?.name ?? "", notes: meta?.notes ?? "", acknowledged: new Set() });

  const owner = ownsPlan(record);
  const finalized = readPlanStatus(record?.status) === "finalized";
  const readiness = useTeamReadiness({
    token: session?.token ?? null,
    serverPlanId: record?.serverPlanId,
    ownUserId: session?.userId ?? null,
    active: true,
    planFinalized: finalized,
  });

  const acknowledgeOpen =
    acknowledgementsOpen(warnings, shown.acknowledged, finalized) || (!finalized && scenarios.some((item) => !shown.acknowledged.has(item.key)));
  // A scenario still being planned may yet bring a critical item.
  const finalizeReason = finalized ? null : (blockReason ?? (bailoutLoading ? SCENARIOS_PENDING_TEXT : acknowledgeOpen ? ACKNOWLEDGE_TEXT : null));

  const acknowledge = (key: string, on: boolean) =>
    setShown((previous) => {
      const acknowledged = new Set(previous.acknowledged);
      if (on) acknowledged.add(key);
      else acknowledged.delete(key);
      return { ...previous, acknowledged };
    });

  const toggleFinalized = () => {
    const state = store.getState();
    const current = state.plans.find((plan) => plan.id === state.activePlanId);
    if (!current || !state.planMeta) return;
    const trimmed = shown.name.trim();
    const name = trimmed === "" ? state.planMeta.name : trimmed;
    // The status first: the meta change is what sends the plan, and it must carry the new status.
    state.setPlanStatus(current.id, finalized ? "draft" : "finalized");
    state.setPlanMeta({ ...state.planMeta, name, notes: shown.notes });
    setShown((previous) => ({ ...previous, name }));
    void readiness.refetch();
  };

  const date = finalizeDateText(meta?.date, meta?.time);
  const location = (meta?.location ?? "").trim();
  const slot = { store, blockReason, teamRows: readiness.rows.length > 1 ? readiness.rows : null };
  const memberReady = readiness.ownReady;

  return (
    <div className="finalize-step">
      <header className="finalize-step__head">
        <h2 className="finalize-step__title">Finalize Plan</h2>
        <p className="finalize-step__subtitle">{owner ? OWNER_FINALIZE_SUBTITLE : MEMBER_FINALIZE_SUBTITLE}</p>
      </header>

      <WarningsSection
        warnings={warnings}
        scenarios={scenarios}
        onShowScenario={(id) => {
          void store.getState().setSelectedBailoutId(id);
          goTo?.("review");
        }}
        acknowledging={owner && !finalized}
        acknowledged={shown.acknowledged}
        onAcknowledge={acknowledge}
        onFix={() => goTo?.("plan")}
      />

      <Card title="Plan Details" className="finalize-details">
        {owner ? (
          <>
            <TextField
              label="Plan Name"
              placeholder="e.g. Blue Hole 40m Tech"
              value={shown.name}
              onChange={(event) => setShown({ ...shown, name: event.target.value })}
            />
            <TextArea
              label="Notes"
              rows={4}
              placeholder="Site conditions, team notes, equipment reminders…"
              value={shown.notes}
              onChange={(event) => setShown({ ...shown, notes: event.target.value })}
            />
          </>
        ) : (
          <>
            <p className="finalize-details__name">{meta?.name?.trim() ? planDisplayName(meta) : UNTITLED_PLAN}</p>
            {meta?.notes?.trim() ? <p className="finalize-details__notes">{meta.notes}</p> : null}
          </>
        )}
        <ul className="finalize-gases" aria-label="Gases">
          {finalizeGasOrder(gasMixes).map((mix) => (
            <li key={mix.id} className="finalize-gas">
              <span className="finalize-gas__dot" style={{ background: mix.color }} aria-hidden="true" />
              <span className="finalize-gas__name">{mix.name}</span>
              <span className="finalize-gas__detail">{finalizeGasDetail(mix)}</span>
            </li>
          ))}
        </ul>
        {date || location ? (
          <dl className="finalize-when">
            {date ? (
              <div>
                <dt>Date</dt>
                <dd>{date}</dd>
              </div>
            ) : null}
            {location ? (
              <div>
                <dt>Location</dt>
                <dd>{location}</dd>
              </div>
            ) : null}
          </dl>
        ) : null}
      </Card>

      <Card title="Parameters" className="finalize-parameters">
        <SettingsGroups groups={reportSettingsGroups(config, gfSolver, gasMixes)} />
      </Card>

      <div className="finalize-actions">
        {owner && finalized ? <p className="finalize-actions__note plan-badge plan-badge--ok">Finalized</p> : null}
        {slotActions.map(({ id, Action }) => (
          <Action key={id} {...slot} />
        ))}
        {owner ? (
          <Button variant={finalized ? "secondary" : "primary"} disabled={finalizeReason !== null} title={finalizeReason ?? undefined} onClick={toggleFinalized}>
            {finalized ? "Unfinalize" : "Finalize plan"}
          </Button>
        ) : (
          <Button
            variant={memberReady ? "secondary" : "primary"}
            disabled={readiness.marking || (!memberReady && blockReason !== null)}
            title={!memberReady && blockReason ? blockReason : undefined}
            onClick={() => void readiness.markReady(!memberReady)}
          >
            {memberReady ? "Ready · Tap to withdraw" : "Mark as Reviewed"}
          </Button>
        )}
      </div>
      {owner && finalizeReason ? <p className="finalize-actions__reason">{finalizeReason}</p> : null}
      {!owner && !memberReady && blockReason ? <p className="finalize-actions__reason">{blockReason}</p> : null}
      {owner && finalized && readiness.unready > 0 ? <p className="finalize-actions__unreviewed">{unreviewedText(readiness.unready)}</p> : null}
      {slotActions.map(({ id, Below }) => (Below ? <Below key={id} {...slot} /> : null))}

      <TeamReadinessList readiness={readiness} />
    </div>
  );
}

registerStepBody("save", ({ goTo }) => <FinalizeStep goTo={goTo} />);
