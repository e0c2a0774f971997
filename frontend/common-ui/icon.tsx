import type { CSSProperties } from "react";

import { ICON_PATHS, type IconName } from "./icon-paths";

export interface IconProps {
  name: IconName;
  /** Edge length in px; 20 unless given. */
  size?: number;
  /** Makes the icon an image with this label; without it the icon is hidden from assistive technology. */
  title?: string;
  className?: string;
  style?: CSSProperties;
}

export function Icon({ name, size = 20, title, className, style }: IconProps) {
  const labelled = title !== undefined && title !== "";
  return (
    <svg
      className={className ? `icon ${className}` : "icon"}
      style={style}
      data-icon={name}
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      focusable="false"
      {...(labelled ? { role: "img", "aria-label": title } : { "aria-hidden": true })}
    >
      {labelled ? <title>{title}</title> : null}
      {ICON_PATHS[name].map((path, index) => (
        <path key={index} d={path.d} strokeDasharray={path.dashed ? "2 2.5" : undefined} />
      ))}
    </svg>
  );
}
