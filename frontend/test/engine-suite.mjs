// A browser suite's engine server, fake service and Chromium: started before its tests, stopped
// after them. The fields are filled in by the time the tests run.
import { after, before } from "node:test";
import { launchChromium } from "./browser.mjs";
import { startEngineServer } from "./engine-server.mjs";
import { startFakeService } from "./fake-service/server.mjs";

/** `serviceOptions` go to the fake service beside the test pages and the engine (a `distDir`, say). */
export function engineSuite(serviceOptions = {}) {
  const suite = {};
  before(async () => {
    suite.engine = await startEngineServer();
    // The built interface beside the test pages, so the pages' own images ("/logo.svg") load.
    suite.service = await startFakeService({ distDir: process.env.BENTHORIX_WEB_DIST, testPagesDir: process.env.BENTHORIX_TEST_PAGES, engineUrl: suite.engine.url, ...serviceOptions });
    suite.browser = await launchChromium();
  });
  after(async () => {
    await suite.browser?.close();
    await suite.service?.close();
    await suite.engine?.stop();
  });
  return suite;
}
