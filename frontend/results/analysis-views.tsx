// The model analysis views: the hybrid solvers' frontier and model divergence, the GF solver's
// fitted factors against its Thalmann reference, and the review tab that hosts them.
import * as echarts from "echarts";
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";

import { Button } from "../common-ui/button";
import { Card } from "../common-ui/card";
import { chartTokens } from "../common-ui/chart-tokens";
import { DataTable } from "../common-ui/data-table";
import { formatFixed, formatFraction, formatTrimmed } from "../common-ui/format";
import { NumberField } from "../common-ui/number-field";
import type { GfSolverOutput, HybridOutput, RuntimeRow } from "../planner/engine-types";
import { displayedPlannerSteps } from "./plan-results";
import { analysisTabLabel, registerReviewTab, type ReviewStore } from "./review-tabs";
import {
  CEILING_CARD_PX,
  CEILING_CHART_MARGIN,
  ceilingHover,
  disagreementTone,
  fallbackText,
  frontierPill,
  orderedFrontier,
  riskBars,
  selectedLine,
  signedMinutes,
  stopComparison,
  type CeilingHover,
  type CeilingPoint,
} from "./model-analysis";

type Timeline = readonly CeilingPoint[];

/** The chart option of a ceiling comparison: depth, both ceilings and the band between them. */
export function divergenceOption(timeline: Timeline, yMax: number): echarts.EChartsCoreOption {
  const tokens = chartTokens();
  const bhl = tokens["model-buhlmann"] || "#4a9eca";
  const thal = tokens["model-thalmann"] || "#2acea0";
  const ink = tokens["chart-ink"] || "#a9b6c9";
  const band = tokens["chart-divergence-fill"] || "rgba(240, 160, 64, 0.25)";
  const points = timeline.length >= 2 ? timeline : [];
  const last = timeline.length >= 2 ? timeline[timeline.length - 1].timeMin : 1;
  const lower = points.map((point) => [point.timeMin, Math.min(point.bhlCeilingM, point.thalCeilingM)]);
  const spread = points.map((point) => [point.timeMin, Math.abs(point.bhlCeilingM - point.thalCeilingM)]);
  return {
    animation: false,
    // The hover card's geometry is ours, so the grid must not shrink around its labels.
    grid: { ...CEILING_CHART_MARGIN, outerBoundsMode: "none" },
    // The time axis stays at the bottom of the inverted depth scale, "min" below its end.
    xAxis: {
      type: "value",
      min: 0,
      max: last,
      splitNumber: Math.max(1, Math.min(10, Math.floor(last / 5))),
      axisLine: { onZero: false },
      axisLabel: { color: ink, hideOverlap: true, formatter: (value: number) => (value === 0 ? "" : formatTrimmed(value, 0)) },
      splitLine: { show: false },
    },
    graphic: [{ type: "text", right: 2, bottom: 0, silent: true, style: { text: "min", fill: ink, fontSize: 11 } }],
    yAxis: { type: "value", inverse: true, min: 0, max: yMax, interval: 10, axisLabel: { color: ink, formatter: (value: number) => (value % 10 === 0 && value > 0 ? `${value}m` : "") }, splitLine: { lineStyle: { color: tokens["line-subtle"] || "rgba(200,208,220,0.08)" } } },
    series: [
      { name: "Depth profile", type: "line", data: points.map((point) => [point.timeMin, point.depthM]), symbol: "none", lineStyle: { color: ink, width: 1 }, areaStyle: { color: ink, opacity: 0.08, origin: "end" } },
      { name: "Bühlmann ceiling", type: "line", data: points.map((point) => [point.timeMin, point.bhlCeilingM]), symbol: "none", lineStyle: { color: bhl, width: 2 }, areaStyle: { color: bhl, opacity: 0.12, origin: "start" } },
      { name: "Thalmann ceiling", type: "line", data: points.map((point) => [point.timeMin, point.thalCeilingM]), symbol: "none", lineStyle: { color: thal, width: 2 }, areaStyle: { color: thal, opacity: 0.12, origin: "start" } },
      { name: "lower", type: "line", stack: "divergence", data: lower, symbol: "none", lineStyle: { width: 0 }, silent: true },
      { name: "Divergence", type: "line", stack: "divergence", data: spread, symbol: "none", lineStyle: { width: 0 }, areaStyle: { color: band }, silent: true },
    ],
  } as echarts.EChartsCoreOption;
}

