// What the interface does when the session starts and ends. Each feature adds its own entry where
// it is built (notification polling, chats, courses, the dive cache, invitations, plans).
import { plannerDefaultsSessionEffect } from "../planner/inputs/planner-defaults-account";

export interface SessionEffect {
  name: string;
  onSignedIn?: () => void;
  /** On every status other than "signedIn". */
  onSignedOut?: () => void;
}

export const SESSION_EFFECTS: SessionEffect[] = [plannerDefaultsSessionEffect()];

/** Runs the effects of a status change; a failing effect does not stop the others. */
export function runSessionEffects(signedIn: boolean, effects: readonly SessionEffect[] = SESSION_EFFECTS): void {
  for (const effect of effects) {
    try {
      if (signedIn) effect.onSignedIn?.();
      else effect.onSignedOut?.();
    } catch (error) {
      console.error(`[shell] the ${effect.name} session effect failed`, error);
    }
  }
}
