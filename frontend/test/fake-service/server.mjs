// The fake remote service for browser and desktop suites: a Node HTTP server on 127.0.0.1, started
// in-process by a suite's set-up. It answers the envelope from an in-memory model, serves the built
// interface with a history fallback, forwards "/api/engine/*" to `benthorix-cli serve`, and runs
// the live channels. Tests seed its model, read what it received and inject faults.
import { createReadStream, existsSync, statSync } from "node:fs";
import { createServer, request as httpRequest } from "node:http";
import { extname, join, normalize, sep } from "node:path";
import { WebSocketServer } from "ws";

import { eventText, failure, notFound } from "./envelope.mjs";
import { bearerToken, endpoints as defaultEndpoints, findEndpoint, matchPattern } from "./endpoints.mjs";
import { createModel } from "./model.mjs";

/** The desktop page's origin: the only one granted cross-origin access. */
export const DESKTOP_ORIGIN = "benthorix-app://localhost";

const MIME = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".webp": "image/webp",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".ttf": "font/ttf",
  ".txt": "text/plain; charset=utf-8",
  ".xml": "application/xml",
  ".map": "application/json",
};

/**
 * @typedef {{ method?: string, path: string | RegExp }} Match
 * @typedef {{ method: string, path: string, query: Record<string, string>, headers: Record<string, string | string[] | undefined>, body: unknown }} Received
 */

function matches(match, method, path) {
  if (match.method && match.method !== method) return false;
  if (typeof match.path === "string") return match.path === path || matchPattern(match.path, path) !== null;
  return match.path.test(path);
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks)));
    request.on("error", reject);
  });
}

function parseBody(buffer, contentType) {
  if (buffer.length === 0) return undefined;
  const text = buffer.toString("utf8");
  if (/^application\/json\b/i.test(contentType ?? "")) {
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  }
  return text;
}

/** A file of `root` for a URL path, or undefined (never outside `root`). */
function fileUnder(root, urlPath) {
  if (!root) return undefined;
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return undefined;
  }
  const file = normalize(join(root, decoded));
  if (file !== root && !file.startsWith(root.endsWith(sep) ? root : root + sep)) return undefined;
  return existsSync(file) && statSync(file).isFile() ? file : undefined;
}

/**
 * Starts the fake service.
 * @param {{
 *   distDir?: string,          // the built interface, served at "/"
 *   testPagesDir?: string,     // the test-only pages, served under "/__test/"
 *   engineUrl?: string,        // `benthorix-cli serve`'s "http://127.0.0.1:{port}"
 *   port?: number,
 *   endpoints?: import("./endpoints.mjs").Endpoint[],
 * }} options
 */
