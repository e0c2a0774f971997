import "katex/dist/katex.min.css";
import "./rich-text.css";

import type { ReactNode } from "react";

import { cx } from "./class-names";
import { Icon } from "./icon";
import { normalizeMathDelimiters, parseInline, parseTextBlock, splitRichBlocks, type TextNode } from "./rich-text-blocks";
import { highlightCode, typesetFormula } from "./rich-text-markup";

export { normalizeMathDelimiters, splitRichBlocks } from "./rich-text-blocks";

function InlineMath({ tex }: { tex: string }) {
  const html = typesetFormula(tex, false);
  if (html === null) return <span className="md-math-inline">{tex}</span>;
  return <span className="md-math-inline" dangerouslySetInnerHTML={{ __html: html }} />;
}

function BlockMath({ tex }: { tex: string }) {
  const html = typesetFormula(tex, true);
  if (html === null) return <div className="md-math-block">{tex}</div>;
  return <div className="md-math-block" dangerouslySetInnerHTML={{ __html: html }} />;
}

function copyToClipboard(text: string): void {
  try {
    void navigator.clipboard?.writeText(text).catch(() => undefined);
  } catch {
    // Copying is a convenience: a refused clipboard changes nothing on the page.
  }
}

function CodeBlock({ language, code }: { language: string; code: string }) {
  const highlighted = highlightCode(code, language);
  return (
    <div className="md-code-block">
      <div className="md-code-header">
        {language ? <span className="md-code-lang">{language}</span> : <span />}
        <button type="button" className="md-code-copy" aria-label="Copy code" title="Copy" onClick={() => copyToClipboard(code)}>
          <Icon name="copy" size={16} />
        </button>
      </div>
      <pre className="md-code-pre">
        <code
          className={cx("hljs", highlighted.language && `language-${highlighted.language}`)}
          dangerouslySetInnerHTML={{ __html: highlighted.html }}
        />
      </pre>
    </div>
  );
}

/** Inline math, inline code, bold and italic; everything else as the characters typed. */
export function renderInline(text: string): ReactNode[] {
  return parseInline(text).map((piece, index) => {
    switch (piece.kind) {
      case "text":
        return piece.text;
      case "math":
        return <InlineMath key={index} tex={piece.tex} />;
      case "code":
        return (
          <code key={index} className="md-inline-code">
            {piece.text}
          </code>
        );
      case "bold":
        return <strong key={index}>{piece.text}</strong>;
      case "italic":
        return <em key={index}>{piece.text}</em>;
    }
  });
}

function renderTextNode(node: TextNode, key: string): ReactNode {
  switch (node.kind) {
    case "paragraph":
      return <p key={key}>{renderInline(node.text)}</p>;
    case "heading": {
      const Heading = `h${node.level}` as "h1" | "h2" | "h3";
      return <Heading key={key}>{renderInline(node.text)}</Heading>;
    }
    case "list": {
      const List = node.ordered ? "ol" : "ul";
      return (
        <List key={key}>
          {node.items.map((item, index) => (
            <li key={index}>{renderInline(item)}</li>
          ))}
        </List>
      );
    }
    case "quote":
      return (
        <blockquote key={key} className="md-blockquote">
          {node.paragraphs.map((paragraph, index) => (
            <p key={index}>{renderInline(paragraph)}</p>
          ))}
        </blockquote>
      );
    case "table":
      return (
        <div key={key} className="md-table-wrap">
          <table className="md-table">
            <thead>
              <tr>
                {node.header.map((cell, index) => (
                  <th key={index}>{renderInline(cell)}</th>
                ))}
              </tr>
            </thead>
            <tbody>
              {node.rows.map((row, rowIndex) => (
                <tr key={rowIndex}>
                  {row.map((cell, index) => (
                    <td key={index}>{renderInline(cell)}</td>
                  ))}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      );
    case "rule":
      return <hr key={key} className="md-hr" />;
  }
}

/** The elements of one text block, line by line. */
export function renderTextBlock(text: string, keyPrefix = "t"): ReactNode[] {
  return parseTextBlock(text).map((node, index) => renderTextNode(node, `${keyPrefix}-${index}`));
}

export interface RichTextProps {
  text: string;
  className?: string;
}

/** Text in the light markup, built as page elements; only typeset math and highlighted code are markup. */
export function RichText({ text, className }: RichTextProps) {
  const blocks = splitRichBlocks(normalizeMathDelimiters(text));
  return (
    <div className={cx("md-root", className)}>
      {blocks.flatMap((block, index): ReactNode[] => {
        if (block.kind === "code") return [<CodeBlock key={`c-${index}`} language={block.language} code={block.code} />];
        if (block.kind === "math") return [<BlockMath key={`m-${index}`} tex={block.tex} />];
        return renderTextBlock(block.text, `t-${index}`);
      })}
    </div>
  );
}
