// One debounced engine call per view: each change of the arguments restarts a quiet time, only the
// answer to the latest arguments is kept, and answers after the view is gone are dropped.
import { useEffect, useRef, useState } from "react";

import { callEngine, type EngineCommand } from "../../shell/api";

export const ENGINE_QUIET_MS = 280;

export interface EngineCallState<T> {
  /** The last answer received, possibly for older arguments (see `fresh`). */
  data: T | null;
  /** The failure of the call for the current arguments. */
  error: string | null;
  /** The current arguments have not been answered yet. */
  pending: boolean;
  /** `data` answers the current arguments. */
  fresh: boolean;
}

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** The engine's answer to `command` with `args`; null arguments call nothing. */
export function useDebouncedEngineCall<T>(command: EngineCommand, args: Record<string, unknown> | null): EngineCallState<T> {
  const key = args === null ? null : JSON.stringify(args);
  const [state, setState] = useState<{ key: string | null; data: T | null; error: string | null }>({ key: null, data: null, error: null });
  const generation = useRef(0);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => {
    const mine = ++generation.current;
    if (key === null) return;
    const timer = setTimeout(() => {
      const current = () => alive.current && mine === generation.current;
      let call: Promise<T>;
      try {
        call = callEngine<T>(command, JSON.parse(key) as Record<string, unknown>);
      } catch (error) {
        call = Promise.reject(error);
      }
      call.then(
        (data) => {
          if (current()) setState({ key, data, error: null });
        },
        (error: unknown) => {
          if (current()) setState((previous) => ({ key, data: previous.data, error: errorText(error) }));
        },
      );
    }, ENGINE_QUIET_MS);
    return () => clearTimeout(timer);
  }, [command, key]);

  const answered = key !== null && state.key === key;
  return { data: state.data, error: answered ? state.error : null, pending: key !== null && !answered, fresh: answered && state.error === null };
}
