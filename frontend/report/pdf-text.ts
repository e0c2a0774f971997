// Text the PDF's built-in Helvetica can print: a few symbols spelled out, digits for sub- and
// superscripts, white-space controls as spaces, and everything else outside Latin-1 dropped.

const REPLACE: Record<string, string> = {
  "≤": "<=",
  "≥": ">=",
  "→": "-",
  "Δ": "d",
  "λ": "lambda",
  "\u00a0": " ",
  "\u2009": " ",
  "\u202f": " ",
  "⁄": "/",
  "−": "-",
  "⁰": "0",
  "¹": "1",
  "²": "2",
  "³": "3",
  "⁴": "4",
  "⁵": "5",
  "⁶": "6",
  "⁷": "7",
  "⁸": "8",
  "⁹": "9",
};
for (let digit = 0; digit <= 9; digit++) REPLACE[String.fromCodePoint(0x2080 + digit)] = String(digit);

/** Printable beyond Latin-1: en and em dash, curly quotes, ellipsis, bullet, euro, trade mark. */
const KEPT = new Set(["–", "—", "‘", "’", "“", "”", "…", "•", "€", "™"]);
const SPACES = new Set(["\t", "\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"]);

/** `value` as printable text; with `keepLineBreaks` a line feed stays (prose), else it is a space. */
export function sanitizePdfText(value: unknown, keepLineBreaks = false): string {
  const input = typeof value === "string" ? value : value === null || value === undefined ? "" : String(value);
  let out = "";
  for (const char of input.replace(/\r\n/g, "\n")) {
    if (keepLineBreaks && char === "\n") {
      out += "\n";
      continue;
    }
    if (SPACES.has(char)) {
      out += " ";
      continue;
    }
    const replaced = REPLACE[char];
    if (replaced !== undefined) {
      out += replaced;
      continue;
    }
    const code = char.codePointAt(0) ?? 0;
    if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) continue;
    if (code <= 255 || KEPT.has(char)) out += char;
  }
  return out;
}
