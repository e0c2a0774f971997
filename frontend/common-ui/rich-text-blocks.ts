// The block structure of the light markup that release notes, the terms and the assistant write:
// fenced code and block formulas are found first; everything between them is text.

const FENCE = "```";

/** Rewrites \[…\] to $$…$$ and \(…\) to $…$ outside fenced code, which stays as written. */
export function normalizeMathDelimiters(text: string): string {
  const parts: string[] = [];
  let rest = text;
  for (;;) {
    const open = rest.indexOf(FENCE);
    const close = open < 0 ? -1 : rest.indexOf(FENCE, open + FENCE.length);
    if (close < 0) {
      parts.push(rewriteDelimiters(rest));
      break;
    }
    parts.push(rewriteDelimiters(rest.slice(0, open)), rest.slice(open, close + FENCE.length));
    rest = rest.slice(close + FENCE.length);
  }
  return parts.join("");
}

function rewriteDelimiters(text: string): string {
  return text
    .replace(/\\\[([\s\S]*?)\\\]/g, (_, inner: string) => `$$${inner.trim()}$$`)
    .replace(/\\\(([\s\S]*?)\\\)/g, (_, inner: string) => `$${inner.trim()}$`);
}

export type RichBlock =
  | { kind: "text"; text: string }
  | { kind: "code"; language: string; code: string }
  | { kind: "math"; tex: string };

const CODE_BLOCK = /```([A-Za-z0-9_]*)\n([\s\S]*?)```/g;
const BLOCK_FORMULA = /\$\$([\s\S]+?)\$\$/g;

function firstMatch(pattern: RegExp, text: string, from: number): RegExpExecArray | null {
  pattern.lastIndex = from;
  return pattern.exec(text);
}

/** Code blocks and block formulas left to right, with the text between them as text blocks. */
export function splitRichBlocks(text: string): RichBlock[] {
  const blocks: RichBlock[] = [];
  const pushText = (part: string) => {
    if (part.trim() !== "") blocks.push({ kind: "text", text: part });
  };
  let at = 0;
  while (at < text.length) {
    const code = firstMatch(CODE_BLOCK, text, at);
    const math = firstMatch(BLOCK_FORMULA, text, at);
    const next = code && (!math || code.index <= math.index) ? code : math;
    if (!next) break;
    pushText(text.slice(at, next.index));
    if (next === code) blocks.push({ kind: "code", language: code[1], code: code[2].trimEnd() });
    else blocks.push({ kind: "math", tex: next[1].trim() });
    at = next.index + next[0].length;
  }
  pushText(text.slice(at));
  return blocks;
}

/** The cells of a pipe-table line: one leading and one trailing "|" removed, split, trimmed. */
export function tableCells(line: string): string[] {
  let inner = line.trim();
  if (inner.startsWith("|")) inner = inner.slice(1);
  if (inner.endsWith("|")) inner = inner.slice(0, -1);
  return inner.split("|").map((cell) => cell.trim());
}

export type TextNode =
  | { kind: "paragraph"; text: string }
  | { kind: "heading"; level: 1 | 2 | 3; text: string }
  | { kind: "list"; ordered: boolean; items: string[] }
  | { kind: "quote"; paragraphs: string[] }
  | { kind: "table"; header: string[]; rows: string[][] }
  | { kind: "rule" };

