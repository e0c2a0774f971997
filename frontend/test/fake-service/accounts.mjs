// The fake service's account side: passwords, the e-mail codes it "sends" (kept in an outbox that
// tests read), second-factor challenges, the authenticator factor and recovery codes. Time is the
// test's: `setTime` and `advance` move the clock challenges and codes expire on.
import { randomBytes } from "node:crypto";

import { base32Encode } from "./totp.mjs";

/** The authenticator secret every enrolment gets: the RFC 6238 test key ("12345678901234567890"). */
export const TEST_TOTP_SECRET = Buffer.from("12345678901234567890", "ascii");
export const TEST_TOTP_SECRET_BASE32 = base32Encode(TEST_TOTP_SECRET);

export const CHALLENGE_LIFETIME_MS = 300_000;
export const RESET_CODE_LIFETIME_MS = 600_000;
export const EMAIL_CODE_LIFETIME_MS = 600_000;
export const MAX_CODE_ATTEMPTS = 5;
export const MAX_RESENDS = 5;

/**
 * @typedef {{ code: string, expiresAt: number, attempts: number }} SentCode
 * @typedef {{
 *   password: string,
 *   totpSecret: Buffer | null,
 *   enrolSecret: Buffer | null,
 *   recoveryCodes: string[],
 *   verify: SentCode | null,
 *   resends: number,
 * }} Credentials
 * @typedef {{ userId: string, expiresAt: number, attempts: number, emailCode: SentCode | null, resends: number }} Challenge
 * @typedef {{ to: string, purpose: "verifyEmail" | "twoFactor" | "passwordReset", code: string, at: number }} Mail
 */

/** @param {{ users: Map<string, any>, addUser: (fields?: object) => any }} model */
export function createAccounts(model) {
  /** @type {Map<string, Credentials>} user id -> credentials */
  const credentials = new Map();
  /** @type {Map<string, Challenge>} */
  const challenges = new Map();
  /** @type {Mail[]} */
  const outbox = [];
  /** @type {Map<string, SentCode>} user id -> the password reset code */
  const resets = new Map();
  /** @type {number | undefined} */
  let time;

  const sixDigits = () => String(randomBytes(4).readUInt32BE() % 1_000_000).padStart(6, "0");

  const accounts = {
    credentials,
    challenges,
    outbox,
    resets,
    /** The bot-check header of each protected request; `required` makes the service refuse bad ones. */
    botCheck: { required: false, seen: /** @type {{ path: string, token: string | null }[]} */ ([]), used: new Set() },
    /** The registrations received, without their passwords. */
    registrations: /** @type {Record<string, unknown>[]} */ ([]),

    now() {
      return time ?? Date.now();
    },
    setTime(ms) {
      time = ms;
    },
    advance(ms) {
      time = accounts.now() + ms;
    },

    /**
     * Adds an account that can sign in. `totp` enrols the test secret, `emailFactor` turns on
     * e-mail codes, `recoveryCodes` are its unused recovery codes; other fields go on the user.
     * @param {{ password?: string, totp?: boolean, emailFactor?: boolean, recoveryCodes?: string[], [field: string]: unknown }} [options]
     */
    create({ password = "correct horse battery", totp = false, emailFactor = false, recoveryCodes = [], ...fields } = {}) {
      const user = model.addUser({
        ...fields,
        twoFactor: { totpEnabled: totp, emailEnabled: emailFactor, recoveryCodesRemaining: recoveryCodes.length },
      });
      credentials.set(user.id, {
        password,
        totpSecret: totp ? TEST_TOTP_SECRET : null,
        enrolSecret: null,
        recoveryCodes: [...recoveryCodes],
        verify: null,
        resends: 0,
      });
      return user;
    },

    userByEmail(email) {
      const wanted = String(email ?? "").trim().toLowerCase();
      for (const user of model.users.values()) if (user.email.toLowerCase() === wanted) return user;
      return undefined;
    },

    credentialsOf(user) {
      let found = credentials.get(user.id);
      if (!found) {
        // An account seeded without a password (a session only) cannot sign in with one.
        found = { password: randomBytes(12).toString("hex"), totpSecret: null, enrolSecret: null, recoveryCodes: [], verify: null, resends: 0 };
        credentials.set(user.id, found);
      }
      return found;
    },

    /** Sends a new six-digit code; returns it. */
    mail(to, purpose) {
      const code = sixDigits();
      outbox.push({ to, purpose, code, at: accounts.now() });
      return code;
    },

    /** The last code sent to an address for a purpose, or undefined. */
    lastCode(to, purpose) {
      for (let i = outbox.length - 1; i >= 0; i--) if (outbox[i].to === to && outbox[i].purpose === purpose) return outbox[i].code;
      return undefined;
    },

    sentCode(to, purpose) {
      return { code: accounts.mail(to, purpose), expiresAt: accounts.now() + EMAIL_CODE_LIFETIME_MS, attempts: 0 };
    },

    /** A new second-factor challenge for the user; its token. */
    openChallenge(user) {
      const token = randomBytes(18).toString("base64url");
      const emailCode = user.twoFactor.emailEnabled ? accounts.sentCode(user.email, "twoFactor") : null;
      challenges.set(token, { userId: user.id, expiresAt: accounts.now() + CHALLENGE_LIFETIME_MS, attempts: 0, emailCode, resends: 0 });
      return token;
    },

    /** The live challenge of a token, or undefined (unknown or expired; an expired one is dropped). */
    liveChallenge(token) {
      const challenge = typeof token === "string" ? challenges.get(token) : undefined;
      if (!challenge) return undefined;
      if (challenge.expiresAt <= accounts.now()) {
        challenges.delete(token);
        return undefined;
      }
      return challenge;
    },

    /** The second-factor methods of an account, in the order the sign-in offers them. */
    methodsOf(user) {
      const methods = [];
      if (user.twoFactor.totpEnabled) methods.push("totp");
      if (user.twoFactor.emailEnabled) methods.push("email");
      if (accounts.credentialsOf(user).recoveryCodes.length > 0) methods.push("recovery");
      return methods;
    },

    /** New recovery codes for the account; the count on the user follows. */
    newRecoveryCodes(user) {
      const codes = Array.from({ length: 10 }, () => {
        const text = randomBytes(5).toString("hex");
        return `${text.slice(0, 5)}-${text.slice(5)}`;
      });
      accounts.credentialsOf(user).recoveryCodes = codes;
      user.twoFactor = { ...user.twoFactor, recoveryCodesRemaining: codes.length };
      return codes;
    },
  };
  return accounts;
}
