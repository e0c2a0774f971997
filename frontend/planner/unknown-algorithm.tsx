// A plan whose algorithm word this planner does not know (a newer build's, or a damaged record):
// the engine's own refusal of it, and the choice of a known model. The stored word is only
// replaced by the diver's choice, so a plan from a newer build is not rewritten by opening it.
import { useStore } from "zustand";

import { Select } from "../common-ui/select";
import { ALGORITHM_OPTIONS } from "./inputs/deco-section";
import { isKnownAlgorithm, unknownAlgorithmWord } from "./plan-input";
import { usePlanStore } from "./plan-store";

type Store = typeof usePlanStore;

export const CHOOSE_ALGORITHM_LABEL = "Choose an algorithm";

/** The notice of a plan whose algorithm is unknown; nothing for a known one. */
export function UnknownAlgorithmNotice({ canChoose, store = usePlanStore }: { canChoose: boolean; store?: Store }) {
  const algorithm = useStore(store, (state) => state.config.algorithm);
  const planError = useStore(store, (state) => state.planError);
  const planLoading = useStore(store, (state) => state.planLoading);
  if (isKnownAlgorithm(algorithm)) return null;
  const word = unknownAlgorithmWord(algorithm);
  return (
    <div className="planner-notice planner-notice--error unknown-algorithm" role="alert">
      <p className="unknown-algorithm__text">{`This plan's algorithm “${word}” is not one this planner knows, so it cannot be computed.`}</p>
      {planError !== null ? <p className="unknown-algorithm__refusal">{`Planner error: ${planError}`}</p> : planLoading ? <p className="unknown-algorithm__refusal">Asking the engine…</p> : null}
      {canChoose ? (
        <Select
          label={CHOOSE_ALGORITHM_LABEL}
          value=""
          options={[{ value: "", label: "Choose…", disabled: true }, ...ALGORITHM_OPTIONS]}
          onChange={(value) => {
            if (isKnownAlgorithm(value)) store.getState().updateConfig({ algorithm: value });
          }}
        />
      ) : (
        <p className="unknown-algorithm__text">Ask the plan's owner to choose an algorithm.</p>
      )}
    </div>
  );
}
