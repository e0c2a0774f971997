import { describe, expect, it } from "vitest";

import { TEST_TOTP_SECRET, TEST_TOTP_SECRET_BASE32 } from "./accounts.mjs";
import { base32Decode, base32Encode, totpCode, totpMatches } from "./totp.mjs";

describe("the fake service's authenticator codes", () => {
  it("gives the RFC 6238 SHA-1 test vectors", () => {
    const vectors: Array<[number, string]> = [
      [59, "94287082"],
      [1111111109, "07081804"],
      [1111111111, "14050471"],
      [1234567890, "89005924"],
      [2000000000, "69279037"],
      [20000000000, "65353130"],
    ];
    for (const [seconds, code] of vectors) {
      expect(totpCode(TEST_TOTP_SECRET, seconds * 1000, 8), String(seconds)).toBe(code);
      expect(totpCode(TEST_TOTP_SECRET, seconds * 1000), String(seconds)).toBe(code.slice(2));
    }
  });

  it("writes the secret as base32 and accepts one step of drift", () => {
    expect(TEST_TOTP_SECRET_BASE32).toBe("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    expect(base32Decode(TEST_TOTP_SECRET_BASE32)).toEqual(TEST_TOTP_SECRET);
    expect(base32Encode(Buffer.from("f"))).toBe("MY");
    const now = 1111111111_000;
    expect(totpMatches(TEST_TOTP_SECRET, totpCode(TEST_TOTP_SECRET, now - 30_000), now)).toBe(true);
    expect(totpMatches(TEST_TOTP_SECRET, totpCode(TEST_TOTP_SECRET, now - 60_000), now)).toBe(false);
  });
});
