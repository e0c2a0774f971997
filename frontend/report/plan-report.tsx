// The printable plan report: a full-window dialog with the cover, the numbered sections and the
// footer, printed through the web view's print dialog in the light theme.
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useStore, type StoreApi } from "zustand";

import { Button } from "../common-ui/button";
import { Modal } from "../common-ui/modal";
import { applyTheme, type ResolvedTheme } from "../common-ui/theme";
import type {
  BailoutScenario,
  CcrBailoutResult,
  GasWaypointRow,
  GfSolverOutput,
  HybridOutput,
  LostGasScenario,
  PlanSummary,
  RuntimeRow,
} from "../planner/engine-types";
import type { PlanGasMix, PlanLevel, PlanMeta, PlannerConfig, PlanRecord } from "../planner/plan-model";
import { usePlanStore, type PlanStore } from "../planner/plan-store";
import { useScenarioTrigger } from "../results/plan-triggers";
import { gasCylinders } from "../planner/plan-model";
import { toChartStep, type ChartStep } from "../results/chart-step";
import { DiveProfileChart } from "../results/dive-profile-chart";
import { gasMixLabel, planGasColours } from "../results/gas-colours";
import { HybridFrontierCard } from "../results/analysis-views";
import { GasLedgerView } from "../results/gas-ledger-view";
import { displayedDiveSteps, displayedPlannerSteps, displayedSummary, displayedWarnings, type HeldWarning, type PlanResultState } from "../results/plan-results";
import { reportAlgorithmLabel, reportSettingsGroups, type SettingsGroup } from "../results/review-model";
import { ScheduleTable } from "../results/schedule-table";
import { tissueColumns } from "../results/tissue-columns";
import { TissueGraph } from "../results/tissue-graph";
import { tissueLimitKind } from "../results/tissue-panel";
import {
  britishGeneratedTime,
  britishPlanDate,
  coverFigures,
  gfSolverFigures,
  MISSING,
  oneDecimalText,
  oxygenFailureGas,
  planDesignation,
  reportMetaLine,
  reportPlanName,
  reportWarnings,
  SAFETY_SENTENCE,
  scenarioGasRequired,
  scenarioTts,
  sectionEyebrow,
  teamTable,
  wholeText,
  type ReportPlanStatus,
  type ReportTeamRow,
  type ReportUser,
  type ReportWarningsBlock,
} from "./report-texts";
// The analysis views and the tissue graph the report reuses are styled there.
import "../results/results.css";
import "./plan-report.css";

/** The advanced schedule's columns the report prints. */
export const REPORT_SCHEDULE_COLUMNS = ["depth", "phase", "duration", "runtime", "gas", "ppo2", "density", "end", "ceiling", "cns", "otu"] as const;

export interface PlanReportData {
  meta: PlanMeta;
  status?: ReportPlanStatus | null;
  levels: readonly PlanLevel[];
  gasMixes: readonly PlanGasMix[];
  rebreather: boolean;
  algorithmLabel: string;
  steps: readonly ChartStep[];
  waypoints?: readonly GasWaypointRow[] | null;
  summary: PlanSummary | null;
  bailout?: CcrBailoutResult | null;
  planWarnings?: readonly HeldWarning[] | null;
  storeWarnings?: readonly string[] | null;
  config: Partial<PlannerConfig>;
  settingsGroups: readonly SettingsGroup[];
  hybridOutput?: HybridOutput | null;
  gfSolverOutput?: GfSolverOutput | null;
  /** The engine's rows of the shown plan, which carry the tissues. */
  rows?: readonly RuntimeRow[] | null;
}

/** The report's inputs from the open plan and the result half of the plan store. */
export function planReportData(
  plan: Pick<PlanRecord, "meta" | "levels" | "gasMixes" | "config">,
  state: PlanResultState,
  status?: ReportPlanStatus | null,
): PlanReportData {
  const summary = displayedSummary(state);
  const config = plan.config ?? {};
  return {
    meta: plan.meta,
    status,
    levels: plan.levels,
    gasMixes: plan.gasMixes,
    rebreather: Boolean(config.ccrMode),
    algorithmLabel: reportAlgorithmLabel(config),
    steps: displayedDiveSteps(state),
    waypoints: summary?.levelGasLedger ?? null,
    summary,
    bailout: state.bailoutOutput,
    planWarnings: displayedWarnings(state),
    storeWarnings: state.warnings,
    config,
    settingsGroups: reportSettingsGroups(config, state.gfSolverOutput, plan.gasMixes),
    hybridOutput: state.hybridOutput,
    gfSolverOutput: state.gfSolverOutput,
    rows: displayedPlannerSteps(state),
  };
}