function CeilingChart({ timeline, yMax, height }: { timeline: Timeline; yMax: number; height: number }) {
  const element = useRef<HTMLDivElement>(null);
  const [hover, setHover] = useState<CeilingHover | null>(null);
  useEffect(() => {
    if (!element.current) return;
    const chart = echarts.init(element.current, undefined, { renderer: "svg", height });
    chart.setOption(divergenceOption(timeline, yMax));
    const resize = () => {
      chart.resize();
      setHover(null);
    };
    window.addEventListener("resize", resize);
    return () => {
      window.removeEventListener("resize", resize);
      chart.dispose();
    };
  }, [timeline, yMax, height]);
  useEffect(() => setHover(null), [timeline]);
  return (
    <div
      className="analysis-chart"
      onPointerMove={(event) => {
        const box = element.current?.getBoundingClientRect();
        if (!box) return;
        setHover(ceilingHover(timeline, { width: element.current?.clientWidth ?? 0, height }, yMax, event.clientX - box.left));
      }}
      onPointerLeave={() => setHover(null)}
    >
      <div ref={element} style={{ height }} role="img" aria-label="Ceilings of both models over the dive" />
      {hover ? (
        <>
          <div className="analysis-chart__guide" style={{ left: hover.x, top: CEILING_CHART_MARGIN.top, height: height - CEILING_CHART_MARGIN.top - CEILING_CHART_MARGIN.bottom }} aria-hidden="true" />
          <div className="analysis-chart__dot" style={{ left: hover.x, top: hover.y }} aria-hidden="true" />
          <dl className="analysis-chart__card" style={{ left: hover.cardX, width: CEILING_CARD_PX }}>
            {hover.rows.map(([label, value]) => (
              <div key={label}>
                <dt>{label}</dt>
                <dd>{value}</dd>
              </div>
            ))}
          </dl>
        </>
      ) : null}
    </div>
  );
}

const deepest = (values: number[], fallback: number) => (values.length > 0 ? Math.max(...values) : fallback);

