import { act, fireEvent, render, screen } from "@testing-library/react";
import katex from "katex";
import { describe, expect, it, vi } from "vitest";

import { RichText } from "./rich-text";
import { normalizeMathDelimiters, parseInline, parseTextBlock, splitRichBlocks } from "./rich-text-blocks";
import { highlightCode, sanitizeRichMarkup } from "./rich-text-markup";

function show(text: string) {
  return render(<RichText text={text} className="terms" />).container.firstElementChild as HTMLElement;
}

// The same markup as the browser would build it, however the library spelled it.
function parsed(html: string): string {
  const template = document.createElement("template");
  template.innerHTML = html;
  return template.innerHTML;
}

describe("math delimiters and blocks", () => {
  it("rewrites \\( and \\[ outside fences and leaves fenced code as written", () => {
    const source = "Gas \\( p_{O_2} \\) and\n```ts\nconst s = \"\\(x\\)\";\n```\n\\[ x^2 \\]";
    expect(normalizeMathDelimiters(source)).toBe("Gas $p_{O_2}$ and\n```ts\nconst s = \"\\(x\\)\";\n```\n$$x^2$$");
  });

  it("finds code blocks and block formulas left to right with the text between", () => {
    expect(splitRichBlocks("intro\n$$ a+b $$\nmiddle\n```py\nprint(1)   \n```\nend")).toEqual([
      { kind: "text", text: "intro\n" },
      { kind: "math", tex: "a+b" },
      { kind: "text", text: "\nmiddle\n" },
      { kind: "code", language: "py", code: "print(1)" },
      { kind: "text", text: "\nend" },
    ]);
    expect(splitRichBlocks("```ts\nnever closed")).toEqual([{ kind: "text", text: "```ts\nnever closed" }]);
  });

  it("keeps a formula in a fence as written and typesets it outside one", () => {
    const root = show("```\n\\(a+b\\)\n```\nand \\(a+b\\) inline");
    expect(root.querySelector("pre code")?.textContent).toBe("\\(a+b\\)");
    const inline = root.querySelector("p .md-math-inline");
    expect(inline?.querySelector(".katex")).not.toBeNull();
    expect(root.className).toBe("md-root terms");
  });

  it("makes \\[x\\] a display formula", () => {
    const block = show("\\[x\\]").querySelector(".md-math-block");
    expect(block?.querySelector(".katex-display")).not.toBeNull();
  });
});

describe("text blocks", () => {
  it.each([
    ["a lone table line shows nothing", "| a | b |", []],
    ["a table needs its separator", "| a | b |\n|---|---|\n| 1 | **2** |", [{ kind: "table", header: ["a", "b"], rows: [["1", "**2**"]] }]],
    ["an indented line continues a list item", "- first\n  more\nafter", [{ kind: "list", ordered: false, items: ["first more"] }, { kind: "paragraph", text: "after" }]],
    ["a bulleted then a numbered item give two lists", "* one\n1. two", [{ kind: "list", ordered: false, items: ["one"] }, { kind: "list", ordered: true, items: ["two"] }]],
    ["a blank quote line separates paragraphs", "> one\n> two\n>\n>three", [{ kind: "quote", paragraphs: ["one two", "three"] }]],
    ["headings of one to three #", "# A\n### C\n#### D", [{ kind: "heading", level: 1, text: "A" }, { kind: "heading", level: 3, text: "C" }, { kind: "paragraph", text: "#### D" }]],
    ["a rule between paragraphs", "a\nb\n---\nc", [{ kind: "paragraph", text: "a b" }, { kind: "rule" }, { kind: "paragraph", text: "c" }]],
    ["a blank line ends a list", "- a\n\n  b", [{ kind: "list", ordered: false, items: ["a"] }, { kind: "paragraph", text: "b" }]],
    ["a quote flushes a paragraph", "p\n> q\nr", [{ kind: "paragraph", text: "p" }, { kind: "quote", paragraphs: ["q"] }, { kind: "paragraph", text: "r" }]],
  ])("%s", (_, text, nodes) => {
    expect(parseTextBlock(text)).toEqual(nodes);
  });

  it("renders the structures with their classes", () => {
    const root = show("# Title\n\n- a\n- b\n\n> quoted\n\n| h |\n|---|\n| c |\n\n---\ntext");
    expect(root.querySelector("h1")?.textContent).toBe("Title");
    expect(root.querySelectorAll("ul > li")).toHaveLength(2);
    expect(root.querySelector("blockquote.md-blockquote p")?.textContent).toBe("quoted");
    expect(root.querySelector(".md-table-wrap > table.md-table td")?.textContent).toBe("c");
    expect(root.querySelector("hr.md-hr")).not.toBeNull();
    expect(root.querySelector("ol")).toBeNull();
  });

  it("puts a list item's indented line into it and starts a paragraph after an unindented one", () => {
    const root = show("- item\n  continued\nparagraph");
    expect(root.querySelector("li")?.textContent).toBe("item continued");
    expect(root.querySelector("p")?.textContent).toBe("paragraph");
  });

  it("gives two paragraphs in one quote across a blank quote line", () => {
    const root = show("> one\n>\n> two");
    expect(root.querySelectorAll("blockquote")).toHaveLength(1);
    expect([...root.querySelectorAll("blockquote p")].map((p) => p.textContent)).toEqual(["one", "two"]);
  });
});

