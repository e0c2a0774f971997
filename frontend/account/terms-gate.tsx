// The terms gate the shell places over every page: a signed-in user whose accepted version is not
// the shipped one accepts it or signs out before going on.
import { useState } from "react";

import { useAuthStore } from "./auth-store";
import { needsTermsGate, TERMS_VERSION } from "./terms";
import { TermsGateModal } from "./terms-gate-modal";

/** Whether the gate is up: the shell's welcome walkthrough waits while it is. */
export function useTermsGateOpen(): boolean {
  const status = useAuthStore((state) => state.status);
  const accepted = useAuthStore((state) => state.user?.acceptedTermsVersion);
  const hasUser = useAuthStore((state) => state.user !== null);
  return status === "signedIn" && hasUser && needsTermsGate(accepted);
}

export function TermsGate() {
  const isOpen = useTermsGateOpen();
  const [isAccepting, setAccepting] = useState(false);
  // Only this gate's own failure shows here, not an error another screen left in the store.
  const [error, setError] = useState<string | null>(null);
  if (!isOpen || TERMS_VERSION === null) return null;
  const version = TERMS_VERSION;
  return (
    <TermsGateModal
      open
      title="Updated Terms of Use"
      acceptLabel="Accept & continue"
      declineLabel="Decline & sign out"
      isAccepting={isAccepting}
      error={error}
      onAccept={async () => {
        setAccepting(true);
        setError(null);
        const isAccepted = await useAuthStore.getState().acceptTerms(version);
        setAccepting(false);
        if (!isAccepted) setError(useAuthStore.getState().error);
      }}
      onClose={() => {
        setError(null);
        void useAuthStore.getState().logout();
      }}
    />
  );
}
