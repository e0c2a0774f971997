// @vitest-environment node
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";

import { entryPageHtml, robotsTxt, sitemapXml } from "./entry-page";

describe("the entry page's build step", () => {
  it("writes the web-app host in place of its marks", () => {
    expect(entryPageHtml('<link rel="canonical" href="https://%BENTHORIX_WEB_APP_HOST%/auth" />', "app.example.test")).toBe(
      '<link rel="canonical" href="https://app.example.test/auth" />',
    );
  });

  it("has a 1200 x 630 cover image", () => {
    const png = readFileSync(resolve(__dirname, "../public/images/social-cover.png"));
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([1200, 630]);
  });
});

describe("the crawler files", () => {
  it("let agents fetch the sign-in page and the assets alone, and name the sitemap", () => {
    expect(robotsTxt("app.example.test")).toBe(
      "User-agent: *\nAllow: /auth\nAllow: /assets/\nDisallow: /\n\nSitemap: https://app.example.test/sitemap.xml\n",
    );
  });

  it("list the sign-in page, monthly, at priority 0.8", () => {
    const xml = sitemapXml("app.example.test");
    expect(xml).toContain("<loc>https://app.example.test/auth</loc>");
    expect(xml).toContain("<changefreq>monthly</changefreq>");
    expect(xml).toContain("<priority>0.8</priority>");
    expect(xml.match(/<url>/g)).toHaveLength(1);
  });
});

describe("the entry page", () => {
  const page = readFileSync(resolve(__dirname, "../index.html"), "utf8");
  const html = entryPageHtml(page, "app.example.test");

  it("sets the theme before anything else loads, and renders into the root element", () => {
    const theme = html.indexOf('getItem("benthorix.theme")');
    const module = html.indexOf('<script type="module"');
    expect(theme).toBeGreaterThan(0);
    expect(theme).toBeLessThan(html.indexOf("<link"));
    expect(module).toBeGreaterThan(html.indexOf('<div id="root"></div>'));
    expect(html).toMatch(/<html lang="en">/);
  });

  it("describes the sign-in page of the web app to search engines and link previews", () => {
    const wanted = [
      '<meta name="viewport" content="width=device-width, initial-scale=1.0, viewport-fit=cover, interactive-widget=resizes-content" />',
      "<title>Benthorix</title>",
      '<link rel="icon" type="image/svg+xml" href="/benthorix.svg" />',
      '<meta name="robots" content="index, follow, max-image-preview:large" />',
      '<link rel="canonical" href="https://app.example.test/auth" />',
      '<meta property="og:site_name" content="Benthorix" />',
      '<meta property="og:locale" content="en_GB" />',
      '<meta property="og:url" content="https://app.example.test/auth" />',
      '<meta property="og:image" content="https://app.example.test/images/social-cover.png" />',
      '<meta property="og:image:width" content="1200" />',
      '<meta property="og:image:height" content="630" />',
    ];
    for (const line of wanted) expect(html).toContain(line);
    expect(html.replace(/\s+/g, " ")).toContain(
      'content="Sign in to Benthorix, the technical dive planning platform for open-circuit and CCR divers. Synced plans, dive logs and the full decompression planner in your browser."',
    );
    expect(html).not.toContain("%BENTHORIX_WEB_APP_HOST%");
  });
});
