// The fake service's in-memory model: accounts, the bearer tokens it issued, and what came in at
// the analytics intake. Later endpoints add their own collections here.
import { randomBytes, randomUUID } from "node:crypto";
import { createPlanCollection } from "./plans.mjs";

import { createAccounts } from "./accounts.mjs";

/**
 * @typedef {{ id: string, email: string, firstName: string, lastName: string, [key: string]: unknown }} FakeUser
 */

export function createModel() {
  /** @type {Map<string, FakeUser>} */
  const users = new Map();
  /** @type {Map<string, string>} token -> user id */
  const tokens = new Map();
  const planCollection = createPlanCollection();

  const model = {
    users,
    tokens,
    ...planCollection,
    analytics: { events: /** @type {unknown[]} */ ([]), replays: /** @type {unknown[]} */ ([]) },

    /** Adds (or replaces) an account; returns it. */
    addUser(fields = {}) {
      const user = {
        id: randomUUID(),
        email: "diver@example.com",
        firstName: "Alex",
        lastName: "Diver",
        emailVerified: true,
        pendingEmail: null,
        avatarUrl: null,
        twoFactor: { totpEnabled: false, emailEnabled: false, recoveryCodesRemaining: 0 },
        onboarded: true,
        acceptedTermsVersion: "1.0",
        preferences: { language: "en", units: "metric" },
        ...fields,
      };
      users.set(user.id, user);
      return user;
    },

    /** A new bearer token for the user; only tokens issued here are accepted. */
    issueToken(userId) {
      if (!users.has(userId)) throw new Error(`no user ${userId}`);
      const token = randomBytes(24).toString("base64url");
      tokens.set(token, userId);
      return token;
    },

    /** A signed-in session: a new account and its token. */
    seedSession(fields = {}) {
      const user = this.addUser(fields);
      return { user, token: this.issueToken(user.id) };
    },

    revokeToken(token) {
      tokens.delete(token);
    },

    /** The account of a token, or undefined for one this service never issued (or revoked). */
    userForToken(token) {
      const id = token ? tokens.get(token) : undefined;
      return id === undefined ? undefined : users.get(id);
    },
  };
  return Object.assign(model, { accounts: createAccounts(model) });
}

/** @typedef {ReturnType<typeof createModel>} FakeModel */
