// Time-based one-time codes (HMAC-SHA1, 30 s steps) and the base32 text authenticator apps take,
// for the fake service's authenticator factor.
import { createHmac } from "node:crypto";

const BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

/** Base32 text (no padding) of the bytes. */
export function base32Encode(bytes) {
  let bits = 0;
  let value = 0;
  let text = "";
  for (const byte of bytes) {
    value = (value << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      text += BASE32[(value >>> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) text += BASE32[(value << (5 - bits)) & 31];
  return text;
}

/** The bytes of base32 text (case and padding ignored); throws on another character. */
export function base32Decode(text) {
  const clean = text.toUpperCase().replace(/=+$/, "");
  let bits = 0;
  let value = 0;
  const bytes = [];
  for (const char of clean) {
    const index = BASE32.indexOf(char);
    if (index < 0) throw new Error(`not base32: ${char}`);
    value = ((value << 5) | index) & 0xffff;
    bits += 5;
    if (bits >= 8) {
      bytes.push((value >>> (bits - 8)) & 255);
      bits -= 8;
    }
  }
  return Buffer.from(bytes);
}

/** The code for a secret (bytes) at a time in milliseconds. */
export function totpCode(secret, timeMs, digits = 6, stepS = 30) {
  const counter = Math.floor(timeMs / 1000 / stepS);
  const message = Buffer.alloc(8);
  message.writeBigUInt64BE(BigInt(counter));
  const hash = createHmac("sha1", secret).update(message).digest();
  const offset = hash[hash.length - 1] & 15;
  const binary = hash.readUInt32BE(offset) & 0x7fffffff;
  return String(binary % 10 ** digits).padStart(digits, "0");
}

/** Whether `code` is the secret's code at `timeMs` or one step either side (clock drift). */
export function totpMatches(secret, code, timeMs) {
  return [-1, 0, 1].some((step) => totpCode(secret, timeMs + step * 30_000) === code);
}
