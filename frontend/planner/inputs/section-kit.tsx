// Pieces every Plan-step section is built from: the context the page hands the sections, grouped
// fields, on/off switches and the read-only rows members see.
import { createContext, useContext, type ReactNode } from "react";

import { Icon, SegmentedControl } from "../../common-ui";
import type { GfSolverOutput } from "../engine-types";
import type { PlanRecord, PlannerConfig } from "../plan-model";
import { usePlanStore } from "../plan-store";

export interface PlanInputsContextValue {
  /** A member of a shared plan: the shared settings are shown read-only. */
  readOnly: boolean;
  /** "Set by your instructor" or "Set by the plan owner". */
  readOnlyNotice: string;
  /** The computed result's maximum depth (m), when a result is held. */
  computedMaxDepthM: number | null;
  /** The held GF-solver result, when the plan computed one. */
  gfSolverOutput: GfSolverOutput | null;
}

export const INSTRUCTOR_NOTICE = "Set by your instructor";
export const OWNER_NOTICE = "Set by the plan owner";

const PlanInputsContext = createContext<PlanInputsContextValue>({
  readOnly: false,
  readOnlyNotice: OWNER_NOTICE,
  computedMaxDepthM: null,
  gfSolverOutput: null,
});

export const PlanInputsProvider = PlanInputsContext.Provider;

export function usePlanInputs(): PlanInputsContextValue {
  return useContext(PlanInputsContext);
}

/** Whether the open plan is someone else's shared plan, and the notice its read-only settings carry. */
export function planAccess(plan: Pick<PlanRecord, "serverRole" | "courseId"> | null | undefined): { readOnly: boolean; readOnlyNotice: string } {
  const role = plan?.serverRole;
  const readOnly = typeof role === "string" && role !== "" && role !== "owner";
  const isCourse = typeof plan?.courseId === "string" && plan.courseId !== "";
  return { readOnly, readOnlyNotice: isCourse ? INSTRUCTOR_NOTICE : OWNER_NOTICE };
}

/** The plan's maximum depth: the computed one when positive, else the deepest level (0 without levels). */
export function planMaximumDepth(computedMaxDepthM: number | null | undefined, levels: readonly { depth: number }[]): number {
  if (typeof computedMaxDepthM === "number" && Number.isFinite(computedMaxDepthM) && computedMaxDepthM > 0) return computedMaxDepthM;
  let deepest = 0;
  for (const level of levels) if (Number.isFinite(level.depth) && level.depth > deepest) deepest = level.depth;
  return deepest;
}

/** The open plan's config and its patch action. */
export function useConfig(): [PlannerConfig, (patch: Partial<PlannerConfig>) => void] {
  const config = usePlanStore((state) => state.config);
  const updateConfig = usePlanStore((state) => state.updateConfig);
  return [config, updateConfig];
}

export function FieldGroup({ title, children, note }: { title?: string; children: ReactNode; note?: ReactNode }) {
  return (
    <section className="plan-group" aria-label={title}>
      {title ? <h3 className="plan-group__title">{title}</h3> : null}
      {note ? <p className="plan-group__note">{note}</p> : null}
      <div className="plan-group__fields">{children}</div>
    </section>
  );
}

export function Hint({ children, tone }: { children: ReactNode; tone?: "warn" }) {
  return <p className={tone === "warn" ? "plan-hint plan-hint--warn" : "plan-hint"}>{children}</p>;
}

export function OnOff({ label, value, onChange, on = "On", off = "Off" }: { label: string; value: boolean; onChange: (value: boolean) => void; on?: string; off?: string }) {
  return (
    <div className="plan-switch">
      <span className="plan-switch__label">{label}</span>
      <SegmentedControl
        label={label}
        value={value ? "on" : "off"}
        options={[
          { value: "on", label: on },
          { value: "off", label: off },
        ]}
        onChange={(next) => onChange(next === "on")}
      />
    </div>
  );
}

export function ReadOnlyNotice({ text }: { text: string }) {
  return (
    <p className="plan-readonly-notice">
      <Icon name="lock" size={14} /> {text}
    </p>
  );
}

export function ReadOnlyRows({ rows }: { rows: readonly { label: string; value: ReactNode }[] }) {
  return (
    <dl className="plan-readonly-rows">
      {rows.map((row) => (
        <div key={row.label} className="plan-readonly-row">
          <dt>{row.label}</dt>
          <dd>{row.value}</dd>
        </div>
      ))}
    </dl>
  );
}
