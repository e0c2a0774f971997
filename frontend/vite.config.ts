import { resolve } from "node:path";
import { defineConfig } from "vite";

// The desktop build writes its assets where the native build embeds them from.
const outDir = process.env.BENTHORIX_DIST_DIR ?? resolve(__dirname, "dist");

export default defineConfig({
  base: "/",
  server: { port: 1420, strictPort: true },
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
    environment: "node",
    include: ["src/**/*.test.ts"],
  },
});
