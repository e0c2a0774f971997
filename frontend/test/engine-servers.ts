// A unit suite's engine: `benthorix-cli serve` started before its tests and stopped after them, and
// the address of one started and stopped again, where every call fails as against an engine that is gone.
import { afterAll, beforeAll } from "vitest";

import { startEngineServer } from "./engine-server.mjs";

export interface EngineServers {
  /** The running engine's address. */
  url: string;
  /** An address nothing listens on any more. */
  deadUrl: string;
}

/** Registers the suite's hooks; the fields are filled in by the time the tests run. */
export function engineServers(): EngineServers {
  const servers: EngineServers = { url: "", deadUrl: "" };
  let engine: { url: string; stop: () => Promise<void> } | undefined;
  beforeAll(async () => {
    engine = await startEngineServer();
    servers.url = engine.url;
    const stopped = await startEngineServer();
    servers.deadUrl = stopped.url;
    await stopped.stop();
  }, 30_000);
  afterAll(async () => {
    await engine?.stop();
  });
  return servers;
}
