import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

import { buildSettings } from "./build-settings";
import { entryPagePlugin } from "./shell/entry-page";

// The desktop build writes its assets where the native build embeds them from.
const outDir = process.env.BENTHORIX_DIST_DIR ?? resolve(__dirname, "dist");

export default defineConfig({
  base: "/",
  plugins: [react(), entryPagePlugin(process.env.BENTHORIX_WEB_APP_HOST ?? "")],
  define: buildSettings(),
  server: { port: 1420, strictPort: true },
  // The PDF worker loads the renderer's own chunks, which only module workers can split.
  worker: { format: "es" },
  build: {
    outDir,
    emptyOutDir: true,
    target: "es2022",
    rollupOptions: {
      input: {
        index: resolve(__dirname, "index.html"),
        splashscreen: resolve(__dirname, "splashscreen.html"),
      },
    },
  },
  test: {
    environment: "jsdom",
    // Every area folder's tests; the browser suites in e2e/ run under node's own runner.
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "e2e/**", "dist/**"],
    setupFiles: ["test/setup.ts"],
    // Role queries over whole pages take seconds in jsdom while the machine builds in parallel.
    testTimeout: 20000,
  },
});
