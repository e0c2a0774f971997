// The terms of use ship with the interface; their version is read from the document's own text.
import termsDocument from "./terms-of-use.md?raw";

/** The shipped terms document (Markdown, CRLF line endings as supplied). */
export const TERMS_DOCUMENT: string = termsDocument;

/** The version of a terms document: the number of its first bold "Version" line, else null. */
export function termsVersion(document: string): string | null {
  const found = /\*\*\s*version\s+(\d+(?:\.\d+)*)/i.exec(document);
  return found ? found[1] : null;
}

/** The shipped document's version, or null when it has no recognisable version line. */
export const TERMS_VERSION: string | null = termsVersion(TERMS_DOCUMENT);

/** Whether a signed-in user with this accepted version must see the terms gate. */
export function needsTermsGate(acceptedTermsVersion: string | null | undefined, version: string | null = TERMS_VERSION): boolean {
  return version !== null && acceptedTermsVersion !== version;
}
