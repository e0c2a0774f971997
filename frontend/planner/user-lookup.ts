// Finding a team member by e-mail for an invitation. The address travels only in the request body.
import { apiRequest } from "../shell/api";
import type { FoundUser } from "./invite-team-dialog";

/** The user with this e-mail address, or null when there is none or the lookup failed. */
export async function lookupUser(email: string, token: string | null): Promise<FoundUser | null> {
  try {
    const user = await apiRequest<{ id?: unknown; firstName?: unknown; lastName?: unknown; email?: unknown }>("/api/users/lookup", {
      method: "POST",
      body: { email },
      token,
    });
    if (!user || typeof user.id !== "string" || user.id === "") return null;
    const text = (value: unknown) => (typeof value === "string" ? value : "");
    return {
      id: user.id,
      email: text(user.email) || email,
      displayName: `${text(user.firstName)} ${text(user.lastName)}`.trim(),
    };
  } catch {
    return null;
  }
}