/** The frontier, model risk and disagreement; a printed card (not selectable) shows the pills as plain text. */
export function HybridFrontierCard({
  output,
  onSelect,
  highlighted,
  selectable = true,
}: {
  output: HybridOutput;
  onSelect?: (label: string) => void;
  highlighted?: string | null;
  selectable?: boolean;
}) {
  const frontier = orderedFrontier(output.frontier);
  const active = highlighted ?? output.selectedLabel;
  const bars = riskBars(output);
  const fallback = fallbackText(output);
  const tone = disagreementTone(output.maxModelDisagreementM);
  return (
    <div className="frontier-card">
      {fallback ? <p className="analysis-banner" role="alert">{fallback}</p> : null}
      <h4 className="analysis-heading">Decompression Frontier</h4>
      {frontier.length === 0 ? (
        <p className="analysis-empty">No frontier schedules available.</p>
      ) : (
        <div className="frontier-pills">
          {frontier.map((entry) => {
            const pill = frontierPill(entry);
            const className = `frontier-pill${entry.label === active ? " frontier-pill--active" : ""}${selectable ? "" : " frontier-pill--static"}`;
            const body = (
              <>
                <span className="frontier-pill__label">{`${pill.sign} ${pill.label}`.trim()}</span>
                <span>{pill.total}</span>
                <span>{pill.deco}</span>
                <span>{pill.risk}</span>
                <span className="frontier-pill__stops">
                  {pill.stops.length === 0
                    ? "No stops"
                    : pill.stops.map((stop, index) => (
                        <span key={index} className={`frontier-stop frontier-stop--${stop.model.toLowerCase()}`}>
                          {stop.text}
                        </span>
                      ))}
                </span>
              </>
            );
            return selectable ? (
              <button
                key={entry.label}
                type="button"
                className={className}
                title={pill.title}
                aria-pressed={entry.label === active}
                onClick={() => onSelect?.(entry.label)}
              >
                {body}
              </button>
            ) : (
              <div key={entry.label} className={className}>
                {body}
              </div>
            );
          })}
        </div>
      )}
      {frontier.length > 0 && active ? <p className="analysis-note">{selectedLine(active)}</p> : null}
      <h4 className="analysis-heading">Model Risk (final tissue stress)</h4>
      {[
        ["Bühlmann", bars.buhlmann, output.buhlmannFinalRisk, "buhlmann"],
        ["Thalmann", bars.thalmann, output.thalmannFinalRisk, "thalmann"],
      ].map(([label, share, value, model]) => (
        <div key={label as string} className="risk-bar">
          <span className="risk-bar__label">{label}</span>
          <span className="risk-bar__track">
            <span className={`risk-bar__fill risk-bar__fill--${model}`} style={{ width: `${share}%` }} />
          </span>
          <span className="risk-bar__value">{formatFixed(value as number, 3)}</span>
        </div>
      ))}
      <h4 className="analysis-heading">Model Disagreement</h4>
      <dl className="analysis-stats">
        <div className={`analysis-stat analysis-stat--${tone}`}>
          <dt>max disagree</dt>
          <dd>{formatFixed(output.maxModelDisagreementM, 1)} m</dd>
        </div>
        <div className="analysis-stat">
          <dt>mean disagree</dt>
          <dd>{formatFixed(output.meanModelDisagreementM, 1)} m</dd>
        </div>
        <div className="analysis-stat">
          <dt>Bühlmann ctrl</dt>
          <dd>{formatFraction(output.fractionBuhlmannControlled)}</dd>
        </div>
        <div className="analysis-stat">
          <dt>Thalmann ctrl</dt>
          <dd>{formatFraction(output.fractionThalmannControlled)}</dd>
        </div>
      </dl>
      <p className="analysis-note">
        {`Solver: ${output.solverStats?.labelsCreated ?? "-"} labels · ${output.solverStats?.labelsPruned ?? "-"} pruned · ${formatFixed(output.solverStats?.runtimeMs, 0)} ms`}
        {output.solverStats?.timeoutHit ? <span className="result-pill analysis-timeout">TIMEOUT</span> : null}
      </p>
    </div>
  );
}

const CONTROLLING_BADGE: Record<string, string> = { Buhlmann: "BHL", Thalmann: "THAL" };

