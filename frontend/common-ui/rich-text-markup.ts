// The only markup the rich text renderer inserts: the typesetter's and the highlighter's output,
// passed through a sanitiser that keeps exactly what those two produce.
import DOMPurify from "dompurify";
import hljs from "highlight.js/lib/core";
import bash from "highlight.js/lib/languages/bash";
import css from "highlight.js/lib/languages/css";
import javascript from "highlight.js/lib/languages/javascript";
import json from "highlight.js/lib/languages/json";
import python from "highlight.js/lib/languages/python";
import rust from "highlight.js/lib/languages/rust";
import shell from "highlight.js/lib/languages/shell";
import typescript from "highlight.js/lib/languages/typescript";
import xml from "highlight.js/lib/languages/xml";
import katex from "katex";

hljs.registerLanguage("bash", bash);
hljs.registerLanguage("shell", shell);
hljs.registerLanguage("javascript", javascript);
hljs.registerLanguage("typescript", typescript);
hljs.registerLanguage("rust", rust);
hljs.registerLanguage("python", python);
hljs.registerLanguage("json", json);
hljs.registerLanguage("xml", xml);
hljs.registerLanguage("css", css);

/** The fence names highlighted as themselves, and the grammar each names. */
export const NAMED_LANGUAGES: Readonly<Record<string, string>> = {
  bash: "bash",
  sh: "bash",
  shell: "shell",
  javascript: "javascript",
  js: "javascript",
  typescript: "typescript",
  ts: "typescript",
  rust: "rust",
  python: "python",
  py: "python",
  json: "json",
  xml: "xml",
  html: "xml",
  css: "css",
};

// KaTeX's HTML output (with its inline SVG for radicals, arrows and strokes) and the highlighter's
// spans: nothing else, and never a link, an image or an event attribute.
const SANITISER_CONFIG = {
  ALLOWED_TAGS: ["span", "svg", "path", "line", "rect", "g"],
  ALLOWED_ATTR: [
    "class", "style", "aria-hidden",
    "xmlns", "width", "height", "viewbox", "preserveaspectratio",
    "d", "x", "y", "x1", "y1", "x2", "y2", "stroke-width", "fill", "stroke",
  ],
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
  KEEP_CONTENT: true,
};

let sanitiser: ReturnType<typeof DOMPurify> | null = null;

/** The markup with only what the typesetter and the highlighter produce. */
export function sanitizeRichMarkup(html: string): string {
  sanitiser ??= DOMPurify(window);
  return sanitiser.sanitize(html, SANITISER_CONFIG) as string;
}

/** A formula typeset as sanitised HTML, or null when the typesetter throws despite being told not to. */
export function typesetFormula(tex: string, displayMode: boolean): string | null {
  try {
    const html = katex.renderToString(tex, { displayMode, throwOnError: false, trust: false, output: "html", strict: "ignore" });
    return sanitizeRichMarkup(html);
  } catch {
    return null;
  }
}

export interface HighlightedCode {
  /** The fence's language, else the detected one; "" when neither. */
  language: string;
  html: string;
}

/** Highlighted, sanitised code: by name for the known fence names, by detection otherwise. */
export function highlightCode(code: string, fenceLanguage: string): HighlightedCode {
  const named = NAMED_LANGUAGES[fenceLanguage.toLowerCase()];
  try {
    if (named) {
      const result = hljs.highlight(code, { language: named, ignoreIllegals: true });
      return { language: fenceLanguage, html: sanitizeRichMarkup(result.value) };
    }
    const result = hljs.highlightAuto(code);
    return { language: fenceLanguage || result.language || "", html: sanitizeRichMarkup(result.value) };
  } catch {
    return { language: fenceLanguage, html: sanitizeRichMarkup(escapeHtml(code)) };
  }
}

function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}
