// The fake service's account endpoints: registration and e-mail codes, sign-in with a second
// factor, the factors and recovery codes, and the signed-in user's own record.
import { readFileSync } from "node:fs";

import { MAX_CODE_ATTEMPTS, MAX_RESENDS, RESET_CODE_LIFETIME_MS, TEST_TOTP_SECRET } from "./accounts.mjs";
import { badRequest, data, failure, noContent, unauthorized } from "./envelope.mjs";
import { base32Encode, totpMatches } from "./totp.mjs";

const invalidCode = () => failure(400, "invalid_code", "That code is not correct.");
const codeExpired = () => failure(400, "code_expired", "That code has expired.");
const lockedOut = () => failure(400, "too_many_attempts", "Too many attempts. Request a new code.");
const rateLimited = () => failure(429, "too_many_attempts", "Too many requests. Wait a moment.");
const challengeExpired = () => failure(400, "challenge_expired", "The sign-in has expired. Sign in again.");
const wrongPassword = () => failure(400, "invalid_password", "The password is not correct.");

/**
 * The bot check of the requests that work without an account: the header's token is recorded, and
 * while the check is required a missing, foreign or reused token is refused.
 */
function refusedBotCheck(request, model) {
  const { botCheck } = model.accounts;
  const token = request.headers["cf-turnstile-response"] ?? null;
  botCheck.seen.push({ path: request.path, token });
  if (!botCheck.required) return undefined;
  if (typeof token !== "string" || !token.startsWith("fake-turnstile-") || botCheck.used.has(token)) {
    return failure(403, "bot_check_failed", "The security check failed. Try again.");
  }
  botCheck.used.add(token);
  return undefined;
}

/** The named text fields of a JSON body, or undefined when one is missing or not text. */
function textFields(body, names) {
  if (typeof body !== "object" || body === null) return undefined;
  const fields = {};
  for (const name of names) {
    if (typeof body[name] !== "string") return undefined;
    fields[name] = body[name];
  }
  return fields;
}

/** Checks a typed code against a sent one, counting the attempt; an answer on failure. */
function checkSentCode(sent, code, now) {
  if (!sent) return invalidCode();
  if (sent.attempts >= MAX_CODE_ATTEMPTS) return lockedOut();
  if (sent.expiresAt <= now) return codeExpired();
  if (sent.code !== code) {
    sent.attempts++;
    return invalidCode();
  }
  return undefined;
}

function session(model, user) {
  return data({ token: model.issueToken(user.id), user });
}

// The same guard as the shared table's; not imported from there, as that table includes this one.
function withUser(handle) {
  return (request, model) => {
    const user = model.userForToken(request.token);
    return user ? handle(request, model, user) : unauthorized();
  };
}

