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
