// The remote service's envelope, as the fake service and the unit tests' handlers answer it:
// {data} on success, no body on 204, {error: {code, message, details}} on failure.

/** @typedef {{ status: number, body?: unknown, headers?: Record<string, string>, events?: ServerEvent[] }} Answer */
/** @typedef {{ event?: string, data: unknown, id?: string }} ServerEvent */

/** @returns {Answer} */
export function data(value, status = 200) {
  return { status, body: { data: value } };
}

/** @returns {Answer} */
export function noContent() {
  return { status: 204 };
}

/** @returns {Answer} */
export function failure(status, code, message, details) {
  const error = details === undefined ? { code, message } : { code, message, details };
  return { status, body: { error } };
}

/** A "text/event-stream" answer: each event as its `event:` and JSON `data:` lines. */
export function events(list) {
  return { status: 200, events: list };
}

/** The text of one server-sent event. */
export function eventText(event) {
  let text = "";
  if (event.id !== undefined) text += `id: ${event.id}\n`;
  if (event.event !== undefined) text += `event: ${event.event}\n`;
  const payload = typeof event.data === "string" ? event.data : JSON.stringify(event.data);
  for (const line of payload.split("\n")) text += `data: ${line}\n`;
  return `${text}\n`;
}

// The failures every endpoint shares.
export const unauthorized = () => failure(401, "unauthorized", "Your session has ended. Sign in again.");
export const notFound = (what = "That") => failure(404, "not_found", `${what} was not found.`);
export const badRequest = (message, details) => failure(400, "bad_request", message, details);
