// The gas views: one card per cylinder with its phase-by-phase ledger, a rebreather's oxygen and
// diluent requirement cards, the lost cylinders of a lost-gas scenario, and their composition for
// the review's gas view.
import type { PlanSummary } from "../planner/engine-types";
import type { PlanGasMix } from "../planner/plan-model";
import {
  DEFAULT_GAS_EMPTY_MESSAGE,
  gasLedgerSection,
  gasSectionsEmpty,
  reviewGasCards,
  type CcrRequirement,
  type CylinderCard,
  type LedgerEntry,
  type LedgerSection,
  type LoopDraw,
  type LostCylinderCard,
  type Tone,
} from "./gas-ledger";
import "./gas-ledger.css";

function Dot({ colour }: { colour: string | null }) {
  return <span className="ledger-dot" style={colour ? { background: colour } : undefined} aria-hidden="true" />;
}

function Tags({ tags }: { tags: readonly string[] }) {
  if (tags.length === 0) return null;
  return (
    <ul className="ledger-tags" aria-label="Tags">
      {tags.map((tag) => (
        <li key={tag} className="ledger-tag">
          {tag}
        </li>
      ))}
    </ul>
  );
}

const Pill = ({ text, tone }: { text: string; tone: Tone }) => <span className={`ledger-pill ledger-pill--${tone}`}>{text}</span>;

function CardHead({ colour, name, tags, pill }: { colour: string | null; name: string; tags: readonly string[]; pill?: { text: string; tone: Tone } | null }) {
  return (
    <header className="ledger-card__head">
      <Dot colour={colour} />
      <h4 className="ledger-card__name">{name}</h4>
      <Tags tags={tags} />
      {pill ? <Pill text={pill.text} tone={pill.tone} /> : null}
    </header>
  );
}

function Figure({ label, note, litres, bar, tone = "neutral" }: { label: string; note?: string | null; litres: string; bar?: string; tone?: Tone }) {
  return (
    <div className={`ledger-figure ledger-figure--${tone}`}>
      <dt className="ledger-figure__label">
        {label}
        {note ? <span className="ledger-figure__note">{note}</span> : null}
      </dt>
      <dd className="ledger-figure__value">
        <span>{litres}</span>
        {bar !== undefined ? <span>{bar}</span> : null}
      </dd>
    </div>
  );
}

export function CylinderLedgerCard({ card }: { card: CylinderCard }) {
  return (
    <article className="ledger-card" data-card={card.key} aria-label={card.gasName}>
      <CardHead colour={card.colour} name={card.gasName} tags={card.tags} pill={card.pill ? { text: card.pill, tone: card.pill === "SHORT" ? "danger" : "warn" } : null} />
      {card.purposeNote ? <p className="ledger-card__purpose">{card.purposeNote}</p> : null}
      <dl className="ledger-figures">
        <Figure label="OPENING" note={card.opening.note} litres={card.opening.litres} bar={card.opening.bar} />
        {card.loopUse ? <Figure label="Loop use" note={card.loopUse.note} litres={card.loopUse.litres} bar={card.loopUse.bar} /> : null}
      </dl>
      {card.rows.length > 0 ? (
        <div className="table-wrap ledger-table">
          <table className="table" aria-label={card.tableLabel}>
            <thead>
              <tr>
                <th scope="col">Phase</th>
                <th scope="col">Runtime</th>
                <th scope="col">Used</th>
                <th scope="col">Balance</th>
              </tr>
            </thead>
            <tbody>
              {card.rows.map((row, index) =>
                row.kind === "minimumGas" ? (
                  <tr key={index} className="ledger-row ledger-row--minimum">
                    <td colSpan={4}>{row.text}</td>
                  </tr>
                ) : (
                  <tr key={index} className={`ledger-row ledger-row--${row.phaseKind.toLowerCase()}`}>
                    <td>
                      <span className="ledger-row__label">
                        {row.levelMarker ? <span className="ledger-row__marker">● </span> : null}
                        {row.label}
                        {row.pill ? <Pill text={row.pill} tone={row.pill === "SHORT" ? "danger" : "warn"} /> : null}
                      </span>
                      <span className="ledger-row__sub">{row.subLine}</span>
                      {row.ranDry ? <span className="ledger-row__dry">{row.ranDry}</span> : null}
                    </td>
                    <td>
                      {row.runtime}
                      <span className="ledger-row__sub">{row.duration}</span>
                    </td>
                    <td>
                      {row.used}
                      <span className="ledger-row__sub">{row.usedBar}</span>
                    </td>
                    <td className={row.balanceDanger ? "ledger-row__balance--danger" : undefined}>
                      {row.balance}
                      <span className="ledger-row__sub">{row.balanceBar}</span>
                    </td>
                  </tr>
                ),
              )}
            </tbody>
          </table>
        </div>
      ) : null}
      {card.closing.length > 0 ? (
        <dl className="ledger-closing">
          {card.closing.map((row) => (
            <Figure key={row.label} label={row.label} note={row.note} litres={row.litres} bar={row.bar} tone={row.tone} />
          ))}
        </dl>
      ) : null}
    </article>
  );
}