export interface PlanReportProps {
  open: boolean;
  onClose: () => void;
  data: PlanReportData;
  user?: ReportUser | null;
  teamRows?: readonly ReportTeamRow[] | null;
  /** The print call; the window's own by default. A returned promise holds the light theme until it settles. */
  print?: () => void | Promise<void>;
}

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

const currentTheme = (): ResolvedTheme => (document.documentElement.getAttribute("data-theme") === "light" ? "light" : "dark");

/** Prints in the light theme and puts the reader's theme back afterwards, also for the browser's own menu. */
export function usePrintTheme(active: boolean) {
  const saved = useRef<ResolvedTheme | null>(null);
  const toLight = () => {
    if (saved.current === null) saved.current = currentTheme();
    applyTheme("light");
  };
  const restore = () => {
    if (saved.current !== null) applyTheme(saved.current);
    saved.current = null;
  };
  useEffect(() => {
    if (!active) return;
    window.addEventListener("beforeprint", toLight);
    window.addEventListener("afterprint", restore);
    return () => {
      window.removeEventListener("beforeprint", toLight);
      window.removeEventListener("afterprint", restore);
    };
  }, [active]);
  return { toLight, restore };
}

function Section({ id, eyebrow, title, children, intro }: { id: string; eyebrow: string; title: string; intro?: string; children: ReactNode }) {
  return (
    <section className="report-section" aria-labelledby={id}>
      <p className="report-eyebrow">{eyebrow}</p>
      <h2 id={id} className="report-section__title">{title}</h2>
      {intro && <p className="report-intro">{intro}</p>}
      {children}
    </section>
  );
}

function SubHeading({ eyebrow, title, intro }: { eyebrow: string; title: string; intro?: string }) {
  return (
    <div className="report-subheading">
      <p className="report-eyebrow">{eyebrow}</p>
      <h3 className="report-subheading__title">{title}</h3>
      {intro && <p className="report-intro">{intro}</p>}
    </div>
  );
}

function FigureStrip({ figures }: { figures: readonly { label: string; value: string }[] }) {
  return (
    <dl className="report-figures">
      {figures.map((figure) => (
        <div key={figure.label} className="report-figure">
          <dt>{figure.label}</dt>
          <dd>{figure.value}</dd>
        </div>
      ))}
    </dl>
  );
}

