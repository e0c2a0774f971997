import { useEffect, useId, useRef, useState } from "react";

import { cx } from "./class-names";
import { Icon } from "./icon";
import { PopoverMenu } from "./popover-menu";
import type { PopoverAlign } from "./popover-placement";

export interface SelectOption {
  value: string;
  label: string;
  disabled?: boolean;
}

export interface SelectProps {
  value: string;
  options: readonly SelectOption[];
  onChange: (value: string) => void;
  label?: string;
  /** The hidden native select's name, for forms that read it. */
  name?: string;
  id?: string;
  disabled?: boolean;
  align?: PopoverAlign;
  className?: string;
}

/** A single choice: a trigger and a popover list, mirrored in a hidden native select. */
export function Select({ value, options, onChange, label, name, id, disabled, align = "stretch", className }: SelectProps) {
  const generated = useId();
  const baseId = id ?? `select-${generated}`;
  const [open, setOpen] = useState(false);
  const [trigger, setTrigger] = useState<HTMLButtonElement | null>(null);
  const native = useRef<HTMLSelectElement>(null);
  const chosen = options.find((option) => option.value === value);
  const chosenText = chosen?.label ?? "";

  useEffect(() => {
    if (native.current) native.current.value = value;
  }, [value]);

  const choose = (next: string) => {
    setOpen(false);
    const select = native.current;
    if (select) {
      select.value = next;
      select.dispatchEvent(new Event("change", { bubbles: true }));
    }
    if (next !== value) onChange(next);
  };

  return (
    <div className={cx("select", open && "select--open", className)}>
      {label ? (
        <span className="select__label" id={`${baseId}-label`}>
          {label}
        </span>
      ) : null}
      <button
        ref={setTrigger}
        id={baseId}
        type="button"
        className="select-trigger"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? `${baseId}-list` : undefined}
        aria-label={label ? `${label}: ${chosenText}` : undefined}
        disabled={disabled}
        onClick={() => setOpen((was) => !was)}
      >
        <span className="select-trigger__text">{chosenText}</span>
        <Icon name="chevron-down" size={16} />
      </button>
      <select ref={native} className="select__native" name={name} defaultValue={value} tabIndex={-1} aria-hidden="true" disabled={disabled}>
        {options.map((option) => (
          <option key={option.value} value={option.value} disabled={option.disabled}>
            {option.label}
          </option>
        ))}
      </select>
      <PopoverMenu
        open={open}
        anchor={trigger}
        id={`${baseId}-list`}
        label={label ?? "Options"}
        align={align}
        items={options.map((option) => ({ id: option.value, label: option.label, disabled: option.disabled }))}
        selectedId={value}
        onSelect={choose}
        onClose={() => setOpen(false)}
      />
    </div>
  );
}
