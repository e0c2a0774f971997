// Compiled in by Vite's `define` from the native build's settings (see ../build-settings.ts).
declare const BENTHORIX_BOTCHECK_SCRIPT_URL: string;
declare const BENTHORIX_BOTCHECK_SITE_KEY: string;
declare const BENTHORIX_BOTCHECK_FALLBACK_KEY: string;
