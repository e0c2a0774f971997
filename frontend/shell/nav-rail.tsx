// The navigation: the rail on tablets and desktops, the bottom bar on phones.
import { Icon } from "../common-ui/icon";
import { cx } from "../common-ui/class-names";
import { initialsOf, NAV_ITEMS, type NavItemId, type ScreenClass } from "./frame-layout";
import type { Section } from "./routes";

export const TAGLINE = "Plan Smarter, Dive Safer";

/** Who is signed in, as the frame shows them. */
export interface FrameAccount {
  firstName: string;
  lastName?: string;
  /** A displayable address of the profile picture, when there is one. */
  avatarSrc?: string | null;
}

export function AccountAvatar({ account, size = 28 }: { account: FrameAccount; size?: number }) {
  return account.avatarSrc ? (
    <img className="account-avatar" src={account.avatarSrc} alt="" width={size} height={size} />
  ) : (
    <span className="account-avatar account-avatar--initials" aria-hidden="true" style={{ width: size, height: size }}>
      {initialsOf(account)}
    </span>
  );
}

export interface NavRailProps {
  active: Section;
  onSelect: (item: NavItemId | "account") => void;
  /** The signed-in account, or null for "Sign in". */
  account: FrameAccount | null;
  hidden?: boolean;
  /** Sections that cannot be used now, each with the tooltip that says why. */
  unavailable?: Partial<Record<NavItemId, string>>;
  screen: ScreenClass;
}

export function NavRail({ active, onSelect, account, hidden = false, unavailable = {}, screen }: NavRailProps) {
  if (hidden) return null;
  const isPhone = screen === "phone";
  return (
    <nav className={cx("nav-rail", `nav-rail--${screen}`)} aria-label="Main navigation" data-dock-bottom={isPhone ? "" : undefined}>
      {isPhone ? null : (
        <div className="nav-rail__brand">
          {screen === "tablet" ? (
            <img className="nav-rail__mark" src="/benthorix.svg" alt="" width={36} height={36} />
          ) : (
            <>
              <img className="nav-rail__logo" src="/logo.svg" alt="Benthorix" width={152} height={36} />
              <span className="nav-rail__tagline">{TAGLINE}</span>
            </>
          )}
        </div>
      )}
      <ul className="nav-rail__items">
        {NAV_ITEMS.map((item) => {
          const reason = unavailable[item.id];
          const isActive = active === item.id;
          return (
            <li key={item.id}>
              <button
                type="button"
                className={cx("nav-item", isActive && "nav-item--active", reason && "nav-item--unavailable")}
                aria-current={isActive ? "page" : undefined}
                aria-disabled={reason ? true : undefined}
                title={reason ?? item.tooltip}
                data-tour={item.tour}
                onClick={() => {
                  if (!reason) onSelect(item.id);
                }}
              >
                <Icon name={item.icon} size={isPhone ? 22 : 20} />
                <span className="nav-item__label">{item.label}</span>
              </button>
            </li>
          );
        })}
      </ul>
      {isPhone ? null : (
        <div className="nav-rail__account">
          {account ? (
            <button
              type="button"
              className={cx("account-chip", active === "auth" && "account-chip--active")}
              aria-label={`Account: ${account.firstName}`}
              title="Account"
              data-tour="nav-account"
              onClick={() => onSelect("account")}
            >
              <AccountAvatar account={account} />
              <span className="account-chip__name">{account.firstName}</span>
            </button>
          ) : (
            <button type="button" className="account-chip account-chip--sign-in" data-tour="nav-account" onClick={() => onSelect("account")}>
              <Icon name="user" size={20} />
              <span className="account-chip__name">Sign in</span>
            </button>
          )}
        </div>
      )}
    </nav>
  );
}
