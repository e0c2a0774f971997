// What a sign-up link fills in: names, address and an invite or referral code from its query.
export interface SignInPrefill {
  firstName: string;
  lastName: string;
  email: string;
  code: string;
}

const KEYS: Record<keyof SignInPrefill, readonly string[]> = {
  firstName: ["first", "firstName", "fn"],
  lastName: ["last", "lastName", "ln"],
  email: ["email", "e"],
  code: ["ref", "code"],
};

export const PREFILL_MAX_LENGTH = 120;

/** Per value the first non-empty query key, trimmed and cut to 120 characters. */
export function signInPrefill(search: string): SignInPrefill {
  const query = new URLSearchParams(search);
  const pick = (keys: readonly string[]) => {
    for (const key of keys) {
      const value = (query.get(key) ?? "").trim();
      if (value) return value.slice(0, PREFILL_MAX_LENGTH);
    }
    return "";
  };
  return {
    firstName: pick(KEYS.firstName),
    lastName: pick(KEYS.lastName),
    email: pick(KEYS.email),
    code: pick(KEYS.code),
  };
}

/** Any prefilled value opens the create-account form. */
export function isSignUpLink(prefill: SignInPrefill): boolean {
  return Object.values(prefill).some((value) => value !== "");
}
