// The gate that replaces the frame while nobody is signed in: the brand, the tagline and the
// sign-in page, at whatever path the page was opened on, with its own offline bar.
import type { ComponentType } from "react";

import { TAGLINE } from "./nav-rail";
import { OfflineBar } from "./offline-bar";
import { GATE_OFFLINE_DETAIL } from "./offline-bar-model";

export interface SignInPageProps {
  /** The sign-in page signed the user in and asks to move on. */
  onSignedIn: () => void;
}

/** The sign-in page the gate shows; the sign-in feature puts its page here. */
export const GATE_PAGES: { signIn?: ComponentType<SignInPageProps> } = {};

export function SignInGate({ onSignedIn }: SignInPageProps) {
  const SignInPage = GATE_PAGES.signIn;
  return (
    <div className="sign-in-gate">
      <main className="sign-in-gate__main" data-frame-main="">
        <div className="sign-in-gate__brand">
          <img className="sign-in-gate__mark" src="/splash-mark.svg" alt="" width={72} height={72} />
          <h1 className="sign-in-gate__title">
            <img src="/splash-word.svg" alt="Benthorix" width={188} height={34} />
          </h1>
          <p className="sign-in-gate__tagline">{TAGLINE}</p>
        </div>
        <div className="sign-in-gate__page">{SignInPage ? <SignInPage onSignedIn={onSignedIn} /> : null}</div>
      </main>
      <OfflineBar detail={GATE_OFFLINE_DETAIL} />
    </div>
  );
}
