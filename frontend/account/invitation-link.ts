// A plan invitation link ("/invites?token=…&i=…") is taken apart once before the first render:
// the invitation token waits in storage for the sign-in, and the address becomes "/" carrying the
// e-mail and referral code the sign-in page prefills from.
import { keyStore, PENDING_INVITE_TOKEN_KEY, type KeyStore } from "./local-keys";

interface LinkDetails {
  email?: string;
  ref?: string;
}

function decodeBase64Url(text: string): string | undefined {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return undefined;
  const base64 = text.replace(/-/g, "+").replace(/_/g, "/").padEnd(Math.ceil(text.length / 4) * 4, "=");
  try {
    const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return undefined;
  }
}

/** The `email` and `ref` text values of the link's `i` value; nothing for a malformed one. */
export function linkDetails(encoded: string | null): LinkDetails {
  if (!encoded) return {};
  const json = decodeBase64Url(encoded);
  if (json === undefined) return {};
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    return {};
  }
  if (typeof value !== "object" || value === null) return {};
  const { email, ref } = value as Record<string, unknown>;
  return {
    ...(typeof email === "string" && email ? { email } : {}),
    ...(typeof ref === "string" && ref ? { ref } : {}),
  };
}

/**
 * For an address on "/invites": keeps its token, and returns the address that replaces it ("/"
 * with `email` and `ref` when present). Undefined for any other address.
 */
export function rewriteInvitationLink(href: string, keys: KeyStore = keyStore()): string | undefined {
  let url: URL;
  try {
    url = new URL(href);
  } catch {
    return undefined;
  }
  if (url.pathname !== "/invites" && url.pathname !== "/invites/") return undefined;
  const token = url.searchParams.get("token");
  if (token) keys.write(PENDING_INVITE_TOKEN_KEY, token);
  const details = linkDetails(url.searchParams.get("i"));
  const email = details.email ?? (url.searchParams.get("email") || undefined);
  const query = new URLSearchParams();
  if (email) query.set("email", email);
  if (details.ref) query.set("ref", details.ref);
  const search = query.toString();
  return search ? `/?${search}` : "/";
}

/** Takes apart the page's own address when it is an invitation link; any failure is ignored. */
export function handleInvitationLink(keys: KeyStore = keyStore()): void {
  try {
    const target = rewriteInvitationLink(window.location.href, keys);
    if (target !== undefined) window.history.replaceState(window.history.state, "", target);
  } catch {
    // The page then opens on the link's own address.
  }
}