export function HybridDivergenceGraph({ output }: { output: HybridOutput }) {
  const timeline = output.timeline ?? [];
  const yMax = 1.1 * deepest(timeline.map((point) => point.depthM), 10 / 1.1);
  const selected = output.frontier?.find((entry) => entry.label === output.selectedLabel) ?? output.frontier?.[0];
  const fallback = output.fallbackUsed ? `Hybrid solver fell back to Bühlmann${output.fallbackReason ? `: ${output.fallbackReason}` : "."}` : null;
  const ceilings = (before: number, after: number) => `${formatFixed(before, 1)}m → ${formatFixed(after, 1)}m`;
  return (
    <div className="divergence-graph">
      <CeilingChart timeline={timeline} yMax={yMax} height={280} />
      <ul className="analysis-legend">
        <li className="analysis-legend__item analysis-legend__item--buhlmann">Bühlmann ceiling</li>
        <li className="analysis-legend__item analysis-legend__item--thalmann">Thalmann ceiling</li>
        <li className="analysis-legend__item analysis-legend__item--depth">Depth profile</li>
      </ul>
      <dl className="analysis-stats">
        <div className="analysis-stat"><dt>Max disagreement</dt><dd>{formatFixed(output.maxModelDisagreementM, 1)} m</dd></div>
        <div className="analysis-stat"><dt>Mean disagreement</dt><dd>{formatFixed(output.meanModelDisagreementM, 1)} m</dd></div>
        <div className="analysis-stat"><dt>Bühlmann controlled</dt><dd>{formatFraction(output.fractionBuhlmannControlled)}</dd></div>
        <div className="analysis-stat"><dt>Thalmann controlled</dt><dd>{formatFraction(output.fractionThalmannControlled)}</dd></div>
      </dl>
      {fallback ? <p className="analysis-banner">{fallback}</p> : null}
      <h4 className="analysis-heading">Decompression stops</h4>
      {output.fallbackUsed || !selected ? (
        <p className="analysis-empty">Hybrid solver fell back to Bühlmann. No frontier data available.</p>
      ) : selected.stops.length === 0 ? (
        <p className="analysis-empty">No decompression stops in this schedule.</p>
      ) : (
        <DataTable
          label="Decompression stops"
          columns={[
            { key: "depth", label: "Depth" },
            { key: "duration", label: "Duration" },
            { key: "gas", label: "Gas" },
            { key: "bhl", label: "Bühlmann ceiling" },
            { key: "thal", label: "Thalmann ceiling" },
            { key: "controlling", label: "Controlling" },
          ]}
          rows={selected.stops.map((stop, index) => ({
            id: `s${index}`,
            data: {
              depth: `${formatFixed(stop.depthM, 0)} m`,
              duration: `${formatFixed(stop.durationS / 60, 0)} min`,
              gas: stop.gasLabel,
              bhl: ceilings(stop.buhlmannCeilingBeforeM, stop.buhlmannCeilingAfterM),
              thal: ceilings(stop.thalmannCeilingBeforeM, stop.thalmannCeilingAfterM),
              controlling: <span className="result-pill">{CONTROLLING_BADGE[stop.controllingModel] ?? "="}</span>,
            },
          }))}
        />
      )}
    </div>
  );
}

export function GfSolverPanel({ output, rows }: { output: GfSolverOutput; rows: readonly RuntimeRow[] }) {
  const timeline = output.timeline ?? [];
  const yMax = 1.1 * deepest(timeline.flatMap((point) => [point.depthM, point.bhlCeilingM, point.thalCeilingM]), 10 / 1.1);
  const comparison = stopComparison(rows, output.thalmannSteps ?? []);
  const percent = (fraction: number) => `${formatFixed(fraction * 100, 0)}%`;
  return (
    <div className="gf-solver-panel">
      <dl className="analysis-stats">
        <div className="analysis-stat analysis-stat--buhlmann"><dt>GF Low</dt><dd>{percent(output.fittedGfLow)}</dd></div>
        <div className="analysis-stat analysis-stat--buhlmann"><dt>GF High</dt><dd>{percent(output.fittedGfHigh)}</dd></div>
        <div className="analysis-stat"><dt>TTS Delta</dt><dd>{signedMinutes(output.ttsDifferenceMin)}</dd></div>
        <div className="analysis-stat"><dt>Max divergence</dt><dd>{formatFixed(output.maxDivergenceM, 1)} m</dd></div>
      </dl>
      <CeilingChart timeline={timeline} yMax={yMax} height={260} />
      <ul className="analysis-legend">
        <li className="analysis-legend__item analysis-legend__item--buhlmann">Bühlmann ceiling (fitted GFs)</li>
        <li className="analysis-legend__item analysis-legend__item--thalmann">Thalmann ceiling (reference)</li>
        <li className="analysis-legend__item analysis-legend__item--depth">Depth profile</li>
      </ul>
      <p className="analysis-note">
        {`Reference: Thalmann ${output.thalmannVariant} · Ceiling RMSE: ${formatFixed(output.searchFitness, 3)} m`}
        {output.samplesUsed > 0
          ? ` · Raw (unclamped): ${percent(output.rawGfLow)} / ${percent(output.rawGfHigh)} · RMSE-GF: ${formatFixed(output.rmseGfError, 4)} · Samples: ${output.samplesUsed}${output.samplesDiscarded > 0 ? ` (${output.samplesDiscarded} discarded)` : ""}`
          : ""}
      </p>
      <h4 className="analysis-heading">Decompression stops</h4>
      {comparison.length === 0 ? (
        <p className="analysis-empty">No decompression stops in either schedule.</p>
      ) : (
        <DataTable
          label="Decompression stops compared"
          columns={[
            { key: "depth", label: "Depth" },
            { key: "fitted", label: "BHL (fitted)" },
            { key: "thalmann", label: "Thalmann" },
            { key: "difference", label: "Difference" },
          ]}
          rows={comparison.map((row, index) => ({
            id: `d${index}`,
            data: { ...row, difference: <span className={`stop-difference stop-difference--${row.tone}`}>{row.difference}</span> },
          }))}
        />
      )}
    </div>
  );
}

