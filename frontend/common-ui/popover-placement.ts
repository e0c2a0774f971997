// Where a popover list goes relative to its anchor: below unless the list does not fit there and
// there is more room above; never narrower than 120 px of height nor wider than the viewport.

export const ANCHOR_GAP_PX = 6;
export const VIEWPORT_MARGIN_PX = 12;
export const MIN_POPOVER_HEIGHT_PX = 120;

export type PopoverAlign = "start" | "end" | "stretch";

export interface AnchorBox {
  top: number;
  bottom: number;
  left: number;
  right: number;
  width: number;
}

export interface PopoverPlacement {
  above: boolean;
  /** Distance from the viewport's top (below) or bottom (above) edge, px. */
  top?: number;
  bottom?: number;
  left: number;
  /** Set for "stretch"; otherwise the content keeps its own width. */
  width?: number;
  maxHeight: number;
  maxWidth: number;
}

export function placePopover(
  anchor: AnchorBox,
  content: { width: number; height: number },
  viewport: { width: number; height: number },
  align: PopoverAlign = "start",
): PopoverPlacement {
  const spaceBelow = viewport.height - anchor.bottom - ANCHOR_GAP_PX - VIEWPORT_MARGIN_PX;
  const spaceAbove = anchor.top - ANCHOR_GAP_PX - VIEWPORT_MARGIN_PX;
  const above = content.height > spaceBelow && spaceAbove > spaceBelow;
  const maxHeight = Math.max(MIN_POPOVER_HEIGHT_PX, above ? spaceAbove : spaceBelow);
  const maxWidth = viewport.width - 2 * VIEWPORT_MARGIN_PX;
  const width = Math.min(align === "stretch" ? anchor.width : content.width, maxWidth);
  const wanted = align === "end" ? anchor.right - width : anchor.left;
  const left = Math.max(VIEWPORT_MARGIN_PX, Math.min(wanted, viewport.width - VIEWPORT_MARGIN_PX - width));
  return {
    above,
    ...(above ? { bottom: viewport.height - anchor.top + ANCHOR_GAP_PX } : { top: anchor.bottom + ANCHOR_GAP_PX }),
    left,
    ...(align === "stretch" ? { width } : {}),
    maxHeight,
    maxWidth,
  };
}
