// The phone's header: Back or the wordmark, the section title, and the header's own actions.
import type { ReactNode } from "react";

import { Icon } from "../common-ui/icon";
import { AccountAvatar, type FrameAccount } from "./nav-rail";

export interface AppHeaderProps {
  isHome: boolean;
  title: string;
  onBack: () => void;
  /** Shown on the navigation pages. */
  showAssistant: boolean;
  assistantUnavailable?: string;
  onAssistant: () => void;
  /** The notification bell, on Home. */
  bell?: ReactNode;
  account: FrameAccount | null;
  onAccount: () => void;
  /** Inside a chat: deletes it. */
  onDeleteChat?: () => void;
}

export function AppHeader(props: AppHeaderProps) {
  const { isHome, title, onBack, showAssistant, assistantUnavailable, onAssistant, bell, account, onAccount, onDeleteChat } = props;
  return (
    <header className="app-header">
      <div className="app-header__start">
        {isHome ? (
          <img className="app-header__wordmark" src="/logo.svg" alt="Benthorix" height={28} />
        ) : (
          <button type="button" className="app-header__back" onClick={onBack}>
            <Icon name="chevron-left" size={22} />
            <span>Back</span>
          </button>
        )}
      </div>
      <div className="app-header__title" aria-hidden={title === "" ? true : undefined}>
        {title}
      </div>
      <div className="app-header__end">
        {showAssistant ? (
          <button
            type="button"
            className="app-header__icon"
            aria-label="Assistant"
            title={assistantUnavailable ?? "Assistant"}
            aria-disabled={assistantUnavailable ? true : undefined}
            data-tour="nav-chat-phone"
            onClick={() => {
              if (!assistantUnavailable) onAssistant();
            }}
          >
            <Icon name="assistant" size={22} />
          </button>
        ) : null}
        {onDeleteChat ? (
          <button type="button" className="app-header__icon" aria-label="Delete this chat" title="Delete this chat" onClick={onDeleteChat}>
            <Icon name="trash" size={20} />
          </button>
        ) : null}
        {isHome ? bell ?? null : null}
        {isHome ? (
          account ? (
            <button type="button" className="app-header__icon app-header-account" aria-label={`Account: ${account.firstName}`} onClick={onAccount}>
              <AccountAvatar account={account} size={28} />
            </button>
          ) : (
            <button type="button" className="app-header__icon app-header-account" aria-label="Sign in" onClick={onAccount}>
              <Icon name="user" size={22} />
            </button>
          )
        ) : null}
      </div>
    </header>
  );
}
