// Who of the plan's team has reviewed it: loaded from the service while the finalize step shows a
// plan stored there, and the signed-in member's own "reviewed" mark.
import { useCallback, useEffect, useRef, useState } from "react";

import { apiPath, apiRequest } from "../shell/api";
import { readinessRows, unreadyCount, type ReadinessRow, type TeamMemberView } from "./review-model";

export interface TeamReadinessOptions {
  token: string | null;
  serverPlanId: string | null | undefined;
  ownUserId: string | null;
  /** Only the finalize step loads the team. */
  active: boolean;
  planFinalized: boolean;
}

export interface TeamReadiness {
  rows: ReadinessRow[];
  /** Members other than the owner who have not marked the plan reviewed. */
  unready: number;
  ownReady: boolean;
  /** Marks the signed-in member ready or not, then reloads; a failure changes nothing. */
  markReady(ready: boolean): Promise<void>;
  refetch(): Promise<void>;
  loading: boolean;
  /** A mark is being sent. */
  marking: boolean;
}

function membersOf(answer: unknown): TeamMemberView[] {
  const members = (answer as { members?: unknown } | null | undefined)?.members;
  return Array.isArray(members) ? (members.filter((member) => member && typeof member === "object") as TeamMemberView[]) : [];
}

export function useTeamReadiness({ token, serverPlanId, ownUserId, active, planFinalized }: TeamReadinessOptions): TeamReadiness {
  const enabled = active && Boolean(token) && typeof serverPlanId === "string" && serverPlanId !== "";
  const [members, setMembers] = useState<TeamMemberView[]>([]);
  const [loading, setLoading] = useState(false);
  const [marking, setMarking] = useState(false);
  const sequence = useRef(0);

  const refetch = useCallback(async () => {
    const run = ++sequence.current;
    if (!enabled) {
      setMembers([]);
      setLoading(false);
      return;
    }
    setLoading(true);
    let loaded: TeamMemberView[] = [];
    try {
      loaded = membersOf(await apiRequest(apiPath("api", "plans", serverPlanId as string, "team"), { token }));
    } catch {
      // A team that cannot be read shows no rows.
    }
    if (run !== sequence.current) return;
    setMembers(loaded);
    setLoading(false);
  }, [enabled, serverPlanId, token]);

  useEffect(() => {
    void refetch();
    return () => {
      // An answer for a plan or session no longer shown is dropped.
      sequence.current++;
    };
  }, [refetch]);

  const markReady = useCallback(
    async (ready: boolean) => {
      if (!enabled) return;
      setMarking(true);
      try {
        await apiRequest(apiPath("api", "plans", serverPlanId as string, "members", "me", "readiness"), { method: "PUT", body: { ready }, token });
      } catch {
        setMarking(false);
        return;
      }
      await refetch();
      setMarking(false);
    },
    [enabled, refetch, serverPlanId, token],
  );

  const rows = enabled ? readinessRows(members, ownUserId, planFinalized) : [];
  return {
    rows,
    unready: unreadyCount(rows),
    ownReady: rows.some((row) => row.isSelf && row.ready),
    markReady,
    refetch,
    loading,
    marking,
  };
}