export function ModelsView({ store }: { store: ReviewStore }) {
  const config = useStore(store, (state) => state.config);
  const hybridOutput = useStore(store, (state) => state.hybridOutput);
  const gfSolverOutput = useStore(store, (state) => state.gfSolverOutput);
  const rows = useStore(store, displayedPlannerSteps);
  const algorithm = config.algorithm;
  if (algorithm === "hybrid" || algorithm === "hybrid-frontier") {
    const frontier = algorithm === "hybrid-frontier";
    return (
      <Card title={frontier ? "Benthorix Frontier · Pareto Analysis" : "Hybrid OC · Model Divergence Analysis"}>
        {hybridOutput ? (
          <>
            {frontier ? <HybridFrontierCard output={hybridOutput} /> : null}
            <HybridDivergenceGraph output={hybridOutput} />
          </>
        ) : (
          <p className="analysis-empty">
            {frontier
              ? "Run a plan with Benthorix Frontier to see the Pareto schedules and divergence analysis."
              : "Run a plan with the Hybrid OC algorithm to see the divergence analysis."}
          </p>
        )}
      </Card>
    );
  }
  const manual = config.gfSolverManual === true;
  const setFactor = (key: "gfLow" | "gfHigh", value: number) => store.getState().updateConfig({ [key]: value, gfSolverManual: true });
  return (
    <Card title={manual ? "Thalmann GF Calibration · Manual GF vs Thalmann" : "Thalmann GF Calibration · Fitted Gradient Factors"}>
      <div className="gf-inputs">
        <NumberField label="GF Low" value={config.gfLow} min={0} max={100} integer onCommit={(value) => setFactor("gfLow", value)} />
        <NumberField label="GF High" value={config.gfHigh} min={0} max={100} integer onCommit={(value) => setFactor("gfHigh", value)} />
      </div>
      {manual ? (
        <p className="analysis-note">
          Manual comparison active{" "}
          <Button variant="secondary" small onClick={() => store.getState().updateConfig({ gfSolverManual: false })}>
            Reset to auto-solve
          </Button>
        </p>
      ) : (
        <p className="analysis-note">Auto-solved. Edit GF Low / High above to compare a specific pair</p>
      )}
      {gfSolverOutput ? (
        <GfSolverPanel output={gfSolverOutput} rows={rows} />
      ) : (
        <p className="analysis-empty">Run a plan with the Thalmann GF Calibration algorithm to see gradient factor analysis and divergence from the Thalmann reference.</p>
      )}
    </Card>
  );
}

registerReviewTab({
  id: "analysis",
  label: "Hybrid Analysis",
  labelFor: (state) => analysisTabLabel(state.config.algorithm) ?? "Hybrid Analysis",
  isShown: (state) => analysisTabLabel(state.config.algorithm) !== null,
  render: ({ store }) => <ModelsView store={store} />,
});
