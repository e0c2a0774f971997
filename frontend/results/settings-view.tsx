// The review's Settings tab: the plan's levels, its gas mixes and every parameter in the groups the
// finalize step and the reports list them in.
import { useStore } from "zustand";

import { Card } from "../common-ui/card";
import { DataTable } from "../common-ui/data-table";
import { formatTrimmed, MISSING } from "../common-ui/format";
import type { PlanGasMix } from "../planner/plan-model";
import { cylinderSetText, gasSwitchDepth, reportSettingsGroups, type SettingsGroup } from "./review-model";
import { registerReviewTab, type ReviewStore } from "./review-tabs";

const text = (value: unknown, suffix = ""): string =>
  typeof value === "number" && Number.isFinite(value) ? `${formatTrimmed(value, 2)}${suffix}` : MISSING;

/** The parameter groups as titled lists of label and value. */
export function SettingsGroups({ groups }: { groups: readonly SettingsGroup[] }) {
  return (
    <div className="settings-groups">
      {groups.map((group) => (
        <section key={group.title} className="settings-group" aria-label={group.title}>
          <h4 className="settings-group__title">{group.title}</h4>
          <dl className="settings-group__rows">
            {group.rows.map((row) => (
              <div key={row.label} className="settings-group__row">
                <dt>{row.label}</dt>
                <dd>{row.value}</dd>
              </div>
            ))}
          </dl>
        </section>
      ))}
    </div>
  );
}

function workingPressure(mix: PlanGasMix): string {
  const pressure = mix.cylinders?.workingPressureBar ?? mix.workingPressure;
  return text(pressure, " bar");
}

export function SettingsView({ store }: { store: ReviewStore }) {
  const levels = useStore(store, (state) => state.levels);
  const gasMixes = useStore(store, (state) => state.gasMixes);
  const config = useStore(store, (state) => state.config);
  const gfSolver = useStore(store, (state) => state.gfSolverOutput);
  return (
    <div className="settings-view">
      <Card title="Dive Levels">
        {levels.length === 0 ? (
          <p className="settings-view__empty">No levels defined yet</p>
        ) : (
          <DataTable
            label="Dive Levels"
            columns={[
              { key: "depth", label: "Depth" },
              { key: "time", label: "Bottom Time" },
              { key: "label", label: "Label" },
            ]}
            rows={levels.map((level) => ({
              id: String(level.id),
              data: { depth: text(level.depth, " m"), time: text(level.bottomTime, " min"), label: level.label?.trim() ? level.label : MISSING },
            }))}
          />
        )}
      </Card>
      <Card title="Gas Mixes">
        <DataTable
          label="Gas Mixes"
          columns={[
            { key: "name", label: "Name" },
            { key: "o2", label: "O₂%" },
            { key: "he", label: "He%" },
            { key: "use", label: "Use" },
            { key: "switch", label: "Switch Depth" },
            { key: "cylinders", label: "Cylinders" },
            { key: "pressure", label: "Working Pressure" },
          ]}
          rows={gasMixes.map((mix) => {
            const depth = gasSwitchDepth(mix);
            return {
              id: String(mix.id),
              color: mix.color,
              data: {
                name: mix.name?.trim() ? mix.name : MISSING,
                o2: text(mix.o2),
                he: text(mix.he),
                use: mix.useType || MISSING,
                switch: depth === undefined ? MISSING : text(depth, " m"),
                cylinders: cylinderSetText(mix),
                pressure: workingPressure(mix),
              },
            };
          })}
        />
      </Card>
      <Card title="All Parameters">
        <SettingsGroups groups={reportSettingsGroups(config, gfSolver, gasMixes)} />
      </Card>
    </div>
  );
}

registerReviewTab({
  id: "settings",
  label: "Settings",
  render: ({ store }) => <SettingsView store={store} />,
});
