// The signed-in account as the frame shows it: names and, when there is one, the profile picture,
// fetched with the session's token and shown from a local address.
import { useEffect, useState } from "react";

import { accountApi, type AccountUser } from "../account";
import type { FrameAccount } from "./nav-rail";

export function useFrameAccount(user: AccountUser | null, token: string | null): FrameAccount | null {
  const [avatarSrc, setAvatarSrc] = useState<string | null>(null);
  const avatarUrl = user?.avatarUrl ?? null;

  useEffect(() => {
    setAvatarSrc(null);
    if (!avatarUrl || !token || typeof URL.createObjectURL !== "function") return;
    let address: string | null = null;
    let cancelled = false;
    accountApi.fetchAvatar(token, avatarUrl).then(
      (blob) => {
        if (cancelled) return;
        address = URL.createObjectURL(blob);
        setAvatarSrc(address);
      },
      () => undefined,
    );
    return () => {
      cancelled = true;
      if (address) URL.revokeObjectURL(address);
    };
  }, [avatarUrl, token]);

  if (!user) return null;
  return { firstName: user.firstName, lastName: user.lastName, avatarSrc };
}
