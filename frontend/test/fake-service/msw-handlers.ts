// The fake service for unit tests: msw handlers over the same endpoint table and model as the
// Node server, and the captured engine answers behind "/api/engine/*".
import { http, HttpResponse } from "msw";
import { isDeepStrictEqual } from "node:util";

import { capturedAnswers } from "../engine-answers";
import { bearerToken, endpoints, findEndpoint } from "./endpoints.mjs";
import { failure } from "./envelope.mjs";
import { createModel } from "./model.mjs";

type Model = ReturnType<typeof createModel>;
type Answer = { status: number; body?: unknown; headers?: Record<string, string> };

function toResponse(answer: Answer): Response {
  if (answer.body === undefined) return new HttpResponse(null, { status: answer.status, headers: answer.headers });
  return HttpResponse.json(answer.body, { status: answer.status, headers: answer.headers });
}

async function bodyOf(request: Request): Promise<unknown> {
  const text = await request.text();
  if (text === "") return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

/** Handlers for the service's REST endpoints, answering from `model`. */
export function fakeServiceHandlers(model: Model = createModel()) {
  return [
    http.post("*/api/engine/:command", async ({ request, params }) => {
      const args = await bodyOf(request);
      const found = capturedAnswers().find((answer) => answer.command === params.command && isDeepStrictEqual(answer.args, args));
      if (!found) return toResponse(failure(500, "no_captured_answer", `No captured answer of ${String(params.command)} for these arguments`));
      return HttpResponse.json({ data: found.data });
    }),
    http.all("*", async ({ request }) => {
      const url = new URL(request.url);
      const found = findEndpoint(endpoints, request.method, url.pathname);
      if (!found) return undefined;
      const answer = await found.endpoint.handle(
        {
          method: request.method,
          path: url.pathname,
          params: found.params,
          query: url.searchParams,
          headers: Object.fromEntries(request.headers),
          body: await bodyOf(request),
          token: bearerToken(request.headers.get("authorization")),
        },
        model,
      );
      return toResponse(answer);
    }),
  ];
}
