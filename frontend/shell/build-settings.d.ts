// Compiled in by Vite's `define` from the native build's settings (see build-settings.ts).
declare const BENTHORIX_WEB_APP_HOST: string;
declare const BENTHORIX_API_BASE_URL: string;
