import { useEffect, useId, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";

import { calendarDays, longDate, MONTH_NAMES, parseIsoDate, todayIso, WEEKDAY_HEADINGS } from "./calendar";
import { cx } from "./class-names";
import { useFocusTrap } from "./focus-trap";
import { Icon } from "./icon";

export const CALENDAR_GAP_PX = 4;
export const CALENDAR_MIN_WIDTH_PX = 280;

export interface DatePickerProps {
  /** "YYYY-MM-DD", or null for none. */
  value: string | null;
  onChange: (value: string) => void;
  placeholder?: string;
  label?: string;
  id?: string;
  disabled?: boolean;
  className?: string;
}

/** A date of today or later: a calendar under a trigger, and a native date input on small screens. */
export function DatePicker({ value, onChange, placeholder = "Select date", label, id, disabled, className }: DatePickerProps) {
  const generated = useId();
  const baseId = id ?? `date-${generated}`;
  const today = todayIso();
  const todayParts = parseIsoDate(today)!;
  const selected = parseIsoDate(value);
  const [open, setOpen] = useState(false);
  const [shown, setShown] = useState({ year: todayParts.year, month: todayParts.month });
  const trigger = useRef<HTMLButtonElement>(null);
  const calendar = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState<{ top: number; left: number; minWidth: number } | null>(null);

  const openCalendar = () => {
    const start = selected && selected.iso >= today ? selected : todayParts;
    setShown({ year: start.year, month: start.month });
    setOpen(true);
  };
  const close = (returnFocus: boolean) => {
    setOpen(false);
    if (returnFocus) trigger.current?.focus();
  };

  // Placed under the trigger, following scrolling and resizing.
  useLayoutEffect(() => {
    if (!open) return;
    const place = () => {
      const rect = trigger.current?.getBoundingClientRect();
      if (rect) setPosition({ top: rect.bottom + CALENDAR_GAP_PX, left: rect.left, minWidth: Math.max(CALENDAR_MIN_WIDTH_PX, rect.width) });
    };
    place();
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (calendar.current?.contains(target) || trigger.current?.contains(target)) return;
      setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown, true);
    return () => document.removeEventListener("pointerdown", onPointerDown, true);
  }, [open]);

  const selectedOrToday = selected && selected.iso >= today && selected.year === shown.year && selected.month === shown.month ? selected.iso : today;
  useFocusTrap(calendar, open, {
    onEscape: () => close(true),
    initialFocus: () => calendar.current?.querySelector<HTMLElement>(`[data-iso="${selectedOrToday}"]`),
  });

  const atCurrentMonth = shown.year === todayParts.year && shown.month === todayParts.month;
  const step = (delta: number) => {
    const date = new Date(shown.year, shown.month + delta, 1);
    setShown({ year: date.getFullYear(), month: date.getMonth() });
  };
  const choose = (iso: string) => {
    onChange(iso);
    close(true);
  };

  return (
    <div className={cx("dp-wrapper", className)}>
      {label ? (
        <label className="field__label" htmlFor={baseId}>
          {label}
        </label>
      ) : null}
      <button
        ref={trigger}
        id={baseId}
        type="button"
        className={cx("dp-trigger", !selected && "dp-trigger--placeholder")}
        aria-haspopup="dialog"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => (open ? close(false) : openCalendar())}
      >
        <Icon name="calendar" size={18} />
        <span>{selected ? longDate(selected) : placeholder}</span>
      </button>
      <input
        className="dp-native"
        type="date"
        min={today}
        value={selected?.iso ?? ""}
        aria-label={label ?? placeholder}
        disabled={disabled}
        onChange={(event) => {
          const picked = parseIsoDate(event.target.value);
          if (picked && picked.iso >= today) onChange(picked.iso);
        }}
      />
      {open
        ? createPortal(
            <div
              ref={calendar}
              className="dp-calendar"
              role="dialog"
              aria-label={label ? `${label}: choose a date` : "Choose a date"}
              style={position ? { top: position.top, left: position.left, minWidth: position.minWidth } : { visibility: "hidden" }}
            >
              <div className="dp-calendar__header">
                <button type="button" className="dp-calendar__nav" aria-label="Previous month" title="Previous month" disabled={atCurrentMonth} onClick={() => step(-1)}>
                  <Icon name="chevron-left" size={18} />
                </button>
                <span className="dp-calendar__month" aria-live="polite">
                  {MONTH_NAMES[shown.month]} {shown.year}
                </span>
                <button type="button" className="dp-calendar__nav" aria-label="Next month" title="Next month" onClick={() => step(1)}>
                  <Icon name="chevron-right" size={18} />
                </button>
              </div>
              <div className="dp-calendar__grid" role="grid">
                {WEEKDAY_HEADINGS.map((heading) => (
                  <span key={heading} className="dp-calendar__weekday" role="columnheader">
                    {heading}
                  </span>
                ))}
                {calendarDays(shown.year, shown.month).map((day) => {
                  const past = day.iso < today;
                  return (
                    <button
                      key={day.iso}
                      type="button"
                      data-iso={day.iso}
                      role="gridcell"
                      className={cx(
                        "dp-day",
                        day.month !== shown.month && "dp-day--outside",
                        day.iso === today && "dp-day--today",
                        day.iso === selected?.iso && "dp-day--selected",
                      )}
                      aria-label={longDate(day)}
                      aria-selected={day.iso === selected?.iso}
                      aria-current={day.iso === today ? "date" : undefined}
                      disabled={past}
                      onClick={() => choose(day.iso)}
                    >
                      {day.day}
                    </button>
                  );
                })}
              </div>
            </div>,
            document.body,
          )
        : null}
    </div>
  );
}
