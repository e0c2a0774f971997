// The fake service's REST endpoints over the model, written once for both the Node server and the
// unit tests' msw handlers. Each endpoint takes a plain request and returns an envelope answer.
// Later web work adds the endpoints its screens call to this table.
import { accountEndpoints } from "./account-endpoints.mjs";
import { data, noContent, unauthorized } from "./envelope.mjs";
import { planEndpoints } from "./plan-endpoints.mjs";

/**
 * @typedef {{
 *   method: string,
 *   path: string,
 *   params: Record<string, string>,
 *   query: URLSearchParams,
 *   headers: Record<string, string>,
 *   body: unknown,
 *   token: string | null,
 * }} FakeRequest
 * @typedef {import("./envelope.mjs").Answer} Answer
 * @typedef {{ method: string, pattern: string, handle: (request: FakeRequest, model: import("./model.mjs").FakeModel) => Answer | Promise<Answer> }} Endpoint
 */

/** The bearer token of an `Authorization` header, or null. */
export function bearerToken(header) {
  const found = /^Bearer (.+)$/.exec(header ?? "");
  return found ? found[1] : null;
}

/** Runs `handle` with the signed-in user, or answers 401 for a missing or unknown token. */
export function signedIn(handle) {
  return (request, model) => {
    const user = model.userForToken(request.token);
    return user ? handle(request, model, user) : unauthorized();
  };
}

/** @type {Endpoint[]} */
export const endpoints = [
  { method: "GET", pattern: "/api/health", handle: () => data({ status: "ok" }) },
  { method: "GET", pattern: "/api/auth/me", handle: signedIn((_request, _model, user) => data(user)) },
  ...accountEndpoints,
  {
    method: "POST",
    pattern: "/i/e",
    handle: (request, model) => {
      model.analytics.events.push(request.body);
      return noContent();
    },
  },
  {
    method: "POST",
    pattern: "/i/r",
    handle: (request, model) => {
      model.analytics.replays.push(request.body);
      return noContent();
    },
  },
  ...planEndpoints,
];

/**
 * Matches a path against a pattern with ":name" segments; the decoded parameters, or null.
 * @returns {Record<string, string> | null}
 */
export function matchPattern(pattern, path) {
  const want = pattern.split("/");
  const have = path.split("/");
  if (want.length !== have.length) return null;
  const params = {};
  for (let i = 0; i < want.length; i++) {
    if (want[i].startsWith(":")) {
      try {
        params[want[i].slice(1)] = decodeURIComponent(have[i]);
      } catch {
        return null;
      }
    } else if (want[i] !== have[i]) {
      return null;
    }
  }
  return params;
}

/** The endpoint for a method and path with its parameters, or undefined. */
export function findEndpoint(table, method, path) {
  for (const endpoint of table) {
    if (endpoint.method !== method) continue;
    const params = matchPattern(endpoint.pattern, path);
    if (params) return { endpoint, params };
  }
  return undefined;
}
