// Build settings handed over by the native build as environment variables (CMake cache variables)
// and compiled in as constants, so that no value is a literal in the sources. Later settings are
// added here the same way.
const SETTINGS = [
  "BENTHORIX_WEB_APP_HOST",
  "BENTHORIX_API_BASE_URL",
  "BENTHORIX_BOTCHECK_SCRIPT_URL",
  "BENTHORIX_BOTCHECK_SITE_KEY",
  "BENTHORIX_BOTCHECK_FALLBACK_KEY",
] as const;

export type BuildSetting = (typeof SETTINGS)[number];

/** Vite `define` entries: each setting as a global constant, "" when the build leaves it unset. */
export function buildSettings(env: NodeJS.ProcessEnv = process.env): Record<string, string> {
  return Object.fromEntries(SETTINGS.map((name) => [name, JSON.stringify(env[name] ?? "")]));
}
