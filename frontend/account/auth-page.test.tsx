import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { http, HttpResponse } from "msw";
import { setupServer } from "msw/node";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { connectivityStore } from "../shell/connectivity";
import { createModel } from "../test/fake-service/model.mjs";
import { fakeServiceHandlers } from "../test/fake-service/msw-handlers";
import { totpCode } from "../test/fake-service/totp.mjs";
import { TEST_TOTP_SECRET } from "../test/fake-service/accounts.mjs";
import { AuthPage } from "./auth-page";
import { useAuthStore } from "./auth-store";
import { AUTH_RESET_KEY, SIGNUP_REF_KEY } from "./local-keys";
import { forgetTurnstileLoad } from "./turnstile-widget";

let model = createModel();
const server = setupServer(...fakeServiceHandlers(model));
const fakeScript = readFileSync(resolve(__dirname, "../test/fake-service/fake-turnstile.js"), "utf8");
const PASSWORD = "correct horse battery";
let requests: Array<{ path: string; body: unknown }> = [];

function installFake(mode: string) {
  (window as unknown as { __fakeTurnstileMode: string }).__fakeTurnstileMode = mode;
  new Function(fakeScript)();
}

beforeAll(() => server.listen({ onUnhandledRequest: "error" }));
afterAll(() => server.close());
beforeEach(() => {
  model = createModel();
  server.resetHandlers(...fakeServiceHandlers(model));
  requests = [];
  server.events.removeAllListeners();
  server.events.on("request:start", async ({ request }) => {
    const text = await request.clone().text();
    requests.push({ path: new URL(request.url).pathname, body: text ? JSON.parse(text) : undefined });
  });
  localStorage.clear();
  useAuthStore.setState({
    user: null, token: null, status: "signedOut", pendingEmail: null, twoFactorMethods: null,
    twoFactorChallengeToken: null, autoResendPending: false, error: null, errorCode: null, hydrated: true,
  });
  connectivityStore.setState({ online: true, reason: null, changedAt: 0 });
  delete window.turnstile;
  forgetTurnstileLoad();
  installFake("verify");
  window.history.replaceState(null, "", "/");
});
afterEach(() => vi.useRealTimers());

