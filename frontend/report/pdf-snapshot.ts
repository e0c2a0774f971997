// The bridge from the plan store to the PDF export: the snapshot the report model is built from
// and the export's view of the results (scenario run, block reason).
import type { StoreApi } from "zustand";

import type { PlanStore } from "../planner/plan-store";
import { displayedDiveSteps, displayedPlannerSteps, displayedSummary, displayedWarnings } from "../results/plan-results";
import type { PdfExportHost } from "./pdf-export";
import { planReportModel, type PlanReportSnapshot, type ReportSettingsGroup, type ReportTeamRow, type ReportUser } from "./pdf-model";
import type { PlanWarning } from "../planner/engine-types";

/** The texts of the finalize step the document repeats. */
export interface PdfReportTexts {
  designation: string;
  algorithmLabel: string;
  settingsGroups: readonly ReportSettingsGroup[];
}

/** The plan store's state as the report model reads it. */
export function pdfReportSnapshot(state: PlanStore, texts: PdfReportTexts, now = new Date()): PlanReportSnapshot {
  const meta = state.planMeta;
  return {
    meta: { name: meta?.name, date: meta?.date, time: meta?.time, location: meta?.location, notes: meta?.notes, invitees: meta?.invitees as PlanReportSnapshot["meta"]["invitees"] },
    levels: (state.levels ?? []).map((level) => ({ depthM: level.depth, bottomTimeMin: level.bottomTime, label: level.label })),
    mixes: state.gasMixes ?? [],
    algorithm: state.config?.algorithm ?? "",
    steps: displayedDiveSteps(state),
    rows: displayedPlannerSteps(state),
    summary: displayedSummary(state),
    hybridOutput: state.hybridOutput,
    gfSolverOutput: state.gfSolverOutput,
    bailoutResult: state.bailoutOutput,
    planWarnings: displayedWarnings(state) as PlanWarning[],
    storeWarnings: state.warnings ?? [],
    designation: texts.designation,
    algorithmLabel: texts.algorithmLabel,
    settingsGroups: texts.settingsGroups,
    generatedAt: now,
  };
}

export interface PdfHostOptions {
  texts: (state: PlanStore) => PdfReportTexts;
  blockReason: (state: PlanStore) => string | null;
  user?: () => ReportUser | null;
  /** The readiness rows; given only when the plan has more than one member. */
  teamRows?: () => readonly ReportTeamRow[] | null;
}

/** Resolves once the store's scenario run is over. */
function scenarioRunOver(store: StoreApi<PlanStore>): Promise<void> {
  return new Promise((resolve) => {
    if (!store.getState().bailoutLoading) return resolve();
    const stop = store.subscribe((state) => {
      if (!state.bailoutLoading) {
        stop();
        resolve();
      }
    });
  });
}

/** The export's view of a plan store. */
export function pdfExportHost(store: StoreApi<PlanStore>, options: PdfHostOptions): PdfExportHost {
  return {
    blockReason: () => options.blockReason(store.getState()),
    hasResultRows: () => displayedPlannerSteps(store.getState()).length > 0,
    hasBailoutResult: () => store.getState().bailoutOutput !== null,
    scenarioRunInFlight: () => (store.getState().bailoutLoading ? scenarioRunOver(store) : null),
    startScenarioRun: () => store.getState().runBailout(),
    buildModel: () => {
      const state = store.getState();
      return planReportModel(pdfReportSnapshot(state, options.texts(state)), options.user?.() ?? null, options.teamRows?.() ?? null);
    },
  };
}