function Table({ label, headers, rows, className }: { label: string; headers: readonly string[]; rows: readonly (readonly ReactNode[])[]; className?: string }) {
  // A wide table scrolls on its own on a phone rather than squeezing its cells letter by letter.
  return (
    <div className="report-table-wrap">
      <table className={`report-table${className ? ` ${className}` : ""}`} aria-label={label}>
        <thead>
          <tr>{headers.map((header) => <th key={header} scope="col">{header}</th>)}</tr>
        </thead>
        <tbody>
          {rows.map((row, r) => (
            <tr key={r}>{row.map((cell, c) => <td key={c}>{cell}</td>)}</tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

const BAILOUT_INTRO =
  "Open-circuit escapes from the loop: each scenario bails at its stated point onto the named cylinder subset, and carries its own decompression and gas requirement.";
const LOSS_INTRO = "Each scenario re-plans the whole dive with the named cylinders unavailable for all of it: the conservative reading of a lost gas.";
const OVERRUN_INTRO =
  "The dive re-planned with the bottom stayed longer and deeper than planned. Each overrun carries its own schedule and its own bailout or loss-of-deco set. These are the figures that size team cylinders.";
const OXYGEN_INTRO =
  "What the dive becomes after the oxygen supply fails at each planned failure point. A spanned or bounded gas figure is the honest answer, not a midpoint.";
export const OVERRUN_UNRESOLVED = "The engine could not resolve this overrun into a schedule.";

function bailoutTable(label: string, scenarios: readonly BailoutScenario[], mixes: readonly PlanGasMix[]) {
  return (
    <Table
      label={label}
      headers={["Scenario", "Bail Point", "TTS", "Gas Required"]}
      rows={scenarios.map((s) => [
        s.label,
        `${wholeText(s.bailoutAtMin)} min @ ${oneDecimalText(s.bailoutDepthM)} m`,
        scenarioTts(s.output?.summary),
        scenarioGasRequired(mixes, s.output?.summary?.gasConsumption),
      ])}
    />
  );
}

function lossTable(label: string, scenarios: readonly LostGasScenario[], mixes: readonly PlanGasMix[]) {
  return (
    <Table
      label={label}
      headers={["Scenario", "TTS", "Gas Required"]}
      rows={scenarios.map((s) => [s.label, scenarioTts(s.output?.summary), scenarioGasRequired(mixes, s.output?.summary?.gasConsumption)])}
    />
  );
}

function cylinderText(mix: PlanGasMix): string {
  const set = gasCylinders(mix);
  if (!set.sizeL) return set.count > 1 ? `× ${set.count}` : MISSING;
  return set.count > 1 ? `${set.sizeL} L × ${set.count}` : `${set.sizeL} L`;
}

function limitText(value: number | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? `${value.toFixed(2)} bar` : MISSING;
}

function WarningsList({ block }: { block: ReportWarningsBlock }) {
  const item = (line: { label: string; message: string; time: string | null }, key: number) => (
    <li key={key} className="report-warning">
      <span className="report-warning__label">{line.label}</span> <span>{line.message}</span>
      {line.time && <span className="report-warning__time"> {line.time}</span>}
    </li>
  );
  return (
    <>
      {block.lines.length > 0 && <ul className="report-warnings">{block.lines.map(item)}</ul>}
      {block.notes.length > 0 && (
        <>
          <h3 className="report-subheading__title">Notes</h3>
          <ul className="report-warnings">{block.notes.map(item)}</ul>
        </>
      )}
    </>
  );
}

/** A text as a CSS string literal: quotes, backslashes and line breaks escaped. */
export function cssString(text: string): string {
  return `"${text.replace(/[\\"]/g, "\\$&").replace(/[\r\n\f]+/g, " ").replace(/</g, "\\3c ")}"`;
}

/** The footer of every printed page, in the page's bottom margin. */
export function pageFooterStyle(name: string, date: string): string {
  const box = (where: string, text: string, align: string) =>
    `@bottom-${where}{content:${cssString(text)};font:9px/1.2 system-ui,sans-serif;color:#46586f;text-align:${align};vertical-align:top;padding-top:4mm}`;
  return `@media print{@page{${box("left", name, "left")}${box("center", date, "center")}${box("right", "Generated by Benthorix", "right")}}}`;
}

interface SectionEntry {
  key: string;
  title: string;
  intro?: string;
  body: ReactNode;
}

/** The report's document: cover, numbered sections and footer. */
export function PlanReportDocument({ data, user, teamRows, generatedAt }: { data: PlanReportData; user?: ReportUser | null; teamRows?: readonly ReportTeamRow[] | null; generatedAt: Date }) {
  const { meta, summary, gasMixes: mixes, bailout } = data;
  const name = reportPlanName(meta.name);
  const colours = useMemo(() => planGasColours(mixes), [mixes]);
  const team = teamTable(teamRows, user, meta.invitees);
  const figures = coverFigures(summary, data.algorithmLabel);
  const warnings = reportWarnings(data.planWarnings, data.storeWarnings);
  const notes = meta.notes?.trim();

  const sections: SectionEntry[] = [];
  if (data.steps.length) {
    sections.push({
      key: "profile",
      title: "Dive Profile",
      body: (
        <>
          <div className="report-chart">
            <DiveProfileChart steps={data.steps} animate={false} hideZoomControls initialZoom="fit" gasColors={colours} showMaxDepth showLegend height={300} />
          </div>
          <SubHeading eyebrow="Profile" title="Levels" />
          <Table
            label="Levels"
            headers={["Depth", "Bottom Time", "Label"]}
            rows={data.levels.map((level) => [wholeText(level.depth, " m"), wholeText(level.bottomTime, " min"), level.label?.trim() || MISSING])}
          />
        </>
      ),
    });
  } else if (data.levels.length) {
    sections.push({
      key: "levels",
      title: "Levels",
      body: (
        <Table
          label="Levels"
          headers={["Depth", "Bottom Time", "Label"]}
          rows={data.levels.map((level) => [wholeText(level.depth, " m"), wholeText(level.bottomTime, " min"), level.label?.trim() || MISSING])}
        />
      ),
    });
  }
  if (data.steps.length) {
    sections.push({
      key: "schedule",
      title: "Decompression Schedule",
      body: (
        <>
          <div className="report-advanced">
            <ScheduleTable steps={data.steps} preset="advanced" columns={REPORT_SCHEDULE_COLUMNS} waypoints={data.waypoints} warnings={data.planWarnings} label="Decompression Schedule" />
          </div>
          <SubHeading eyebrow="Schedule" title="Dive Slate" />
          <ScheduleTable steps={data.steps} preset="slate" label="Dive Slate" />
        </>
      ),
    });
  }
  if (bailout?.scenarios?.length) {
    sections.push({ key: "bailout", title: "Bailout Scenarios", intro: BAILOUT_INTRO, body: bailoutTable("Bailout Scenarios", bailout.scenarios, mixes) });
  }
  if (bailout?.lossOfDeco?.length) {
    sections.push({ key: "loss", title: "Loss of Deco Gas", intro: LOSS_INTRO, body: lossTable("Loss of Deco Gas", bailout.lossOfDeco, mixes) });
  }
  const overruns = bailout?.overruns ?? [];
  const contingencies = bailout?.contingencies ?? [];
  if (overruns.length || contingencies.length) {
    const worst = (id: string) =>
      [id === bailout?.worstDecoScenarioId ? "worst deco" : null, id === bailout?.worstGasScenarioId ? "worst gas" : null].filter(Boolean).join(" · ");
    sections.push({
      key: "contingency",
      title: "Contingency Plans",
      body: (
        <>
          {overruns.length > 0 && (
            <>
              <p className="report-intro">{OVERRUN_INTRO}</p>
              <Table
                label="Overruns"
                headers={["Scenario", "Runtime", "TTS", "Gas Required"]}
                rows={overruns.map((o) => [
                  `Overrun ${o.label}`,
                  o.output?.summary && !o.output.summary.unresolvable ? wholeText(o.output.summary.totalRuntimeMin, " min") : MISSING,
                  scenarioTts(o.output?.summary),
                  scenarioGasRequired(mixes, o.output?.summary?.gasConsumption),
                ])}
              />
              {overruns.map((o) => {
                const resolved = o.output?.summary && !o.output.summary.unresolvable && o.output.steps?.length;
                return (
                  <div key={o.id} className="report-overrun">
                    <h3 className="report-subheading__title">Overrun {o.label}</h3>
                    {resolved ? (
                      <ScheduleTable steps={o.output.steps.map(toChartStep)} preset="slate" label={`Overrun ${o.label} slate`} />
                    ) : (
                      <p className="report-intro">{OVERRUN_UNRESOLVED}</p>
                    )}
                    {o.bailouts?.length > 0 && (
                      <>
                        <SubHeading eyebrow="Gas" title="Bailout Scenarios" />
                        {bailoutTable(`Overrun ${o.label} bailout scenarios`, o.bailouts, mixes)}
                      </>
                    )}
                    {o.lossOfDeco?.length > 0 && (
                      <>
                        <SubHeading eyebrow="Gas" title="Loss of Deco Gas" />
                        {lossTable(`Overrun ${o.label} loss of deco gas`, o.lossOfDeco, mixes)}
                      </>
                    )}
                  </div>
                );
              })}
            </>
          )}
          {contingencies.length > 0 && (
            <div className="report-block">
              <SubHeading eyebrow="Physiology" title="Oxygen Failure" intro={OXYGEN_INTRO} />
              <Table
                label="Oxygen Failure"
                headers={["Scenario", "Failure Point", "TTS", "Gas Required"]}
                rows={contingencies.map((c) => {
                  const tags = worst(c.id);
                  return [
                    tags ? `${c.label} · ${tags}` : c.label,
                    `${wholeText(c.atMin)} min @ ${oneDecimalText(c.atDepthM)} m`,
                    scenarioTts(c.output?.summary),
                    oxygenFailureGas(c.detail?.gasFigures, mixes, c.output?.summary?.gasConsumption),
                  ];
                })}
              />
            </div>
          )}
        </>
      ),
    });
  }
  sections.push({
    key: "gas",
    title: "Gas Plan",
    body: (
      <>
        <Table
          label="Gas Plan"
          headers={["Name", "O₂%", "He%", "Use", "Switch Depth", "Cylinders", "Working Pressure", "OC ppO₂ Limit", "CCR ppO₂ Limit"]}
          rows={mixes.map((mix) => {
            const set = gasCylinders(mix);
            const swatch = colours[gasMixLabel(mix)] ?? mix.color;
            return [
              <span key="n" className="report-gas-name">
                <span className="report-swatch" style={{ background: swatch }} aria-hidden="true" />
                {mix.name?.trim() || gasMixLabel(mix)}
              </span>,
              wholeText(mix.o2),
              wholeText(mix.he),
              MISSING,
              typeof mix.switchDepth === "number" && mix.switchDepth > 0 ? wholeText(mix.switchDepth, " m") : MISSING,
              cylinderText(mix),
              set.workingPressureBar ? `${set.workingPressureBar} bar` : MISSING,
              limitText(mix.limitsOc?.maxPpO2Bar),
              limitText(mix.limitsCcr?.maxPpO2Bar),
            ];
          })}
        />
        {summary && <GasConsumption summary={summary} mixes={mixes} rebreather={data.rebreather} colours={colours} />}
      </>
    ),
  });
  sections.push({ key: "parameters", title: "Parameters & Settings", body: <ParametersSection data={data} /> });
  if (warnings?.ownSection) {
    sections.push({ key: "warnings", title: warnings.title, body: <WarningsList block={warnings} /> });
  }

  return (
    <article className="report-document">
      <header className="report-cover">
        <img className="report-logo u-brandmark" src="/logo.svg" alt="Benthorix" />
        <p className="report-eyebrow">Dive Plan</p>
        <h1 className="report-cover__name">{name}</h1>
        <p className="report-cover__meta">{reportMetaLine(meta)}</p>
        {figures.length > 0 && <FigureStrip figures={figures} />}
        {notes && <p className="report-notes">{notes}</p>}
        {team && (
          <div className="report-team">
            <SubHeading eyebrow="Team" title="Dive Team" />
            <Table label="Dive Team" headers={team.headers} rows={team.rows} />
          </div>
        )}
        <p className="report-designation">{planDesignation(data.status)}</p>
      </header>
      {sections.map((section, index) => (
        <Section key={section.key} id={`report-${section.key}`} eyebrow={sectionEyebrow(index)} title={section.title} intro={section.intro}>
          {section.body}
        </Section>
      ))}
      <footer className="report-footer">
        {warnings && !warnings.ownSection && (
          <div className="report-footer__warnings">
            <h3 className="report-subheading__title">{warnings.title}</h3>
            <WarningsList block={warnings} />
          </div>
        )}
        <p className="report-footer__brand">Generated by Benthorix</p>
        <p>{`Generated ${britishGeneratedTime(generatedAt)} · Plan date ${britishPlanDate(meta.date)}`}</p>
        <p className="report-footer__safety">{SAFETY_SENTENCE}</p>
      </footer>
      <style>{pageFooterStyle(name, britishPlanDate(meta.date))}</style>
    </article>
  );
}

const isHybrid = (algorithm: unknown) => algorithm === "hybrid" || algorithm === "hybrid-frontier";

/** The settings groups, then the model analyses and the tissues the plan has. */
function ParametersSection({ data }: { data: PlanReportData }) {
  const { config } = data;
  const gf = config.algorithm === "thalmann-gf-solver" ? gfSolverFigures(data.gfSolverOutput) : null;
  const columns = useMemo(() => tissueColumns(data.rows), [data.rows]);
  const limit = tissueLimitKind(config);
  return (
    <>
      <div className="report-settings">
        {data.settingsGroups.map((group, index) => (
          <div key={group.title} className="report-settings__group" role="group" aria-labelledby={`report-settings-${index}`}>
            <h3 id={`report-settings-${index}`} className="report-settings__title">{group.title}</h3>
            <dl className="report-settings__rows">
              {group.rows.map((row, index) => (
                <div key={`${row.label}-${index}`} className="report-settings__row">
                  <dt>{row.label}</dt>
                  <dd>{row.value}</dd>
                </div>
              ))}
            </dl>
          </div>
        ))}
      </div>
      {isHybrid(config.algorithm) && data.hybridOutput && (
        <div className="report-block">
          <SubHeading eyebrow="Models" title="Hybrid Frontier" />
          <HybridFrontierCard output={data.hybridOutput} selectable={false} />
        </div>
      )}
      {gf && (
        <div className="report-block">
          <SubHeading eyebrow="Models" title="GF Solver" />
          <FigureStrip figures={gf} />
        </div>
      )}
      {columns.length > 0 && (
        <div className="report-block report-tissues">
          <SubHeading eyebrow="Physiology" title="Tissue Saturation" />
          <TissueGraph
            columns={columns}
            limit={limit}
            gfLow={limit === "gf" ? config.gfLow : undefined}
            gfHigh={limit === "gf" ? config.gfHigh : undefined}
          />
        </div>
      )}
    </>
  );
}

function GasConsumption({ summary, mixes, rebreather, colours }: { summary: PlanSummary; mixes: readonly PlanGasMix[]; rebreather: boolean; colours: Record<string, string> }) {
  const ledger = summary.gasLedger ?? [];
  const budget = rebreather ? summary.ccrGasPlan : undefined;
  if (!ledger.length && !budget) return null;
  const oxygen = mixes.find((mix) => Math.round(mix.o2) === 100 && Math.round(mix.he) === 0);
  const swatch = (colour: string | undefined) => (colour ? <span className="report-swatch" style={{ background: colour }} aria-hidden="true" /> : null);
  return (
    <>
      <SubHeading eyebrow="Gas" title="Gas Consumption" />
      {ledger.length > 0 && (
        <GasLedgerView entries={ledger} gasMixes={mixes.map((mix) => ({ ...mix, color: colours[gasMixLabel(mix)] ?? mix.color }))} />
      )}
      {budget && (
        <div className="report-block">
          <Table
            label="CCR gas"
            headers={["Gas", "Required", "Available", "Sufficiency"]}
            rows={[
              [
                <span key="o">{swatch(oxygen ? colours[gasMixLabel(oxygen)] ?? oxygen.color : undefined)}Oxygen</span>,
                wholeText(budget.oxygen.requiredL, " L"),
                wholeText(budget.oxygen.availableL, " L"),
                budget.oxygen.sufficiency ?? MISSING,
              ],
              ...budget.diluents.map((d) => [d.gasName, wholeText(d.requiredL, " L"), wholeText(d.availableL, " L"), d.sufficiency ?? MISSING]),
            ]}
          />
          <p className="report-intro">{`Reserve multiple: ${budget.reserveMultiple}`}</p>
        </div>
      )}
    </>
  );
}

/** The "Dive plan report" dialog with its toolbar. */
export function PlanReport({ open, onClose, data, user, teamRows, print }: PlanReportProps) {
  const close = useRef<HTMLButtonElement>(null);
  const [generatedAt] = useState(() => new Date());
  const theme = usePrintTheme(open);

  const onPrint = async () => {
    theme.toLight();
    await nextFrame();
    await nextFrame();
    try {
      await (print ?? (() => window.print()))();
    } finally {
      theme.restore();
    }
  };

  return (
    <Modal open={open} onClose={onClose} label="Dive plan report" size="xl" initialFocus={close} className="plan-report">
      <div className="report-toolbar">
        <span className="report-toolbar__name">{reportPlanName(data.meta.name)}</span>
        <span className="report-toolbar__actions">
          <Button onClick={() => void onPrint()}>Print</Button>
          <Button ref={close} variant="secondary" onClick={onClose}>
            Close
          </Button>
        </span>
      </div>
      <PlanReportDocument data={data} user={user} teamRows={teamRows} generatedAt={generatedAt} />
    </Modal>
  );
}

export interface PlanReportFromStoreProps extends Omit<PlanReportProps, "data"> {
  store?: StoreApi<PlanStore>;
  status?: ReportPlanStatus | null;
}

const NO_META: PlanMeta = { name: "", date: "", time: "", location: "", invitees: [] };

/** The report of the open plan, running the scenarios while it is shown. */
export function PlanReportFromStore({ store = usePlanStore, status, ...rest }: PlanReportFromStoreProps) {
  useScenarioTrigger(store);
  const state = useStore(store);
  const plan = { meta: state.planMeta ?? NO_META, levels: state.levels, gasMixes: state.gasMixes, config: state.config };
  return <PlanReport {...rest} data={planReportData(plan, state, status)} />;
}
