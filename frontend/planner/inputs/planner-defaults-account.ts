// Runs the planner-defaults sync for the signed-in account: started at sign-in with that user and
// token, stopped at sign-out so a pending upload never goes out under the next session.
import { useAuthStore, type AccountUser } from "../../account";
import type { SessionEffect } from "../../shell/session-effects";
import { plannerDefaultsSync } from "./planner-defaults-sync";

type AuthStoreApi = Pick<typeof useAuthStore, "getState">;

/** The session effect of the planner defaults over an auth store (the application's by default). */
export function plannerDefaultsSessionEffect(given?: AuthStoreApi): SessionEffect {
  // Looked up at sign-in, not at module load: the shell builds its effect list early.
  const auth = (): AuthStoreApi => given ?? useAuthStore;
  let stop: (() => void) | null = null;
  return {
    name: "planner defaults",
    onSignedIn() {
      stop?.();
      stop = null;
      const store = auth();
      const { user, token } = store.getState();
      if (!user || !token) return;
      stop = plannerDefaultsSync<AccountUser>({ user, token, onUser: (returned) => store.getState().applyUser(returned) });
    },
    onSignedOut() {
      stop?.();
      stop = null;
    },
  };
}
