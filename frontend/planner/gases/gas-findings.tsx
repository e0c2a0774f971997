// Runs each gas card's analyses without drawing anything and reports the gas's advisories, keyed
// by gas id, for the plan review's warning list.
import { useCallback, useEffect, useState } from "react";

import type { PlanGasMix } from "../plan-model";
import type { Severity } from "../severity";
import { useGasBlocks } from "./gas-card";
import { cardAdvisories } from "./gas-evaluation";
import { cardMixLabel } from "./mix-label";

export interface GasFinding {
  message: string;
  code: string;
  severity: Severity;
}

export type GasFindingsById = Record<number, GasFinding[]>;

export interface GasFindingCollectorProps {
  mix: PlanGasMix;
  planMaxDepthM: number;
  waterType: string;
  altitudeM: number;
  onReport: (gasId: number, findings: GasFinding[]) => void;
}

export function GasFindingCollector({ mix, planMaxDepthM, waterType, altitudeM, onReport }: GasFindingCollectorProps) {
  const blocks = useGasBlocks(mix, { planMaxDepthM, waterType, altitudeM });
  const name = mix.name && mix.name.trim() !== "" ? mix.name : cardMixLabel(mix.o2, mix.he);
  const findings = cardAdvisories(blocks.filter((block) => !block.stale)).map((advisory) => ({
    message: `${name}: ${advisory.message}`,
    code: advisory.code,
    severity: advisory.severity,
  }));
  const key = JSON.stringify(findings);
  useEffect(() => {
    onReport(mix.id, JSON.parse(key) as GasFinding[]);
  }, [mix.id, key, onReport]);
  return null;
}

/** The findings of every gas, with the report callback the collectors take. */
export function useGasFindings(gasIds: readonly number[]): [GasFindingsById, (gasId: number, findings: GasFinding[]) => void] {
  const [findings, setFindings] = useState<GasFindingsById>({});
  const report = useCallback((gasId: number, next: GasFinding[]) => setFindings((previous) => ({ ...previous, [gasId]: next })), []);
  const idsKey = gasIds.join(",");
  useEffect(() => {
    const kept = new Set(gasIds);
    setFindings((previous) => {
      const entries = Object.entries(previous).filter(([id]) => kept.has(Number(id)));
      return entries.length === Object.keys(previous).length ? previous : Object.fromEntries(entries);
    });
  }, [idsKey]);
  return [findings, report];
}

/** Collectors for every gas of a plan, reporting into `onReport`. */
export function GasFindingCollectors({ gasMixes, ...rest }: Omit<GasFindingCollectorProps, "mix"> & { gasMixes: readonly PlanGasMix[] }) {
  return (
    <>
      {gasMixes.map((mix) => (
        <GasFindingCollector key={mix.id} mix={mix} {...rest} />
      ))}
    </>
  );
}