export function LedgerCards({ section }: { section: LedgerSection }) {
  return (
    <>
      {section.readiness ? <p className="ledger-readiness">{section.readiness}</p> : null}
      {section.cards.map((card) => (
        <CylinderLedgerCard key={card.key} card={card} />
      ))}
    </>
  );
}

export interface GasLedgerViewProps {
  entries: readonly LedgerEntry[];
  gasMixes: readonly PlanGasMix[];
  purposeNotes?: readonly (string | null | undefined)[];
  loopDraws?: readonly (LoopDraw | null | undefined)[];
  emptyMessage?: string;
}

/** One card per cylinder, or the empty message. */
export function GasLedgerView({ entries, gasMixes, purposeNotes, loopDraws, emptyMessage = DEFAULT_GAS_EMPTY_MESSAGE }: GasLedgerViewProps) {
  if (entries.length === 0) return <p className="ledger-empty">{emptyMessage}</p>;
  return (
    <section className="gas-ledger" aria-label="Gas ledger">
      <LedgerCards section={gasLedgerSection(entries, gasMixes, purposeNotes, loopDraws)} />
    </section>
  );
}

export function CcrRequirementCard(props: CcrRequirement) {
  return (
    <article className="ledger-card ledger-card--requirement" data-card={props.cardKey} aria-label={props.gasName}>
      <CardHead colour={props.colour} name={props.gasName} tags={props.tags} pill={{ text: props.verdictLabel, tone: props.verdictTone }} />
      {props.terms.length > 0 ? (
        <div className="ledger-tasks">
          <h5 className="ledger-tasks__title">Tasks</h5>
          <dl className="ledger-figures">
            {props.terms.map((term) => (
              <Figure key={term.label} label={term.label} litres={term.litres} bar={term.bar} />
            ))}
          </dl>
        </div>
      ) : null}
      <dl className="ledger-closing">
        <Figure label="Required" litres={props.requiredL} bar={props.requiredBar} />
        <Figure label="Available" litres={props.availableL} />
      </dl>
      {props.note ? <p className="ledger-card__note">{props.note}</p> : null}
    </article>
  );
}

function LostCard({ card }: { card: LostCylinderCard }) {
  return (
    <article className="ledger-card ledger-card--lost" data-card={card.key} aria-label={card.gasName}>
      <CardHead colour={card.colour} name={card.gasName} tags={card.tags} pill={{ text: "Lost", tone: "neutral" }} />
      <p className="ledger-card__note">{card.note}</p>
    </article>
  );
}

export interface ReviewGasCardsProps {
  rebreather: boolean;
  scenarioSummary: PlanSummary | null;
  loopSummary: PlanSummary | null;
  gasMixes: readonly PlanGasMix[];
  emptyMessage?: string;
  lostGasIndices?: readonly number[];
}

/** The review's gas cards for the main plan or a focused scenario. */
export function ReviewGasCards({ emptyMessage = DEFAULT_GAS_EMPTY_MESSAGE, ...input }: ReviewGasCardsProps) {
  const sections = reviewGasCards(input);
  if (gasSectionsEmpty(sections)) return <p className="ledger-empty">{emptyMessage}</p>;
  return (
    <div className="gas-cards">
      {sections.map((section, index) =>
        section.kind === "lost" ? (
          <section key={`lost-${index}`} className="gas-cards__section" aria-label="Lost cylinders">
            {section.cards.map((card) => (
              <LostCard key={card.key} card={card} />
            ))}
          </section>
        ) : section.kind === "closedCircuit" ? (
          <section key={`cc-${index}`} className="gas-cards__section" aria-label={section.title}>
            <h3 className="gas-cards__title">{section.title}</h3>
            {section.cards.map((card) => (
              <CcrRequirementCard key={card.cardKey} {...card} />
            ))}
          </section>
        ) : section.ledger.cards.length > 0 ? (
          <section key={`oc-${index}`} className="gas-cards__section" aria-label={section.title ?? "Gas ledger"}>
            {section.title ? <h3 className="gas-cards__title">{section.title}</h3> : null}
            <LedgerCards section={section.ledger} />
          </section>
        ) : null,
      )}
    </div>
  );
}
