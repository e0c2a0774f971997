import { beforeEach, describe, expect, it } from "vitest";

import { handleInvitationLink, rewriteInvitationLink } from "./invitation-link";
import { keyStore, PENDING_INVITE_TOKEN_KEY } from "./local-keys";

const base64url = (value: unknown) => Buffer.from(JSON.stringify(value)).toString("base64url");

describe("invitation links", () => {
  beforeEach(() => localStorage.clear());

  it("keeps the token and leaves the address the sign-in page prefills from", () => {
    const cases: Array<{ href: string; target: string | undefined; token: string | null }> = [
      { href: `/invites?token=t&i=${base64url({ email: "a@b.c", ref: "R" })}`, target: "/?email=a%40b.c&ref=R", token: "t" },
      { href: "/invites?token=t&i=not*base64url!", target: "/", token: "t" },
      { href: `/invites?token=t&i=${Buffer.from("{not json").toString("base64url")}`, target: "/", token: "t" },
      { href: `/invites?token=t&i=${base64url(["a@b.c"])}&email=q%40r.s`, target: "/?email=q%40r.s", token: "t" },
      { href: `/invites?i=${base64url({ ref: "R", email: 7 })}&email=q%40r.s`, target: "/?email=q%40r.s&ref=R", token: null },
      { href: `/invites?token=&i=${base64url({ email: "ü@b.c" })}`, target: "/?email=%C3%BC%40b.c", token: null },
      { href: "/invites", target: "/", token: null },
      { href: "/plans?token=t", target: undefined, token: null },
    ];
    for (const c of cases) {
      localStorage.clear();
      expect(rewriteInvitationLink(`http://localhost${c.href}`), c.href).toBe(c.target);
      expect(localStorage.getItem(PENDING_INVITE_TOKEN_KEY), c.href).toBe(c.token);
    }
  });

  it("replaces the page's address without a new history entry", () => {
    window.history.replaceState(null, "", `/invites?token=tok&i=${base64url({ email: "a@b.c" })}`);
    const entries = window.history.length;
    handleInvitationLink(keyStore());
    expect(`${window.location.pathname}${window.location.search}`).toBe("/?email=a%40b.c");
    expect(window.history.length).toBe(entries);
    expect(localStorage.getItem(PENDING_INVITE_TOKEN_KEY)).toBe("tok");
  });
});
