/// <reference path="./build-settings.d.ts" />
// The build settings as the pages read them.

/** Host of the web app (no scheme), e.g. for links that point at it. */
export const webAppHost: string = BENTHORIX_WEB_APP_HOST;

/** The service's base URL when the build names one; "" otherwise. */
export const configuredApiBaseUrl: string = BENTHORIX_API_BASE_URL;
