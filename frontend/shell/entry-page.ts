// The entry page's build step: the web-app host (a build setting) written into the page's
// canonical and social-card addresses, and the crawler files that name it.
import type { Plugin } from "vite";

const HOST_MARK = "%BENTHORIX_WEB_APP_HOST%";

/** The entry page with the web-app host in place of its marks. */
export function entryPageHtml(html: string, webAppHost: string): string {
  return html.replaceAll(HOST_MARK, webAppHost);
}

/** Every agent may fetch the sign-in page and the assets; nothing else. */
export function robotsTxt(webAppHost: string): string {
  return `User-agent: *\nAllow: /auth\nAllow: /assets/\nDisallow: /\n\nSitemap: https://${webAppHost}/sitemap.xml\n`;
}

/** The sign-in page alone. */
export function sitemapXml(webAppHost: string): string {
  return [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<urlset xmlns="http://www.sitemaps.org/schemas/sitemap/0.9">',
    "  <url>",
    `    <loc>https://${webAppHost}/auth</loc>`,
    "    <changefreq>monthly</changefreq>",
    "    <priority>0.8</priority>",
    "  </url>",
    "</urlset>",
    "",
  ].join("\n");
}

const HOST_NAME = /^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)*$/;

/** The build's entry page and crawler files; a build without a valid web-app host fails. */
export function entryPagePlugin(webAppHost: string): Plugin {
  return {
    name: "benthorix-entry-page",
    apply: "build",
    buildStart() {
      if (!HOST_NAME.test(webAppHost)) {
        this.error(`the web-app host "${webAppHost}" (BENTHORIX_WEB_APP_HOST) is not a host name`);
      }
    },
    transformIndexHtml: (html) => entryPageHtml(html, webAppHost),
    generateBundle() {
      this.emitFile({ type: "asset", fileName: "robots.txt", source: robotsTxt(webAppHost) });
      this.emitFile({ type: "asset", fileName: "sitemap.xml", source: sitemapXml(webAppHost) });
    },
  };
}