const posted = (path: string) => requests.filter((request) => request.path === path);
const type = (label: string, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

/** Types a code into the six cells one digit at a time. */
function typeCode(group: string, digits: string) {
  const cells = screen.getByRole("group", { name: group }).querySelectorAll("input");
  digits.split("").forEach((digit, index) => fireEvent.change(cells[index], { target: { value: digit } }));
}

async function signInWith(email: string, password: string) {
  type("Email", email);
  type("Password", password);
  await waitFor(() => expect(button("Sign in").disabled).toBe(false));
  fireEvent.click(button("Sign in"));
}

describe("the sign-in page", () => {
  it("opens Create account for a link whose only value is a code, and stores the code", () => {
    window.history.replaceState(null, "", "/?code=%20REEF42%20");
    render(<AuthPage />);
    expect(screen.getByRole("heading", { name: "Create account" })).toBeTruthy();
    expect(localStorage.getItem(SIGNUP_REF_KEY)).toBe("REEF42");
    expect(document.title).toBe("Create an account | Benthorix");
  });

  it("checks the fields on submit and clears an error when its field is edited", async () => {
    render(<AuthPage />);
    await waitFor(() => expect(button("Sign in").disabled).toBe(false));
    fireEvent.click(button("Sign in"));
    expect(await screen.findByText("Enter your email.")).toBeTruthy();
    expect(screen.getByText("Enter your password.")).toBeTruthy();
    type("Email", "a@");
    expect(screen.queryByText("Enter your email.")).toBeNull();
    fireEvent.click(button("Sign in"));
    expect(await screen.findByText("Enter a valid email address.")).toBeTruthy();
    expect(posted("/api/auth/login")).toEqual([]);
  });

  it("keeps submit disabled offline and until the bot check is ready", async () => {
    delete window.turnstile;
    installFake("wait");
    render(<AuthPage />);
    expect(button("Sign in").disabled).toBe(true);
    await waitFor(() => expect(screen.getByText("Checking you are not a bot")).toBeTruthy());
    const control = (window as unknown as { __fakeTurnstile: { verify(): void } }).__fakeTurnstile;
    await waitFor(() => expect(document.querySelector("[data-action=login]")).toBeTruthy());
    act(() => control.verify());
    expect(button("Sign in").disabled).toBe(false);
    act(() => connectivityStore.setState({ online: false, reason: "device", changedAt: 1 }));
    expect(button("Sign in").disabled).toBe(true);
    expect(screen.getByText("Sign-in needs a connection.")).toBeTruthy();
  });

  it("shows the conflict text on create, and the service's own text on sign in", async () => {
    model.accounts.create({ email: "taken@example.com" });
    render(<AuthPage />);
    await signInWith("taken@example.com", "wrong password");
    expect((await screen.findByRole("alert")).textContent).toBe("Incorrect email or password.");

    fireEvent.click(screen.getByRole("radio", { name: "Create account" }));
    expect(screen.queryByRole("alert")).toBeNull();
    type("First name", "Ada");
    type("Last name", "Deep");
    type("Email", "taken@example.com");
    type("Password", "longenough");
    fireEvent.click(screen.getByRole("checkbox"));
    const dialog = screen.getByRole("dialog", { name: "Terms of Use" });
    const region = screen.getByRole("region", { name: "Terms of Use" });
    Object.defineProperty(region, "scrollHeight", { value: 100 });
    Object.defineProperty(region, "clientHeight", { value: 100 });
    fireEvent.scroll(region);
    fireEvent.click(button("Accept & continue"));
    expect(dialog.isConnected).toBe(false);
    expect((screen.getByRole("checkbox") as HTMLInputElement).checked).toBe(true);
    await waitFor(() => expect(button("Create account").disabled).toBe(false));
    fireEvent.click(button("Create account"));
    expect((await screen.findByRole("alert")).textContent).toBe("An account with this email already exists. Sign in instead.");
    expect(posted("/api/auth/register")[0].body).toMatchObject({ acceptedTermsVersion: "1.0" });
  });

  it("sends an e-mail code only on its sixth digit, once, and signs in", async () => {
    const onSignedIn = vi.fn();
    model.accounts.create({ email: "new@example.com", emailVerified: false });
    render(<AuthPage onSignedIn={onSignedIn} />);
    await signInWith("new@example.com", PASSWORD);
    expect(await screen.findByRole("heading", { name: "Verify your email" })).toBeTruthy();
    expect(screen.getByText(/Resend available in 1:00/)).toBeTruthy();
    // The browser build sends the new code itself once its resend check is ready.
    await waitFor(() => expect(posted("/api/auth/resend-verification")).toHaveLength(1));
    const code = model.accounts.lastCode("new@example.com", "verifyEmail")!;
    typeCode("Verification code", code.slice(0, 5));
    expect(posted("/api/auth/verify-email")).toEqual([]);
    typeCode("Verification code", code);
    await waitFor(() => expect(useAuthStore.getState().status).toBe("signedIn"));
    expect(posted("/api/auth/verify-email")).toHaveLength(1);
    expect(onSignedIn).toHaveBeenCalledOnce();
  });

  it("signs out locally from 'Use a different email' and opens the create-account form", async () => {
    localStorage.setItem("benthorix.auth.pending", JSON.stringify({ kind: "verifyEmail", email: "a@b.c" }));
    useAuthStore.setState({ status: "awaitingCode", pendingEmail: "a@b.c" });
    render(<AuthPage />);
    fireEvent.click(button("Use a different email"));
    expect(useAuthStore.getState().status).toBe("signedOut");
    expect(localStorage.getItem("benthorix.auth.pending")).toBeNull();
    expect(screen.getByRole("heading", { name: "Create account" })).toBeTruthy();
  });

  it("offers no method choice but a recovery code to an authenticator account without e-mail codes", async () => {
    model.accounts.create({ email: "totp@example.com", totp: true, recoveryCodes: ["aaaaa-bbbbb"] });
    render(<AuthPage />);
    await signInWith("totp@example.com", PASSWORD);
    expect(await screen.findByRole("heading", { name: "Two-factor sign-in" })).toBeTruthy();
    expect(screen.getByText("Enter the 6-digit code from your authenticator app.")).toBeTruthy();
    expect(screen.queryByRole("radiogroup", { name: "Second factor" })).toBeNull();
    fireEvent.click(button("Use a recovery code"));
    type("Recovery code", "wrong-code");
    fireEvent.click(button("Verify"));
    expect((await screen.findByRole("alert")).textContent).toBe("That code is incorrect or already used.");
    fireEvent.click(button("Back to authenticator code"));
    typeCode("Authentication code", totpCode(TEST_TOTP_SECRET, Date.now()));
    await waitFor(() => expect(useAuthStore.getState().status).toBe("signedIn"));
  });

  it("shows the account view when opened signed in", () => {
    const { user, token } = model.seedSession({ firstName: "robin", lastName: "reef" });
    useAuthStore.setState({ user: user as never, token, status: "signedIn" });
    render(<AuthPage />);
    expect(screen.getByRole("heading", { name: "Account" })).toBeTruthy();
    expect(screen.getByText("RR")).toBeTruthy();
    fireEvent.click(button("Sign out"));
    expect(useAuthStore.getState().status).toBe("signedOut");
  });
});

describe("the password reset", () => {
  async function openReset(email: string) {
    render(<AuthPage />);
    type("Email", email);
    fireEvent.click(button("Forgot password?"));
    expect(screen.getByRole("heading", { name: "Reset your password" })).toBeTruthy();
    expect(document.title).toBe("Reset password | Benthorix");
    await waitFor(() => expect(button("Send code").disabled).toBe(false));
    fireEvent.click(button("Send code"));
    expect(await screen.findByRole("heading", { name: "Check your email" })).toBeTruthy();
  }

  it("refuses a five-digit code with a valid password and sends nothing", async () => {
    model.accounts.create({ email: "me@example.com" });
    await openReset("me@example.com");
    expect(JSON.parse(localStorage.getItem(AUTH_RESET_KEY)!).email).toBe("me@example.com");
    typeCode("Reset code", "12345");
    type("New password", "new password 1");
    fireEvent.click(button("Reset password"));
    expect(screen.getByRole("alert").textContent).toBe("Enter the 6-digit code from the email.");
    expect(posted("/api/auth/password-reset/confirm")).toEqual([]);
  });

  it("finishes through the second factor for an authenticator account and signs in", async () => {
    model.accounts.create({ email: "totp@example.com", totp: true });
    await openReset("totp@example.com");
    typeCode("Reset code", model.accounts.lastCode("totp@example.com", "passwordReset")!);
    type("New password", "new password 1");
    fireEvent.click(button("Reset password"));
    expect(await screen.findByRole("heading", { name: "Confirm it’s you" })).toBeTruthy();
    typeCode("Authenticator code", totpCode(TEST_TOTP_SECRET, Date.now()));
    await waitFor(() => expect(useAuthStore.getState().status).toBe("signedIn"));
    expect(localStorage.getItem(AUTH_RESET_KEY)).toBeNull();
    expect(posted("/api/auth/password-reset/confirm").at(-1)?.body).toMatchObject({ secondFactor: { method: "totp" } });
  });

  it("stays for a 429 and returns to the code step for a 400 too_many_attempts", async () => {
    model.accounts.create({ email: "totp@example.com", totp: true });
    await openReset("totp@example.com");
    typeCode("Reset code", model.accounts.lastCode("totp@example.com", "passwordReset")!);
    type("New password", "new password 1");
    fireEvent.click(button("Reset password"));
    await screen.findByRole("heading", { name: "Confirm it’s you" });
    const tooMany = (status: number) =>
      http.post("*/api/auth/password-reset/confirm", () =>
        HttpResponse.json({ error: { code: "too_many_attempts", message: "Slow down." } }, { status }),
      );
    server.use(tooMany(429));
    typeCode("Authenticator code", "111111");
    expect((await screen.findByRole("alert")).textContent).toBe("Too many reset attempts. Wait a few minutes, then try again.");
    expect(screen.getByRole("heading", { name: "Confirm it’s you" })).toBeTruthy();
    server.resetHandlers(tooMany(400), ...fakeServiceHandlers(model));
    typeCode("Authenticator code", "222222");
    expect(await screen.findByRole("heading", { name: "Check your email" })).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("Too many incorrect codes. Send a new code, then try again.");
  });

  it("reopens the code step after a reload within 10 minutes, and forgets the reset after", () => {
    localStorage.setItem(AUTH_RESET_KEY, JSON.stringify({ email: "me@example.com", expiresAt: Date.now() + 1000 }));
    const first = render(<AuthPage />);
    expect(screen.getByRole("heading", { name: "Check your email" })).toBeTruthy();
    expect(screen.getByText("me@example.com")).toBeTruthy();
    fireEvent.click(button("Use a different email"));
    expect(screen.getByRole("heading", { name: "Reset your password" })).toBeTruthy();
    expect(localStorage.getItem(AUTH_RESET_KEY)).toBeNull();
    first.unmount();

    localStorage.setItem(AUTH_RESET_KEY, JSON.stringify({ email: "me@example.com", expiresAt: Date.now() - 1 }));
    render(<AuthPage />);
    expect(screen.getByRole("heading", { name: "Sign in" })).toBeTruthy();
    expect(localStorage.getItem(AUTH_RESET_KEY)).toBeNull();
  });
});
