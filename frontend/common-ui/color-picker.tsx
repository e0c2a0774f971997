import { useId } from "react";

import { cx } from "./class-names";

export const PRESET_COLOURS = [
  { value: "#4a9eca", name: "Blue" },
  { value: "#64c88c", name: "Green" },
  { value: "#d4b832", name: "Yellow" },
  { value: "#e8954a", name: "Orange" },
  { value: "#e07878", name: "Red" },
] as const;

export interface ColorPickerProps {
  value: string;
  onChange: (colour: string) => void;
  label?: string;
  className?: string;
}

/** The five preset colours and a free one under "Custom". */
export function ColorPicker({ value, onChange, label, className }: ColorPickerProps) {
  const id = useId();
  const current = value.toLowerCase();
  const isPreset = PRESET_COLOURS.some((preset) => preset.value === current);
  return (
    <div className={cx("color-picker-wrapper", className)} role="group" aria-label={label ?? "Colour"}>
      {PRESET_COLOURS.map((preset) => (
        <button
          key={preset.value}
          type="button"
          className={cx("color-picker__swatch", preset.value === current && "color-picker__swatch--active")}
          style={{ background: preset.value }}
          aria-label={preset.name}
          aria-pressed={preset.value === current}
          onClick={() => onChange(preset.value)}
        />
      ))}
      <label className={cx("color-picker__custom", !isPreset && "color-picker__swatch--active")} htmlFor={`${id}-custom`}>
        <input
          id={`${id}-custom`}
          type="color"
          className="color-picker__input"
          value={/^#[0-9a-f]{6}$/i.test(value) ? value : "#4a9eca"}
          onChange={(event) => onChange(event.target.value)}
        />
        <span>Custom</span>
      </label>
    </div>
  );
}
