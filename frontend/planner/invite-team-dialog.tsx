// The invitation step of creating a plan: find team members by e-mail (or invite an address that
// has no account yet), then give each a role.
import "./planner.css";

import { useEffect, useRef, useState } from "react";

import { Button, Icon, Modal } from "../common-ui";
import type { PlanInvitee } from "./plan-model";

export const LOOKUP_QUIET_MS = 300;
export const AVATAR_COLOURS = ["#2a6fa8", "#2e7d5a", "#7a3c8c", "#b05a20", "#1e6a6a"] as const;
export const PENDING_INVITEE_PREFIX = "pending:";

export type TeamRole = "diver" | "surfaceSupport" | "observer";

export const TEAM_ROLES: ReadonlyArray<{ role: TeamRole; label: string; description: string }> = [
  { role: "diver", label: "Diver", description: "Dives the plan and sets their own gases" },
  { role: "surfaceSupport", label: "Surface support", description: "Follows the plan from the surface, view only" },
  { role: "observer", label: "Observer", description: "Views the plan, no team function" },
];

/** A user the search found. */
export interface FoundUser {
  id: string;
  email: string;
  displayName: string;
  avatarUrl?: string;
}

/** The avatar colour of a user id: a 31-multiplier hash over its characters, modulo five. */
export function avatarColour(id: string): string {
  let hash = 0;
  for (let i = 0; i < id.length; i++) hash = (Math.imul(hash, 31) + id.charCodeAt(i)) | 0;
  return AVATAR_COLOURS[Math.abs(hash) % AVATAR_COLOURS.length]!;
}

function Avatar({ id, name, avatarUrl }: { id: string; name: string; avatarUrl?: string }) {
  if (avatarUrl) return <img className="team-avatar" src={avatarUrl} alt="" />;
  return (
    <span className="team-avatar" style={{ background: avatarColour(id) }} aria-hidden="true">
      {(name.trim()[0] ?? "?").toUpperCase()}
    </span>
  );
}

const inviteeName = (invitee: PlanInvitee) => invitee.displayName || invitee.email;

export interface InviteTeamDialogProps {
  open: boolean;
  /** Looks an e-mail address up; null when nobody has it (or the lookup failed). */
  searchUser(email: string): Promise<FoundUser | null>;
  askRoles: boolean;
  title?: string;
  confirmLabel?: string;
  onBack(): void;
  onConfirm(invitees: PlanInvitee[]): void;
  onClose(): void;
}

type Search = { text: string; state: "idle" | "searching" | "done"; found: FoundUser | null };

