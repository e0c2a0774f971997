// The resend cooldown of the code screens: 60 s, ticking once a second.
import { useCallback, useEffect, useState } from "react";

export const RESEND_COOLDOWN_S = 60;

/** "1:00" for 60 s, "0:05" for 5 s. */
export function cooldownText(seconds: number): string {
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

/** Seconds left and a restart; while the count is above 0 the resend waits. */
export function useCooldown(): { secondsLeft: number; restart: () => void } {
  const [secondsLeft, setSecondsLeft] = useState(0);
  useEffect(() => {
    if (secondsLeft <= 0) return;
    const timer = setTimeout(() => setSecondsLeft((left) => left - 1), 1000);
    return () => clearTimeout(timer);
  }, [secondsLeft]);
  const restart = useCallback(() => setSecondsLeft(RESEND_COOLDOWN_S), []);
  return { secondsLeft, restart };
}
