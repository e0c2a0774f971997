// The account records the interface reads, and the shapes a cached record must have to be used:
// an older or corrupt cache is ignored as absent and fetched again.
import { z } from "zod";

export interface TwoFactorState {
  totpEnabled: boolean;
  emailEnabled: boolean;
  recoveryCodesRemaining: number;
}

export interface UserPreferences {
  language?: string;
  units?: "metric" | "imperial";
  plannerDefaults?: unknown;
  [key: string]: unknown;
}

/** The signed-in user as the service sends it; the store keeps every field it gets. */
export interface AccountUser {
  id: string;
  firstName: string;
  lastName: string;
  email: string;
  emailVerified: boolean;
  pendingEmail: string | null;
  avatarUrl: string | null;
  twoFactor: TwoFactorState;
  onboarded: boolean;
  acceptedTermsVersion: string | null;
  preferences: UserPreferences;
  [key: string]: unknown;
}

export type SessionStatus = "signedOut" | "busy" | "awaitingCode" | "awaitingTwoFactor" | "signedIn";

/** A sign-in that was not finished: an e-mail code or a second factor is still expected. */
export type PendingSignIn =
  | { kind: "verifyEmail"; email: string }
  | { kind: "twoFactor"; email: string; methods: string[]; challengeToken: string; expiresAt: number };

/** How long a second-factor challenge outlives the accepted password. */
export const TWO_FACTOR_CHALLENGE_MS = 300_000;

const cachedUser = z.looseObject({
  twoFactor: z.looseObject({}),
  onboarded: z.boolean(),
  acceptedTermsVersion: z.union([z.string(), z.null()]),
});

/** The cached user when it has the fields of the current shape, else null. */
export function parseCachedUser(value: unknown): AccountUser | null {
  return cachedUser.safeParse(value).success ? (value as AccountUser) : null;
}

const pendingRecord = z.discriminatedUnion("kind", [
  z.looseObject({ kind: z.literal("verifyEmail"), email: z.string() }),
  z.looseObject({
    kind: z.literal("twoFactor"),
    email: z.string(),
    challengeToken: z.string(),
    methods: z.array(z.unknown()),
    expiresAt: z.number(),
  }),
]);

/** The stored pending sign-in when it has the fields of its kind, else null. */
export function parsePendingSignIn(value: unknown): PendingSignIn | null {
  const parsed = pendingRecord.safeParse(value);
  if (!parsed.success) return null;
  const record = parsed.data;
  if (record.kind === "verifyEmail") return { kind: "verifyEmail", email: record.email };
  return {
    kind: "twoFactor",
    email: record.email,
    methods: record.methods.filter((method): method is string => typeof method === "string"),
    challengeToken: record.challengeToken,
    expiresAt: record.expiresAt,
  };
}