/** @type {import("./endpoints.mjs").Endpoint[]} */
export const accountEndpoints = [
  {
    // The stand-in for the bot-check vendor's script, which browser tests route the real address to.
    method: "GET",
    pattern: "/__fake/turnstile.js",
    handle: () => ({
      status: 200,
      body: readFileSync(new URL("./fake-turnstile.js", import.meta.url), "utf8"),
      headers: { "Content-Type": "text/javascript; charset=utf-8", "Cache-Control": "no-store" },
    }),
  },
  {
    method: "POST",
    pattern: "/api/auth/register",
    handle: (request, model) => {
      const refused = refusedBotCheck(request, model);
      if (refused) return refused;
      const { body } = request;
      const fields = textFields(body, ["firstName", "lastName", "email", "password"]);
      if (!fields || !fields.email.includes("@")) return badRequest("Fill in every field.");
      if (fields.password.length < 8) return badRequest("The password needs at least 8 characters.");
      const { accounts } = model;
      if (accounts.userByEmail(fields.email)) return failure(409, "conflict", "An account with this email already exists.");
      const { password: _password, ...received } = body;
      accounts.registrations.push(received);
      const user = accounts.create({
        password: fields.password,
        firstName: fields.firstName.trim(),
        lastName: fields.lastName.trim(),
        email: fields.email.trim(),
        emailVerified: false,
        onboarded: false,
        acceptedTermsVersion: typeof body.acceptedTermsVersion === "string" ? body.acceptedTermsVersion : null,
      });
      accounts.credentialsOf(user).verify = accounts.sentCode(user.email, "verifyEmail");
      return data({ email: user.email }, 201);
    },
  },
  {
    method: "POST",
    pattern: "/api/auth/verify-email",
    handle: ({ body }, model) => {
      const fields = textFields(body, ["email", "code"]);
      if (!fields) return badRequest("Send the address and the code.");
      const { accounts } = model;
      const user = accounts.userByEmail(fields.email);
      if (!user || user.emailVerified) return invalidCode();
      const owned = accounts.credentialsOf(user);
      const refused = checkSentCode(owned.verify, fields.code, accounts.now());
      if (refused) return refused;
      owned.verify = null;
      user.emailVerified = true;
      return session(model, user);
    },
  },
  {
    method: "POST",
    pattern: "/api/auth/resend-verification",
    handle: (request, model) => {
      const refused = refusedBotCheck(request, model);
      if (refused) return refused;
      const { body } = request;
      const fields = textFields(body, ["email"]);
      if (!fields) return badRequest("Send the address.");
      const { accounts } = model;
      const user = accounts.userByEmail(fields.email);
      // An unknown or verified address gets the same answer, so it tells nobody which exist.
      if (!user || user.emailVerified) return noContent();
      const owned = accounts.credentialsOf(user);
      if (owned.resends >= MAX_RESENDS) return rateLimited();
      owned.resends++;
      owned.verify = accounts.sentCode(user.email, "verifyEmail");
      return noContent();
    },
  },
  {
    method: "POST",
    pattern: "/api/auth/login",
    handle: (request, model) => {
      const refused = refusedBotCheck(request, model);
      if (refused) return refused;
      const { body } = request;
      const fields = textFields(body, ["email", "password"]);
      if (!fields) return badRequest("Send the address and the password.");
      const { accounts } = model;
      const user = accounts.userByEmail(fields.email);
      if (!user || accounts.credentialsOf(user).password !== fields.password) {
        return failure(401, "invalid_credentials", "Incorrect email or password.");
      }
      if (!user.emailVerified) return failure(403, "email_unverified", "Verify your email address first.");
      const methods = accounts.methodsOf(user);
      if (user.twoFactor.totpEnabled || user.twoFactor.emailEnabled) {
        return data({ twoFactorRequired: true, methods, challengeToken: accounts.openChallenge(user) });
      }
      return session(model, user);
    },
  },
  {
    method: "POST",
    pattern: "/api/auth/password-reset/request",
    handle: (request, model) => {
      const refused = refusedBotCheck(request, model);
      if (refused) return refused;
      const fields = textFields(request.body, ["email"]);
      if (!fields || !fields.email.includes("@")) return badRequest("Send the address.");
      const { accounts } = model;
      const user = accounts.userByEmail(fields.email);
      // The same answer whether or not the address has an account.
      if (user) {
        accounts.resets.set(user.id, {
          code: accounts.mail(user.email, "passwordReset"),
          expiresAt: accounts.now() + RESET_CODE_LIFETIME_MS,
          attempts: 0,
        });
      }
      return data({ email: user?.email ?? fields.email.trim() });
    },
  },
  {
    method: "POST",
    pattern: "/api/auth/password-reset/confirm",
    handle: ({ body }, model) => {
      const fields = textFields(body, ["email", "code", "newPassword"]);
      if (!fields) return badRequest("Send the address, the code and the new password.");
      const { accounts } = model;
      const user = accounts.userByEmail(fields.email);
      const sent = user ? accounts.resets.get(user.id) : undefined;
      if (!user || !sent) return invalidCode();
      const refused = checkSentCode(sent, fields.code, accounts.now());
      if (refused) return refused;
      if (fields.newPassword.length < 8) return badRequest("The password needs at least 8 characters.");
      const owned = accounts.credentialsOf(user);
      if (owned.totpSecret) {
        const second = body.secondFactor;
        if (typeof second !== "object" || second === null) {
          return data({ twoFactorRequired: true, methods: accounts.methodsOf(user).filter((method) => method !== "email") });
        }
        const code = typeof second.code === "string" ? second.code.trim() : "";
        let accepted = false;
        if (second.method === "totp") accepted = totpMatches(owned.totpSecret, code, accounts.now());
        else if (second.method === "recovery") {
          const index = owned.recoveryCodes.indexOf(code.toLowerCase());
          accepted = index >= 0;
          if (accepted) {
            owned.recoveryCodes.splice(index, 1);
            user.twoFactor = { ...user.twoFactor, recoveryCodesRemaining: owned.recoveryCodes.length };
          }
        }
        if (!accepted) {
          sent.attempts++;
          return invalidCode();
        }
      }
      owned.password = fields.newPassword;
      accounts.resets.delete(user.id);
      // Every device signed in to the account is signed out.
      for (const [token, id] of [...model.tokens]) if (id === user.id) model.revokeToken(token);
      return session(model, user);
    },
  },
  {
    method: "POST",
    pattern: "/api/auth/2fa/verify",
    handle: ({ body }, model) => {
      const fields = textFields(body, ["challengeToken", "method", "code"]);
      if (!fields) return badRequest("Send the challenge, the method and the code.");
      const { accounts } = model;
      const challenge = accounts.liveChallenge(fields.challengeToken);
      if (!challenge) return challengeExpired();
      if (challenge.attempts >= MAX_CODE_ATTEMPTS) return rateLimited();
      const user = model.users.get(challenge.userId);
      const owned = accounts.credentialsOf(user);
      const code = fields.code.trim();
      let accepted = false;
      if (fields.method === "totp" && owned.totpSecret) {
        accepted = totpMatches(owned.totpSecret, code, accounts.now());
      } else if (fields.method === "email" && challenge.emailCode) {
        if (challenge.emailCode.expiresAt <= accounts.now()) return codeExpired();
        accepted = challenge.emailCode.code === code;
      } else if (fields.method === "recovery") {
        const index = owned.recoveryCodes.indexOf(code.toLowerCase());
        accepted = index >= 0;
        if (accepted) {
          owned.recoveryCodes.splice(index, 1);
          user.twoFactor = { ...user.twoFactor, recoveryCodesRemaining: owned.recoveryCodes.length };
        }
      } else {
        return badRequest("That method is not enabled for this account.");
      }
      if (!accepted) {
        challenge.attempts++;
        return invalidCode();
      }
      accounts.challenges.delete(fields.challengeToken);
      return session(model, user);
    },
  },
  {
    method: "POST",
    pattern: "/api/auth/2fa/resend",
    handle: ({ body }, model) => {
      const fields = textFields(body, ["challengeToken"]);
      if (!fields) return badRequest("Send the challenge.");
      const { accounts } = model;
      const challenge = accounts.liveChallenge(fields.challengeToken);
      if (!challenge) return challengeExpired();
      if (!challenge.emailCode) return badRequest("E-mail codes are not enabled for this account.");
      if (challenge.resends >= MAX_RESENDS) return rateLimited();
      challenge.resends++;
      challenge.emailCode = accounts.sentCode(model.users.get(challenge.userId).email, "twoFactor");
      return noContent();
    },
  },
  {
    method: "POST",
    pattern: "/api/auth/2fa/totp/setup",
    handle: withUser((_request, model, user) => {
      if (user.twoFactor.totpEnabled) return failure(409, "conflict", "The authenticator app is already enabled.");
      model.accounts.credentialsOf(user).enrolSecret = TEST_TOTP_SECRET;
      const secret = base32Encode(TEST_TOTP_SECRET);
      const label = encodeURIComponent(`Benthorix:${user.email}`);
      return data({ secret, otpauthUrl: `otpauth://totp/${label}?secret=${secret}&issuer=Benthorix` });
    }),
  },
  {
    method: "POST",
    pattern: "/api/auth/2fa/totp/confirm",
    handle: withUser(({ body }, model, user) => {
      const fields = textFields(body, ["code"]);
      if (!fields) return badRequest("Send the code.");
      const owned = model.accounts.credentialsOf(user);
      if (!owned.enrolSecret) return badRequest("Start the enrolment first.");
      if (!totpMatches(owned.enrolSecret, fields.code.trim(), model.accounts.now())) return invalidCode();
      owned.totpSecret = owned.enrolSecret;
      owned.enrolSecret = null;
      user.twoFactor = { ...user.twoFactor, totpEnabled: true };
      return data(user);
    }),
  },
  {
    method: "POST",
    pattern: "/api/auth/2fa/email/enable",
    handle: withUser((_request, _model, user) => {
      user.twoFactor = { ...user.twoFactor, emailEnabled: true };
      return data(user);
    }),
  },
  {
    method: "POST",
    pattern: "/api/auth/2fa/disable",
    handle: withUser(({ body }, model, user) => {
      const fields = textFields(body, ["method", "password"]);
      if (!fields || (fields.method !== "totp" && fields.method !== "email")) return badRequest("Send the method and the password.");
      const owned = model.accounts.credentialsOf(user);
      if (owned.password !== fields.password) return wrongPassword();
      if (fields.method === "totp") owned.totpSecret = null;
      user.twoFactor = { ...user.twoFactor, [fields.method === "totp" ? "totpEnabled" : "emailEnabled"]: false };
      return data(user);
    }),
  },
  {
    method: "POST",
    pattern: "/api/auth/2fa/recovery/generate",
    handle: withUser(({ body }, model, user) => {
      const password = typeof body === "object" && body !== null ? body.password : undefined;
      if (password !== undefined && model.accounts.credentialsOf(user).password !== password) return wrongPassword();
      const codes = model.accounts.newRecoveryCodes(user);
      return data({ user, codes });
    }),
  },
  {
    method: "POST",
    pattern: "/api/auth/logout",
    handle: withUser((request, model) => {
      model.revokeToken(request.token);
      return noContent();
    }),
  },
  {
    method: "PATCH",
    pattern: "/api/users/me/preferences",
    handle: withUser(({ body }, _model, user) => {
      if (typeof body !== "object" || body === null || Array.isArray(body)) return badRequest("Send the preferences to change.");
      user.preferences = { ...user.preferences, ...body };
      return data(user);
    }),
  },
  {
    method: "PATCH",
    pattern: "/api/users/me",
    handle: withUser(({ body }, _model, user) => {
      const fields = textFields(body, ["firstName", "lastName"]);
      if (!fields || !fields.firstName.trim() || !fields.lastName.trim()) return badRequest("Send both names.");
      user.firstName = fields.firstName.trim();
      user.lastName = fields.lastName.trim();
      return data(user);
    }),
  },
  {
    method: "POST",
    pattern: "/api/users/me/onboarded",
    handle: withUser((_request, _model, user) => {
      user.onboarded = true;
      return data(user);
    }),
  },
  {
    method: "POST",
    pattern: "/api/users/me/accept-terms",
    handle: withUser(({ body }, _model, user) => {
      const fields = textFields(body, ["version"]);
      if (!fields || !fields.version) return badRequest("Send the version.");
      user.acceptedTermsVersion = fields.version;
      return data(user);
    }),
  },
];
