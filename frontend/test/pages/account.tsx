// A test page for the account screens against the fake service, until the shell places them:
// "#auth" is the sign-in page with the terms gate over it, as the shell's gate shows them after
// restoring the session; "#botcheck" is one protected form with its bot check.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";

import { useState } from "react";
import { createRoot } from "react-dom/client";

import { accountApi, authToken, handleInvitationLink, useAuthStore } from "../../account";
import { AuthPage } from "../../account/auth-page";
import { useBotCheck } from "../../account/bot-check";
import { TermsGate } from "../../account/terms-gate";
import { BotCheckStatus } from "../../account/turnstile-widget";
import { themeStore } from "../../common-ui/theme";
import { registerTokenProvider } from "../../shell/api";
import { useOnline } from "../../shell/connectivity";

function Auth() {
  const hydrated = useAuthStore((state) => state.hydrated);
  const status = useAuthStore((state) => state.status);
  const [signIns, setSignIns] = useState(0);
  if (!hydrated) return <p role="status">Loading Benthorix</p>;
  return (
    <main data-signed-in={status === "signedIn"} data-sign-ins={signIns}>
      <AuthPage key={status === "signedIn" ? "in" : "out"} onSignedIn={() => setSignIns((count) => count + 1)} />
      <TermsGate />
    </main>
  );
}

function ProtectedForm() {
  const check = useBotCheck("login");
  const online = useOnline();
  const [answer, setAnswer] = useState("");
  return (
    <main className="auth-page">
      <form
        className="auth-form"
        onSubmit={async (event) => {
          event.preventDefault();
          try {
            await accountApi.signIn("diver@example.com", "correct horse battery", check.take());
            setAnswer("signed in");
          } catch (error) {
            setAnswer(error instanceof Error ? error.message : String(error));
          }
        }}
      >
        <h1 className="auth-heading">One protected form</h1>
        <BotCheckStatus check={check} online={online} hintId="check-hint" />
        <button className="btn btn-primary" type="submit" disabled={!check.ready}>
          Send
        </button>
        <output>{answer}</output>
      </form>
    </main>
  );
}

themeStore();
registerTokenProvider(authToken);
handleInvitationLink();
void useAuthStore.getState().hydrate();
createRoot(document.getElementById("root")!).render(window.location.hash === "#botcheck" ? <ProtectedForm /> : <Auth />);
void document.fonts.ready.then(() => {
  requestAnimationFrame(() => {
    document.documentElement.dataset.ready = "true";
  });
});
