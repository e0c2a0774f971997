// The scenario picker (a trigger and a radio-group panel of the run's plans), the review's scenario
// rail over the graph, schedule, gas and tissues views, and the loop-assumed note.
import { useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useStore } from "zustand";

import { Button } from "../common-ui/button";
import { Icon } from "../common-ui/icon";
import { LOOP } from "./plan-results";
import type { ReviewStore } from "./review-tabs";
import {
  chipTitle,
  chipTtsText,
  DEFAULT_DASH_PATTERN,
  groupScenarioChips,
  loopAssumedNote,
  mainPlanNote,
  pickerOrder,
  scenarioChips,
  scenarioIdentity,
  scenarioSummaryText,
  type ScenarioChip,
} from "./scenarios";
import { useShownPlan } from "./shown-plan";
import "./scenarios.css";

export interface BailoutScenarioBarProps {
  chips: readonly ScenarioChip[];
  selectedId: string;
  onSelect: (id: string) => void;
  loading?: boolean;
  note?: string;
  primaryLabel?: string;
  prefix?: string;
  loadingLabel?: string;
  controlLabel?: string;
  panelLabel?: string;
}

/** An 18 × 8 line: solid, or dashed with the pattern. */
export function ScenarioSwatch({ dashPattern, className }: { dashPattern: string | null; className?: string }) {
  return (
    <svg className={className ?? "scenario-swatch"} width="18" height="8" viewBox="0 0 18 8" aria-hidden="true">
      <line x1="0" y1="4" x2="18" y2="4" stroke="currentColor" strokeWidth="2" strokeDasharray={dashPattern ?? undefined} />
    </svg>
  );
}

function spacingUnit(): number {
  if (typeof window === "undefined") return 16;
  const value = parseFloat(getComputedStyle(document.documentElement).getPropertyValue("--space-md"));
  return Number.isFinite(value) && value > 0 ? value : 16;
}

