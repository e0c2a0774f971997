import { forwardRef, type ButtonHTMLAttributes, type ReactNode } from "react";

import { cx } from "./class-names";
import { Icon } from "./icon";
import type { IconName } from "./icon-paths";

export type ButtonVariant = "primary" | "secondary" | "ghost";

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  color?: "error";
  small?: boolean;
  /** A leading icon. */
  icon?: IconName;
  children?: ReactNode;
}

export const Button = forwardRef<HTMLButtonElement, ButtonProps>(function Button(
  { variant = "primary", color, small, icon, className, type = "button", children, ...rest },
  ref,
) {
  return (
    <button
      ref={ref}
      type={type}
      className={cx("btn", `btn-${variant}`, color && `btn-color-${color}`, small && "btn-sm", className)}
      {...rest}
    >
      {icon ? <Icon name={icon} size={small ? 16 : 18} /> : null}
      {children}
    </button>
  );
});

export interface HeaderActionButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "children"> {
  icon: IconName;
  /** The accessible name with only an icon; the tooltip when a text label is shown. */
  label: string;
  text?: string;
  variant?: "default" | "primary" | "danger";
}

/** The icon button of a card or page header. */
export function HeaderActionButton({ icon, label, text, variant = "default", className, type = "button", ...rest }: HeaderActionButtonProps) {
  const withText = text !== undefined && text !== "";
  return (
    <button
      type={type}
      className={cx("header-action-btn", `header-action-btn--${variant}`, className)}
      {...(withText ? { title: label } : { "aria-label": label, title: label })}
      {...rest}
    >
      <Icon name={icon} size={18} />
      {withText ? <span className="header-action-btn__text">{text}</span> : null}
    </button>
  );
}