/** The line-by-line structure of a text block. */
export function parseTextBlock(text: string): TextNode[] {
  const nodes: TextNode[] = [];
  let paragraph: string[] = [];
  let list: { ordered: boolean; items: string[] } | null = null;
  let quote: string[][] | null = null;
  let table: string[] | null = null;

  const flushParagraph = () => {
    if (paragraph.length > 0) nodes.push({ kind: "paragraph", text: paragraph.join(" ") });
    paragraph = [];
  };
  const flushList = () => {
    if (list && list.items.length > 0) nodes.push({ kind: "list", ordered: list.ordered, items: list.items });
    list = null;
  };
  const flushQuote = () => {
    if (quote) {
      const paragraphs = quote.filter((lines) => lines.length > 0).map((lines) => lines.join(" "));
      if (paragraphs.length > 0) nodes.push({ kind: "quote", paragraphs });
    }
    quote = null;
  };
  const flushTable = () => {
    // A lone line is no table: without its separator line it may be any text with bars.
    if (table && table.length >= 2) {
      nodes.push({ kind: "table", header: tableCells(table[0]), rows: table.slice(2).map(tableCells) });
    }
    table = null;
  };

  for (const line of text.split(/\r?\n/)) {
    const trimmed = line.trim();
    if (trimmed.startsWith(">")) {
      flushParagraph();
      flushList();
      flushTable();
      const content = trimmed.slice(1).replace(/^ /, "");
      quote ??= [[]];
      if (content.trim() === "") {
        if (quote[quote.length - 1].length > 0) quote.push([]);
      } else {
        quote[quote.length - 1].push(content.trim());
      }
      continue;
    }
    flushQuote();
    if (trimmed.startsWith("|")) {
      flushParagraph();
      flushList();
      table ??= [];
      table.push(trimmed);
      continue;
    }
    flushTable();
    if (trimmed === "") {
      flushParagraph();
      flushList();
      continue;
    }
    if (/^-{3,}$/.test(trimmed)) {
      flushParagraph();
      flushList();
      nodes.push({ kind: "rule" });
      continue;
    }
    const heading = /^(#{1,3})\s+(.+)$/.exec(trimmed);
    if (heading) {
      flushParagraph();
      flushList();
      nodes.push({ kind: "heading", level: heading[1].length as 1 | 2 | 3, text: heading[2].trim() });
      continue;
    }
    const bullet = /^[-*]\s+(.+)$/.exec(trimmed);
    const numbered = bullet ? null : /^\d+\.\s+(.+)$/.exec(trimmed);
    if (bullet || numbered) {
      flushParagraph();
      const ordered = numbered !== null;
      if (list && list.ordered !== ordered) flushList();
      list ??= { ordered, items: [] };
      list.items.push((bullet ?? numbered)![1].trim());
      continue;
    }
    if (/^\s/.test(line) && list && list.items.length > 0) {
      list.items[list.items.length - 1] += ` ${trimmed}`;
      continue;
    }
    flushList();
    paragraph.push(trimmed);
  }
  flushParagraph();
  flushList();
  flushQuote();
  flushTable();
  return nodes;
}

export type InlinePiece =
  | { kind: "text"; text: string }
  | { kind: "math"; tex: string }
  | { kind: "code"; text: string }
  | { kind: "bold"; text: string }
  | { kind: "italic"; text: string };

const INLINE_PATTERNS: ReadonlyArray<{ kind: Exclude<InlinePiece["kind"], "text">; pattern: RegExp }> = [
  { kind: "math", pattern: /\$([^$\n]+?)\$/g },
  { kind: "code", pattern: /`([^`\n]+?)`/g },
  { kind: "bold", pattern: /\*\*([\s\S]+?)\*\*/g },
  { kind: "italic", pattern: /\*([^*\n]+?)\*/g },
];

/** The inline pieces of a line: the earliest of math, code, bold and italic wins; nothing nests. */
export function parseInline(text: string): InlinePiece[] {
  const pieces: InlinePiece[] = [];
  let at = 0;
  while (at < text.length) {
    let best: { kind: Exclude<InlinePiece["kind"], "text">; match: RegExpExecArray } | null = null;
    for (const { kind, pattern } of INLINE_PATTERNS) {
      pattern.lastIndex = at;
      const match = pattern.exec(text);
      if (match && (!best || match.index < best.match.index)) best = { kind, match };
    }
    if (!best) break;
    if (best.match.index > at) pieces.push({ kind: "text", text: text.slice(at, best.match.index) });
    const inner = best.match[1];
    pieces.push(best.kind === "math" ? { kind: "math", tex: inner.trim() } : { kind: best.kind, text: inner });
    at = best.match.index + best.match[0].length;
  }
  if (at < text.length) pieces.push({ kind: "text", text: text.slice(at) });
  return pieces;
}