export async function startFakeService(options = {}) {
  const model = createModel();
  const table = [...(options.endpoints ?? defaultEndpoints)];
  /** @type {Received[]} */
  const received = [];
  /** @type {{ match: Match, answer: import("./envelope.mjs").Answer, times: number }[]} */
  const failures = [];
  /** @type {{ match: Match, gate: Promise<void>, release: () => void, waiting: number }[]} */
  const holds = [];
  /** @type {{ match: Match, times: number }[]} */
  const drops = [];
  const sockets = new Set();
  /** @type {Map<import("ws").WebSocket, string>} socket -> channel path */
  const liveSockets = new Map();
  let liveOpened = 0;

  function take(list, method, path) {
    const index = list.findIndex((entry) => matches(entry.match, method, path));
    if (index < 0) return undefined;
    const entry = list[index];
    if (--entry.times <= 0) list.splice(index, 1);
    return entry;
  }

  function corsHeaders(request) {
    if (request.headers.origin !== DESKTOP_ORIGIN) return {};
    return {
      "Access-Control-Allow-Origin": DESKTOP_ORIGIN,
      "Access-Control-Allow-Credentials": "true",
      "Access-Control-Allow-Headers": "Authorization, Content-Type",
      "Access-Control-Allow-Methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
      "Access-Control-Max-Age": "600",
      Vary: "Origin",
    };
  }

  function send(response, answer, extraHeaders) {
    const headers = { ...extraHeaders, ...answer.headers };
    if (answer.events) {
      response.writeHead(answer.status, { ...headers, "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
      for (const event of answer.events) response.write(eventText(event));
      response.end();
      return;
    }
    if (answer.body === undefined) {
      response.writeHead(answer.status, headers);
      response.end();
      return;
    }
    const text = typeof answer.body === "string" ? answer.body : JSON.stringify(answer.body);
    const type = typeof answer.body === "string" ? "text/plain; charset=utf-8" : "application/json";
    response.writeHead(answer.status, { "Content-Type": type, ...headers });
    response.end(text);
  }

  // A server-side client of the engine server: no Origin, and its own address as Host, so that
  // the engine server's checks hold for the forwarded call as for no other page.
  function forwardToEngine(request, response, body, cors) {
    if (!options.engineUrl) return send(response, failure(503, "unavailable", "No engine is configured."), cors);
    const engine = new URL(options.engineUrl);
    const outgoing = httpRequest(
      {
        host: engine.hostname,
        port: engine.port,
        method: request.method,
        path: request.url,
        headers: {
          Host: engine.host,
          "Content-Type": request.headers["content-type"] ?? "",
          "Content-Length": String(body.length),
        },
      },
      (answer) => {
        response.writeHead(answer.statusCode ?? 502, {
          ...cors,
          "Content-Type": answer.headers["content-type"] ?? "application/json",
        });
        answer.pipe(response);
      },
    );
    outgoing.on("error", () => {
      if (!response.headersSent) send(response, failure(502, "engine_unreachable", "The engine did not answer."), cors);
      else response.destroy();
    });
    outgoing.end(body);
  }

  function serveFile(response, file, cors) {
    response.writeHead(200, {
      ...cors,
      "Content-Type": MIME[extname(file)] ?? "application/octet-stream",
      "Cache-Control": "no-store",
    });
    createReadStream(file).pipe(response);
  }

  async function handle(request, response) {
    const url = new URL(request.url ?? "/", "http://fake.invalid");
    const method = request.method ?? "GET";
    const path = url.pathname;
    const cors = corsHeaders(request);
    const body = await readBody(request);
    received.push({
      method,
      path,
      query: Object.fromEntries(url.searchParams),
      headers: request.headers,
      body: parseBody(body, request.headers["content-type"]),
    });

    if (method === "OPTIONS") {
      response.writeHead(204, cors);
      response.end();
      return;
    }

    if (take(drops, method, path)) {
      request.socket.destroy();
      return;
    }
    const hold = holds.find((entry) => matches(entry.match, method, path));
    if (hold) {
      hold.waiting++;
      await hold.gate;
    }
    const injected = take(failures, method, path);
    if (injected) return send(response, injected.answer, cors);

    if (path.startsWith("/api/engine/")) return forwardToEngine(request, response, body, cors);

    const found = findEndpoint(table, method, path);
    if (found) {
      const answer = await found.endpoint.handle(
        {
          method,
          path,
          params: found.params,
          query: url.searchParams,
          headers: /** @type {Record<string, string>} */ (request.headers),
          body: parseBody(body, request.headers["content-type"]),
          token: bearerToken(request.headers.authorization),
        },
        model,
      );
      return send(response, answer, cors);
    }
    if (path.startsWith("/api/") || path.startsWith("/i/")) return send(response, notFound("That endpoint"), cors);
    if (method !== "GET" && method !== "HEAD") return send(response, failure(405, "method_not_allowed", "Not allowed."), cors);

    if (path.startsWith("/__test/")) {
      const file = fileUnder(options.testPagesDir, path.slice("/__test".length));
      return file ? serveFile(response, file, cors) : send(response, notFound("That page"), cors);
    }
    const file = fileUnder(options.distDir, path === "/" ? "/index.html" : path);
    if (file) return serveFile(response, file, cors);
    // The history fallback: a route of the interface (no file extension) gets the entry page.
    const index = fileUnder(options.distDir, "/index.html");
    if (index && extname(path) === "") return serveFile(response, index, cors);
    return send(response, notFound("That file"), cors);
  }

  const server = createServer((request, response) => {
    handle(request, response).catch((error) => {
      if (!response.headersSent) send(response, failure(500, "internal", String(error?.message ?? error)), {});
      else response.destroy();
    });
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });

  const live = new WebSocketServer({ noServer: true });
  live.on("connection", (socket, channel) => {
    liveOpened++;
    liveSockets.set(socket, channel);
    socket.on("message", (message, isBinary) => {
      if (!isBinary && message.toString() === "ping") socket.send("pong");
    });
    socket.on("close", () => liveSockets.delete(socket));
  });
  server.on("upgrade", (request, socket, head) => {
    const url = new URL(request.url ?? "/", "http://fake.invalid");
    received.push({ method: "GET", path: url.pathname, query: Object.fromEntries(url.searchParams), headers: request.headers, body: undefined });
    const channel = url.pathname.startsWith("/api/live/") ? url.pathname.slice("/api/live/".length) : "";
    if (!channel || take(drops, "GET", url.pathname)) {
      socket.destroy();
      return;
    }
    if (!model.userForToken(url.searchParams.get("token"))) {
      socket.end("HTTP/1.1 401 Unauthorized\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    live.handleUpgrade(request, socket, head, (ws) => live.emit("connection", ws, channel));
  });

  let port = options.port ?? 0;
  async function listen() {
    await new Promise((resolve, reject) => {
      server.once("error", reject);
      server.listen(port, "127.0.0.1", () => {
        server.off("error", reject);
        resolve(undefined);
      });
    });
    port = /** @type {import("node:net").AddressInfo} */ (server.address()).port;
  }
  async function shutDown() {
    for (const socket of liveSockets.keys()) socket.terminate();
    for (const socket of sockets) socket.destroy();
    if (server.listening) await new Promise((resolve) => server.close(() => resolve(undefined)));
  }
  await listen();

  return {
    model,
    received,
    get port() {
      return port;
    },
    get origin() {
      return `http://127.0.0.1:${port}`;
    },
    get isRunning() {
      return server.listening;
    },
    /** Adds endpoints for one suite, ahead of the standard ones. */
    route(method, pattern, handle) {
      table.unshift({ method, pattern, handle });
    },
    /** The received requests for a path (and method). */
    requestsTo(path, method) {
      return received.filter((entry) => entry.path === path && (!method || entry.method === method));
    },
    /** Answers the next `times` matching requests with `answer` (an envelope answer). */
    fail(match, answer, times = 1) {
      failures.push({ match, answer, times });
    },
    /** Holds matching requests until `release()`; `waiting` counts those held so far. */
    hold(match) {
      let release = () => {};
      const gate = new Promise((resolve) => (release = () => resolve(undefined)));
      const entry = { match, gate, release: () => {}, waiting: 0 };
      entry.release = () => {
        holds.splice(holds.indexOf(entry), 1);
        release();
      };
      holds.push(entry);
      return entry;
    },
    /**
     * Drops the connection of the next `times` matching requests without an answer. A browser
     * sends a request again once when a reused connection drops, so a lasting fault needs more.
     */
    drop(match, times = 1) {
      drops.push({ match, times });
    },
    /** Ends every injected failure and drop, and releases every hold. */
    clearFaults() {
      failures.length = 0;
      drops.length = 0;
      for (const entry of [...holds]) entry.release();
    },
    /** The whole service goes down: listening stops and every connection is cut. */
    async stop() {
      await shutDown();
    },
    /** Comes back on the same port. */
    async start() {
      if (!server.listening) await listen();
    },
    live: {
      /** Open live sockets with their channel paths ("notifications", "plans/{id}"). */
      get channels() {
        return [...liveSockets.values()];
      },
      /** How many live sockets have opened since the start. */
      get opened() {
        return liveOpened;
      },
      /** Sends a JSON message to every socket on `channel`. */
      publish(channel, message) {
        for (const [socket, path] of liveSockets) if (path === channel) socket.send(JSON.stringify(message));
      },
      /** Cuts every live connection, as a network failure would. */
      dropAll() {
        for (const socket of liveSockets.keys()) socket.terminate();
      },
    },
    async close() {
      for (const entry of [...holds]) entry.release();
      await shutDown();
      live.close();
    },
  };
}

/** @typedef {Awaited<ReturnType<typeof startFakeService>>} FakeService */
