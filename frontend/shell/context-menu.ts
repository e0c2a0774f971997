// The desktop web view's own context menu stays away, except where text can be typed or is selected.
/** Whether a right-click at this target keeps the web view's menu. */
export function keepsContextMenu(target: EventTarget | null, selection: string): boolean {
  if (selection !== "") return true;
  if (!(target instanceof Element)) return false;
  return target.closest("input, textarea, [contenteditable]:not([contenteditable='false'])") !== null;
}

/** Installs the suppression; returns its remover. */
export function suppressContextMenu(doc: Document): () => void {
  const listener = (event: MouseEvent) => {
    const selection = doc.getSelection()?.toString() ?? "";
    if (!keepsContextMenu(event.target, selection)) event.preventDefault();
  };
  doc.addEventListener("contextmenu", listener);
  return () => doc.removeEventListener("contextmenu", listener);
}