describe("inline formatting", () => {
  it("takes the earliest of math, code, bold and italic, and nests nothing", () => {
    expect(parseInline("a $x$ `c` **b *i** *e* f")).toEqual([
      { kind: "text", text: "a " },
      { kind: "math", tex: "x" },
      { kind: "text", text: " " },
      { kind: "code", text: "c" },
      { kind: "text", text: " " },
      { kind: "bold", text: "b *i" },
      { kind: "text", text: " " },
      { kind: "italic", text: "e" },
      { kind: "text", text: " f" },
    ]);
    const root = show("**bold** and *it* and `x < y`");
    expect(root.querySelector("strong")?.textContent).toBe("bold");
    expect(root.querySelector("em")?.textContent).toBe("it");
    expect(root.querySelector("code.md-inline-code")?.textContent).toBe("x < y");
  });
});

describe("outside text stays text", () => {
  it.each([
    ["a link", "see [t](u) here", "see [t](u) here"],
    ["an image tag", "<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>"],
    ["a script", "<script>alert(1)</script>", "<script>alert(1)</script>"],
    ["entities", "&lt;b&gt; &amp;", "&lt;b&gt; &amp;"],
  ])("%s shows as typed", (_, text, shown) => {
    const root = show(text);
    expect(root.textContent).toBe(shown);
    expect(root.querySelector("img, script, a, b")).toBeNull();
  });

  it("keeps an <img onerror> in a code block as text and adds no element", () => {
    const code = '<img src=x onerror="alert(1)">';
    const root = show("```html\n" + code + "\n```");
    expect(root.querySelector("pre code")?.textContent).toBe(code);
    expect(root.querySelector("img")).toBeNull();
    expect(root.querySelectorAll("pre code *").length).toBeGreaterThan(0); // highlighted spans only
    for (const element of root.querySelectorAll("pre code *")) expect(element.tagName).toBe("SPAN");
  });

  it("keeps markup inside a formula as typeset text", () => {
    const root = show("$<img src=x onerror=alert(1)>$");
    expect(root.querySelector("img")).toBeNull();
  });

  it("renders \\href{javascript:…} and \\includegraphics without a link or an image", () => {
    const root = show("$$\\href{javascript:alert(1)}{x}$$ and $\\url{https://example.com}$ and $\\includegraphics{x.png}$ and $\\htmlId{a}{b}$");
    expect(root.querySelector("a, img, [id='a']")).toBeNull();
    expect(root.innerHTML).not.toContain("javascript:");
  });

  it("never throws on a malformed formula", () => {
    const render = () => show("$$\\frac{1}{$$ and $\\begin{x}$ and $\\sqrt{$");
    expect(render).not.toThrow();
    const root = document.querySelector(".md-root")!;
    expect(root.querySelector(".md-math-block")?.textContent).toContain("\\frac{1}{");
  });

  it("shows the source when the typesetter throws anyway", () => {
    const spy = vi.spyOn(katex, "renderToString").mockImplementation(() => {
      throw new Error("boom");
    });
    const root = show("$$a+b$$ and $c$");
    expect(root.querySelector(".md-math-block")?.textContent).toBe("a+b");
    expect(root.querySelector(".md-math-inline")?.textContent).toBe("c");
    spy.mockRestore();
  });
});

describe("the sanitiser keeps exactly the libraries' output", () => {
  it.each([
    ["display", true],
    ["inline", false],
  ])("for \\sqrt{x} in %s mode", (_, displayMode) => {
    const raw = katex.renderToString("\\sqrt{x}", { displayMode, throwOnError: false, trust: false, output: "html" });
    expect(raw).toContain("<svg");
    expect(sanitizeRichMarkup(raw)).toBe(parsed(raw));
  });

  it("for a highlighted TypeScript block", async () => {
    const hljs = (await import("highlight.js/lib/core")).default;
    const code = "interface Stop { depthM: number }\nconst stops: Stop[] = [{ depthM: 6 }]; // <b>\n";
    const raw = hljs.highlight(code, { language: "typescript" }).value;
    expect(raw).toContain('class="hljs-keyword"');
    expect(sanitizeRichMarkup(raw)).toBe(parsed(raw));
    expect(highlightCode(code, "ts")).toEqual({ language: "ts", html: parsed(raw) });
  });

  it("drops what neither library produces", () => {
    expect(sanitizeRichMarkup('<span class="a" onclick="x()">t</span><a href="javascript:x">l</a><img src=x onerror=y>')).toBe('<span class="a">t</span>l');
  });
});

describe("code blocks", () => {
  it("labels a named block, highlights it, and copies the raw code", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const root = show("```ts\nconst a = 1 < 2;\n```");
    expect(root.querySelector(".md-code-lang")?.textContent).toBe("ts");
    expect(root.querySelector("pre code")?.className).toBe("hljs language-ts");
    const copy = screen.getByRole("button", { name: "Copy code" });
    expect(copy.getAttribute("title")).toBe("Copy");
    await act(async () => fireEvent.click(copy));
    expect(writeText).toHaveBeenCalledWith("const a = 1 < 2;");
  });

  it("detects an unnamed or unknown language and ignores a refused clipboard", async () => {
    Object.defineProperty(navigator, "clipboard", { value: { writeText: vi.fn().mockRejectedValue(new Error("denied")) }, configurable: true });
    const root = show('```cobol\n{"depthM": 30, "gas": "air"}\n```');
    expect(root.querySelector(".md-code-lang")?.textContent).toBe("cobol");
    expect(root.querySelector("pre code .hljs-attr")).not.toBeNull(); // detected as JSON
    const plain = render(<RichText text={"```\n{\"a\": [1, 2]}\n```"} />).container;
    expect(plain.querySelector(".md-code-lang")).toBeNull();
    expect(plain.querySelector("pre code")?.className).toMatch(/^hljs language-\w+$/);
    await act(async () => fireEvent.click(screen.getAllByRole("button", { name: "Copy code" })[0]));
  });
});
