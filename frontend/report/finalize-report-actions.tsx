// "Export PDF" and "View report" in the finalize step's action slot, for owner and member alike;
// both refuse while the plan's schedule does not match its inputs, with the same reason as signing off.
import { useEffect, useState } from "react";
import { useStore } from "zustand";
import type { StoreApi } from "zustand";

import { useAuthStore } from "../account";
import { Button } from "../common-ui/button";
import { planDisplayStatus, type PlanRecord } from "../planner/plan-model";
import type { PlanStore } from "../planner/plan-store";
import { registerFinalizeAction, type FinalizeActionProps } from "../results/finalize-actions";
import { reportAlgorithmLabel, reportSettingsGroups, type ReadinessRow } from "../results/review-model";
import { currentScheduleBlockReason } from "../results/review-warnings";
import { EXPORTING_TEXT, exportPlanPdf, pdfExportStore } from "./pdf-export";
import type { ReportTeamRow as PdfTeamRow } from "./pdf-model";
import { pdfExportHost } from "./pdf-snapshot";
import { PlanReportFromStore } from "./plan-report";
import { planDesignation, type ReportPlanStatus, type ReportTeamRow, type ReportUser } from "./report-texts";

/** Readiness rows as the report's and the document's team tables read them. */
export function reportTeamRows(rows: readonly ReadinessRow[] | null): (ReportTeamRow & PdfTeamRow)[] | null {
  if (!rows || rows.length <= 1) return null;
  return rows.map((row) => {
    const owner = row.role === "owner";
    return { name: row.name, role: row.roleLabel, ready: row.ready, owner, isOwner: owner, readyAt: row.readyTime };
  });
}

function openRecord(state: Pick<PlanStore, "plans" | "activePlanId">): PlanRecord | undefined {
  return state.plans.find((plan) => plan.id === state.activePlanId);
}

function reportStatus(state: Pick<PlanStore, "plans" | "activePlanId">): ReportPlanStatus {
  const record = openRecord(state);
  return record ? planDisplayStatus(record) : "draft";
}

function useReportUser(): ReportUser | null {
  const user = useStore(useAuthStore, (state) => state.user);
  return user ? { firstName: user.firstName, lastName: user.lastName, email: user.email } : null;
}

function ExportPdfAction({ store, blockReason, teamRows }: FinalizeActionProps) {
  const exporting = useStore(pdfExportStore, (state) => state.mark === "export");
  const user = useReportUser();
  const onExport = () => {
    const host = pdfExportHost(store as StoreApi<PlanStore>, {
      texts: (state) => ({
        designation: planDesignation(reportStatus(state)),
        algorithmLabel: reportAlgorithmLabel(state.config),
        settingsGroups: reportSettingsGroups(state.config, state.gfSolverOutput, state.gasMixes),
      }),
      blockReason: () => currentScheduleBlockReason(store),
      user: () => user,
      teamRows: () => reportTeamRows(teamRows),
    });
    void exportPlanPdf(host);
  };
  return (
    <Button variant="secondary" icon="download" disabled={blockReason !== null || exporting} title={blockReason ?? undefined} onClick={onExport}>
      {exporting ? EXPORTING_TEXT : "Export PDF"}
    </Button>
  );
}

/** The export's failure (or refusal) under the actions. */
function ExportPdfError(_props: FinalizeActionProps) {
  const error = useStore(pdfExportStore, (state) => state.error);
  // An old failure does not follow the diver to another plan or a later visit.
  useEffect(() => () => pdfExportStore.setState({ error: null }), []);
  return error ? (
    <p className="finalize-actions__error" role="alert">
      {error}
    </p>
  ) : null;
}

function ViewReportAction({ store, blockReason, teamRows }: FinalizeActionProps) {
  const [open, setOpen] = useState(false);
  const status = useStore(store, reportStatus);
  const user = useReportUser();
  return (
    <>
      <Button variant="secondary" icon="book" disabled={blockReason !== null} title={blockReason ?? undefined} onClick={() => setOpen(true)}>
        View report
      </Button>
      {open ? (
        <PlanReportFromStore
          open
          onClose={() => setOpen(false)}
          store={store as StoreApi<PlanStore>}
          status={status}
          user={user}
          teamRows={reportTeamRows(teamRows)}
        />
      ) : null}
    </>
  );
}

registerFinalizeAction({ id: "export-pdf", Action: ExportPdfAction, Below: ExportPdfError });
registerFinalizeAction({ id: "view-report", Action: ViewReportAction });