export function InviteTeamDialog({ open, searchUser, askRoles, title = "Invite your team", confirmLabel = "Create plan →", onBack, onConfirm, onClose }: InviteTeamDialogProps) {
  const [text, setText] = useState("");
  const [search, setSearch] = useState<Search>({ text: "", state: "idle", found: null });
  const [team, setTeam] = useState<PlanInvitee[]>([]);
  const [step, setStep] = useState<"team" | "roles">("team");
  const latest = useRef(0);

  useEffect(() => {
    if (!open) {
      setText("");
      setSearch({ text: "", state: "idle", found: null });
      setTeam([]);
      setStep("team");
    }
  }, [open]);

  useEffect(() => {
    const query = text.trim();
    const run = ++latest.current;
    if (!query.includes("@")) {
      setSearch({ text: query, state: "idle", found: null });
      return;
    }
    const timer = setTimeout(() => {
      setSearch({ text: query, state: "searching", found: null });
      searchUser(query).then(
        (found) => {
          if (run === latest.current) setSearch({ text: query, state: "done", found });
        },
        () => {
          if (run === latest.current) setSearch({ text: query, state: "done", found: null });
        },
      );
    }, LOOKUP_QUIET_MS);
    return () => clearTimeout(timer);
  }, [text, searchUser]);

  const add = (invitee: Omit<PlanInvitee, "role">) => {
    setTeam((current) => (current.some((member) => member.id === invitee.id) ? current : [...current, { ...invitee, role: "diver" }]));
    setText("");
  };

  const query = text.trim();
  const showDropdown = query.includes("@");
  const found = search.state === "done" && search.text === query ? search.found : null;
  const searched = search.state === "done" && search.text === query;
  const canInvite = searched && found === null && query.length > 3;

  const footer =
    step === "team" ? (
      <div className="modal__actions">
        <Button variant="secondary" onClick={onBack}>
          ← Back
        </Button>
        {team.length > 0 && askRoles ? (
          <Button variant="primary" onClick={() => setStep("roles")}>
            Next →
          </Button>
        ) : (
          <Button variant="primary" onClick={() => onConfirm(team)}>
            {confirmLabel}
          </Button>
        )}
      </div>
    ) : (
      <div className="modal__actions">
        <Button variant="secondary" onClick={() => setStep("team")}>
          ← Back
        </Button>
        <Button variant="primary" onClick={() => onConfirm(team)}>
          {confirmLabel}
        </Button>
      </div>
    );

  return (
    <Modal open={open} onClose={onClose} title={step === "team" ? title : "Assign Roles"} subtitle="Optional · Step 2 of 2" footer={footer}>
      {step === "team" ? (
        <div className="invite-team">
          <label className="field">
            <span className="field__label">Add team members</span>
            <span className="invite-team__search">
              <Icon name="search" size={16} />
              <input
                className="input"
                type="email"
                autoComplete="off"
                placeholder="Search by email…"
                aria-label="Add team members"
                value={text}
                onChange={(event) => setText(event.target.value)}
              />
            </span>
          </label>
          {showDropdown ? (
            <div className="invite-team__results" role="listbox" aria-label="Search results">
              {search.state === "searching" || (!searched && query !== "") ? <div className="invite-team__hint">Searching…</div> : null}
              {found ? (
                <button type="button" role="option" aria-selected="false" className="invite-team__result" onClick={() => add(found)}>
                  <Avatar id={found.id} name={found.displayName || found.email} avatarUrl={found.avatarUrl} />
                  <span className="invite-team__who">
                    <span className="invite-team__name">{found.displayName || found.email}</span>
                    <span className="invite-team__email">{found.email}</span>
                  </span>
                </button>
              ) : null}
              {canInvite ? (
                <button
                  type="button"
                  role="option"
                  aria-selected="false"
                  className="invite-team__result"
                  onClick={() => add({ id: PENDING_INVITEE_PREFIX + query, email: query })}
                >
                  <Avatar id={PENDING_INVITEE_PREFIX + query} name={query} />
                  <span className="invite-team__who">
                    <span className="invite-team__name">{`Invite ${query}`}</span>
                    <span className="invite-team__email">to your dive plan</span>
                  </span>
                </button>
              ) : searched && found === null ? (
                <div className="invite-team__hint">No results found</div>
              ) : null}
            </div>
          ) : null}
          {team.length > 0 ? (
            <section className="invite-team__team" aria-label="Team">
              <h3 className="invite-team__heading">Team</h3>
              <ul>
                {team.map((member) => (
                  <li key={member.id} className="invite-team__member">
                    <Avatar id={member.id} name={inviteeName(member)} avatarUrl={member.avatarUrl} />
                    <span className="invite-team__who">
                      <span className="invite-team__name">{inviteeName(member)}</span>
                      {member.displayName ? <span className="invite-team__email">{member.email}</span> : null}
                    </span>
                    <button
                      type="button"
                      className="plan-row__delete"
                      aria-label={`Remove ${inviteeName(member)}`}
                      title={`Remove ${inviteeName(member)}`}
                      onClick={() => setTeam((current) => current.filter((entry) => entry.id !== member.id))}
                    >
                      <Icon name="close" size={16} />
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          ) : null}
        </div>
      ) : (
        <ul className="invite-roles">
          {team.map((member) => (
            <li key={member.id} className="invite-roles__member">
              <div className="invite-team__member">
                <Avatar id={member.id} name={inviteeName(member)} avatarUrl={member.avatarUrl} />
                <span className="invite-team__name">{inviteeName(member)}</span>
              </div>
              <div className="invite-roles__choices" role="radiogroup" aria-label={`Role of ${inviteeName(member)}`}>
                {TEAM_ROLES.map((choice) => (
                  <label key={choice.role} className={`invite-roles__choice${member.role === choice.role ? " invite-roles__choice--on" : ""}`}>
                    <input
                      type="radio"
                      name={`role-${member.id}`}
                      checked={member.role === choice.role}
                      onChange={() => setTeam((current) => current.map((entry) => (entry.id === member.id ? { ...entry, role: choice.role } : entry)))}
                    />
                    <span className="invite-roles__label">{choice.label}</span>
                    <span className="invite-roles__description">{choice.description}</span>
                  </label>
                ))}
              </div>
            </li>
          ))}
        </ul>
      )}
    </Modal>
  );
}
