import { readdirSync } from "node:fs";
import { resolve } from "node:path";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

import { buildSettings } from "./build-settings";

// Test-only pages (test/pages/*.html), built into the build tree and served by the fake service
// under "/__test/"; never part of the embedded interface.
const root = resolve(__dirname, "test/pages");
const outDir = process.env.BENTHORIX_TEST_PAGES_DIR ?? resolve(__dirname, "dist-test-pages");
const pages = readdirSync(root).filter((name) => name.endsWith(".html"));

export default defineConfig({
  root,
  base: "/__test/",
  plugins: [react()],
  define: buildSettings(),
  // The PDF worker loads the renderer's own chunks, which only module workers can split.
  worker: { format: "es" },
  build: {
    outDir,
    emptyOutDir: true,
    target: "es2022",
    rollupOptions: { input: Object.fromEntries(pages.map((name) => [name.replace(/\.html$/, ""), resolve(root, name)])) },
  },
});
