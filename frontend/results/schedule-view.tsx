// The review's Schedule tab: the preset switch, the "Dive Schedule" card with its full-window copy,
// and the warning dialog of a flagged row.
import { useState } from "react";

import { HeaderActionButton } from "../common-ui/button";
import { Card } from "../common-ui/card";
import { Modal } from "../common-ui/modal";
import { SegmentedControl } from "../common-ui/segmented-control";
import { registerReviewTab, type ReviewStore } from "./review-tabs";
import { noScheduleStepsText } from "./scenarios";
import { readSchedulePreset, writeSchedulePreset, type SchedulePreset } from "./schedule";
import { ScheduleTable } from "./schedule-table";
import { useShownPlan } from "./shown-plan";
import { UnresolvableCard } from "./unresolvable-card";

const PRESET_OPTIONS: { value: SchedulePreset; label: string }[] = [
  { value: "slate", label: "Slate" },
  { value: "basic", label: "Basic" },
  { value: "advanced", label: "Advanced" },
];

const TITLE = "Dive Schedule";

export function ScheduleView({ store }: { store: ReviewStore }) {
  const [preset, setPreset] = useState<SchedulePreset>(readSchedulePreset);
  const [fullWindow, setFullWindow] = useState(false);
  const [warning, setWarning] = useState<string | null>(null);
  // A focused scenario shows its own steps, waypoints and warnings.
  const { focused, diveSteps: steps, summary, warnings } = useShownPlan(store);

  const choose = (next: SchedulePreset) => {
    setPreset(next);
    writeSchedulePreset(next);
  };
  const table = (
    <ScheduleTable
      steps={steps}
      preset={preset}
      waypoints={summary?.levelGasLedger ?? null}
      warnings={warnings}
      onWarningClick={setWarning}
    />
  );

  return (
    <div className="schedule-view">
      <SegmentedControl label="Schedule view" value={preset} options={PRESET_OPTIONS} onChange={choose} />
      {summary?.unresolvable ? (
        <UnresolvableCard title={TITLE} unresolvable={summary.unresolvable} />
      ) : focused && steps.length === 0 ? (
        <p className="scenario-empty">{noScheduleStepsText(focused.label)}</p>
      ) : (
        <Card title={TITLE} action={<HeaderActionButton icon="expand" label="Fullscreen" onClick={() => setFullWindow(true)} />}>
          {table}
        </Card>
      )}
      <Modal open={fullWindow} onClose={() => setFullWindow(false)} title={TITLE} size="xl" className="modal--full-window">
        {table}
      </Modal>
      <Modal open={warning !== null} onClose={() => setWarning(null)} title="Schedule Warning" size="sm">
        <p className="schedule-warning__message">{warning}</p>
      </Modal>
    </div>
  );
}

registerReviewTab({
  id: "schedule",
  label: "Schedule",
  render: ({ store }) => <ScheduleView store={store} />,
});
