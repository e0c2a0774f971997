import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";

import { cx } from "./class-names";
import { useFocusTrap } from "./focus-trap";
import { Icon } from "./icon";
import { placePopover, type PopoverAlign, type PopoverPlacement } from "./popover-placement";

export interface PopoverMenuItem {
  id: string;
  label: ReactNode;
  disabled?: boolean;
}

export interface PopoverMenuProps {
  open: boolean;
  anchor: HTMLElement | null;
  items: readonly PopoverMenuItem[];
  selectedId?: string | null;
  onSelect: (id: string) => void;
  onClose: () => void;
  align?: PopoverAlign;
  /** The list's accessible name. */
  label?: string;
  id?: string;
  className?: string;
}

function itemElement(list: HTMLElement | null, id: string): HTMLElement | null {
  if (!list) return null;
  return Array.from(list.querySelectorAll<HTMLElement>("[data-item-id]")).find((element) => element.dataset.itemId === id) ?? null;
}

function anchorBox(anchor: HTMLElement) {
  const rect = anchor.getBoundingClientRect();
  return { top: rect.top, bottom: rect.bottom, left: rect.left, right: rect.right, width: rect.width };
}

const sameBox = (a: ReturnType<typeof anchorBox>, b: ReturnType<typeof anchorBox> | null) =>
  !!b && a.top === b.top && a.bottom === b.bottom && a.left === b.left && a.right === b.right;

/** A list box anchored to an element, in a portal of its own. */
export function PopoverMenu({ open, anchor, items, selectedId, onSelect, onClose, align = "start", label, id, className }: PopoverMenuProps) {
  const listRef = useRef<HTMLUListElement>(null);
  const [placement, setPlacement] = useState<PopoverPlacement | null>(null);

  // Placement follows the anchor every frame while open, and is computed only when it moved.
  useLayoutEffect(() => {
    if (!open || !anchor) {
      setPlacement(null);
      return;
    }
    let last: ReturnType<typeof anchorBox> | null = null;
    let frame = 0;
    const place = () => {
      const box = anchorBox(anchor);
      const list = listRef.current;
      if (list && !sameBox(box, last)) {
        last = box;
        const content = { width: list.scrollWidth, height: list.scrollHeight };
        setPlacement(placePopover(box, content, { width: window.innerWidth, height: window.innerHeight }, align));
      }
      frame = requestAnimationFrame(place);
    };
    place();
    return () => cancelAnimationFrame(frame);
  }, [open, anchor, align]);

  const enabled = items.filter((item) => !item.disabled);
  const initial = enabled.find((item) => item.id === selectedId) ?? enabled[0];
  const [initialElement, setInitialElement] = useState<HTMLElement | null>(null);
  useLayoutEffect(() => {
    if (!open || !initial) return setInitialElement(null);
    setInitialElement(itemElement(listRef.current, initial.id));
  }, [open, initial?.id]);

  useFocusTrap(listRef, open && (initialElement !== null || enabled.length === 0), {
    initialFocus: initialElement,
    onEscape: onClose,
    cycleTab: false,
  });

  useEffect(() => {
    if (!open) return;
    initialElement?.focus({ preventScroll: true });
  }, [open, initialElement]);

  if (!open) return null;

  const focusItem = (index: number) => {
    const target = enabled[(index + enabled.length) % enabled.length];
    itemElement(listRef.current, target.id)?.focus({ preventScroll: true });
  };
  const currentIndex = () => {
    const focusedId = (document.activeElement as HTMLElement | null)?.dataset.itemId;
    return enabled.findIndex((item) => item.id === focusedId);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    if (enabled.length === 0) return;
    switch (event.key) {
      case "ArrowDown":
        event.preventDefault();
        focusItem(currentIndex() + 1);
        break;
      case "ArrowUp":
        event.preventDefault();
        focusItem(currentIndex() < 0 ? -1 : currentIndex() - 1);
        break;
      case "Home":
        event.preventDefault();
        focusItem(0);
        break;
      case "End":
        event.preventDefault();
        focusItem(enabled.length - 1);
        break;
      case "Enter":
      case " ": {
        event.preventDefault();
        const index = currentIndex();
        if (index >= 0) onSelect(enabled[index].id);
        break;
      }
      case "Tab":
        onClose();
        break;
    }
  };

  const style = placement
    ? {
        top: placement.top,
        bottom: placement.bottom,
        left: placement.left,
        width: placement.width,
        maxHeight: placement.maxHeight,
        maxWidth: placement.maxWidth,
      }
    : { visibility: "hidden" as const, top: 0, left: 0 };

  return createPortal(
    <>
      <div className="popover-backdrop" data-testid="popover-backdrop" onPointerDown={onClose} />
      <ul
        ref={listRef}
        id={id}
        role="listbox"
        aria-label={label ?? "Options"}
        tabIndex={-1}
        className={cx("popover-menu", placement?.above && "popover-menu--above", className)}
        style={style}
        onKeyDown={onKeyDown}
      >
        {items.map((item) => {
          const selected = item.id === selectedId;
          return (
            <li
              key={item.id}
              role="option"
              data-item-id={item.id}
              aria-selected={selected}
              aria-disabled={item.disabled || undefined}
              tabIndex={item.disabled ? undefined : -1}
              className={cx("popover-menu__item", selected && "popover-menu__item--selected", item.disabled && "popover-menu__item--disabled")}
              onClick={() => {
                if (!item.disabled) onSelect(item.id);
              }}
            >
              <span className="popover-menu__label">{item.label}</span>
              {selected ? <Icon name="check" size={16} /> : null}
            </li>
          );
        })}
      </ul>
    </>,
    document.body,
  );
}