export function BailoutScenarioBar({
  chips,
  selectedId,
  onSelect,
  loading = false,
  note,
  primaryLabel = "CCR loop plan",
  prefix = "Bailout",
  loadingLabel = "Planning bailouts…",
  controlLabel = "Scenarios",
  panelLabel = "Scenario view",
}: BailoutScenarioBarProps) {
  const bar = useRef<HTMLDivElement>(null);
  const trigger = useRef<HTMLButtonElement>(null);
  const rows = useRef<(HTMLDivElement | null)[]>([]);
  const [open, setOpen] = useState(false);
  const [focusIndex, setFocusIndex] = useState(0);
  const [width, setWidth] = useState<number | null>(null);
  const ordered = useMemo(() => pickerOrder(chips), [chips]);
  const loop = ordered.filter((chip) => chip.id === LOOP);
  const groups = useMemo(() => groupScenarioChips(chips.filter((chip) => chip.id !== LOOP)), [chips]);
  const summary = scenarioSummaryText(chips, selectedId, primaryLabel, prefix);
  const titleId = useRef(`scenario-bar-${Math.random().toString(36).slice(2)}`).current;

  const close = (returnFocus: boolean) => {
    setOpen(false);
    if (returnFocus) trigger.current?.focus();
  };

  const openPanel = () => {
    const selected = ordered.findIndex((chip) => chip.id === selectedId);
    setFocusIndex(selected >= 0 ? selected : 0);
    setOpen(true);
  };

  // The panel keeps inside the window: at most 400 px, or the room to the right edge less one spacing unit.
  useLayoutEffect(() => {
    if (!open) return;
    const measure = () => {
      const left = bar.current?.getBoundingClientRect().left ?? 0;
      setWidth(Math.max(0, Math.min(400, window.innerWidth - left - spacingUnit())));
    };
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [open]);

  useEffect(() => {
    if (open) rows.current[focusIndex]?.focus();
  }, [open, focusIndex]);

  // A new run while open closes the panel; it does not come back by itself when the run ends.
  useEffect(() => {
    if (loading) setOpen(false);
  }, [loading]);

  // A press or focus anywhere outside the bar closes the panel, leaving focus where it went.
  useEffect(() => {
    if (!open) return;
    const outside = (event: Event) => {
      if (bar.current && event.target instanceof Node && !bar.current.contains(event.target)) setOpen(false);
    };
    document.addEventListener("pointerdown", outside, true);
    document.addEventListener("focusin", outside, true);
    return () => {
      document.removeEventListener("pointerdown", outside, true);
      document.removeEventListener("focusin", outside, true);
    };
  }, [open]);

  const report = (chip: ScenarioChip | undefined) => {
    if (chip && chip.id !== selectedId) onSelect(chip.id);
  };
  const moveTo = (index: number) => {
    const count = ordered.length;
    if (count === 0) return;
    const next = ((index % count) + count) % count;
    setFocusIndex(next);
    report(ordered[next]);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const keys: Record<string, () => void> = {
      ArrowDown: () => moveTo(focusIndex + 1),
      ArrowRight: () => moveTo(focusIndex + 1),
      ArrowUp: () => moveTo(focusIndex - 1),
      ArrowLeft: () => moveTo(focusIndex - 1),
      Home: () => moveTo(0),
      End: () => moveTo(ordered.length - 1),
      Enter: () => {
        report(ordered[focusIndex]);
        close(true);
      },
      " ": () => {
        report(ordered[focusIndex]);
        close(true);
      },
      Escape: () => close(true),
    };
    const action = keys[event.key];
    if (!action) return;
    event.preventDefault();
    event.stopPropagation();
    action();
  };

  const row = (chip: ScenarioChip) => {
    const index = ordered.indexOf(chip);
    const selected = chip.id === selectedId;
    return (
      <div
        key={chip.id}
        ref={(element) => {
          rows.current[index] = element;
        }}
        role="radio"
        aria-checked={selected}
        tabIndex={index === focusIndex ? 0 : -1}
        title={chipTitle(chip)}
        className={`scenario-row${selected ? " scenario-row--selected" : ""}`}
        onClick={() => {
          setFocusIndex(index);
          report(chip);
          close(true);
        }}
      >
        <span className="scenario-row__check" aria-hidden="true">
          {selected ? "✓" : ""}
        </span>
        <ScenarioSwatch dashPattern={chip.dashed ? chip.dashPattern || DEFAULT_DASH_PATTERN : null} />
        <span className="scenario-row__label">{chip.label}</span>
        {chip.unresolvableNote !== undefined ? <span className="visually-hidden">{chip.unresolvableNote}</span> : null}
        <span className={`scenario-row__tts${chip.unresolvableNote !== undefined ? " scenario-row__tts--none" : ""}`}>{chipTtsText(chip)}</span>
      </div>
    );
  };

  return (
    <div className="scenario-bar" ref={bar}>
      <div className="scenario-bar__line">
        <span className="scenario-bar__title" id={titleId}>
          {controlLabel}
        </span>
        <button
          ref={trigger}
          type="button"
          className="scenario-bar__trigger"
          aria-labelledby={`${titleId} ${titleId}-value`}
          aria-haspopup="true"
          aria-expanded={open}
          aria-busy={loading || undefined}
          disabled={loading}
          onClick={() => (open ? close(true) : openPanel())}
        >
          {loading ? (
            <>
              <span className="scenario-bar__spinner" aria-hidden="true" />
              <span id={`${titleId}-value`}>{loadingLabel}</span>
            </>
          ) : (
            <>
              <span id={`${titleId}-value`} className="scenario-bar__summary">
                {summary}
              </span>
              <Icon name="chevron-down" size={16} />
            </>
          )}
        </button>
      </div>
      {open && !loading ? (
        <div className="scenario-panel" role="radiogroup" aria-label={panelLabel} style={width !== null ? { width } : undefined} onKeyDown={onKeyDown}>
          <div className="scenario-panel__section">{loop.map(row)}</div>
          {groups.map((group) => (
            <div key={group.key} className="scenario-panel__section">
              {group.headerLabel !== null ? <div className="scenario-panel__header">{group.headerLabel}</div> : null}
              {group.chips.map(row)}
            </div>
          ))}
        </div>
      ) : null}
      {note ? <p className="scenario-bar__note">{note}</p> : null}
    </div>
  );
}

/** The rail over the graph, schedule, gas and tissues views. */
export function ScenarioRail({ store }: { store: ReviewStore }) {
  const error = useStore(store, (state) => state.bailoutError);
  const loading = useStore(store, (state) => state.bailoutLoading);
  const output = useStore(store, (state) => state.bailoutOutput);
  const selectedId = useStore(store, (state) => state.selectedBailoutId);
  const mainSummary = useStore(store, (state) => state.previewPlanSummary ?? state.planSummary);
  const shown = useShownPlan(store);
  const rebreather = shown.rebreather;
  const chips = useMemo(() => scenarioChips(mainSummary, output, rebreather), [mainSummary, output, rebreather]);
  const identity = scenarioIdentity(shown.focused, chips, shown.summary, rebreather);
  const labels = rebreather ? {} : { primaryLabel: "Planned dive", prefix: "", loadingLabel: "Planning scenarios…" };

  return (
    <div className="scenario-rail">
      {error !== null ? (
        <div className="review-banner review-banner--error scenario-rail__error" role="alert">
          <p className="review-banner__text">{error}</p>
          <Button variant="secondary" small onClick={() => void store.getState().runBailout()}>
            Retry
          </Button>
        </div>
      ) : loading || chips.length > 1 ? (
        <BailoutScenarioBar
          chips={chips}
          selectedId={selectedId}
          onSelect={(id) => void store.getState().setSelectedBailoutId(id)}
          loading={loading}
          note={mainPlanNote(output) || undefined}
          {...labels}
        />
      ) : null}
      <p className="scenario-identity">
        <ScenarioSwatch dashPattern={identity.dashPattern || null} className="scenario-swatch scenario-identity__swatch" />
        <span className="scenario-identity__name">{identity.name}</span>
        {identity.meta ? <span className="scenario-identity__meta">{identity.meta}</span> : null}
      </p>
    </div>
  );
}

/** "This scenario assumes the loop keeps working until …", while such a scenario is focused. */
export function LoopAssumedNote({ store }: { store: ReviewStore }) {
  const { focused } = useShownPlan(store);
  const text = loopAssumedNote(focused);
  return text ? (
    <p className="loop-assumed-note" role="note">
      {text}
    </p>
  ) : null;
}
