// A signed-in session for browser suites: the account record and the start script that puts it on
// the device the way the auth store keeps it.

// A signed-in session as the auth store keeps it on the device.
export function seededSessionScript(token, user) {
  return `try {
    localStorage.setItem("benthorix.auth.token", ${JSON.stringify(token)});
    localStorage.setItem("benthorix.auth.user", ${JSON.stringify(JSON.stringify(user))});
  } catch (error) {}`;
}

export function accountUser(user) {
  return {
    emailVerified: true,
    pendingEmail: null,
    avatarUrl: null,
    twoFactor: { totpEnabled: false, emailEnabled: false, recoveryCodesRemaining: 0 },
    onboarded: true,
    // The shipped terms (account/terms-of-use.md), so that the terms gate stays closed.
    acceptedTermsVersion: "1.0",
    preferences: { language: "en", units: "metric" },
    ...user,
  };
}
