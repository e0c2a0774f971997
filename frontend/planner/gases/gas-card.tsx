// One gas mix of the plan: head, role and cylinders, one evaluation block per breathing circuit,
// the card's advisories and, in the results views, its supply.
import "./gases.css";

import { Button, adaptGasColour } from "../../common-ui";
import { gasCylinders, isPrimaryGas, type PlanGasMix } from "../plan-model";
import { useCircuitBlock, type CircuitBlockState } from "./circuit-block";
import { blockFigureRows, blockRuleRows, breathedCircuits, cardAdvisories, type Advisory, type Circuit, type GasConditions } from "./gas-evaluation";
import { cardMixLabel } from "./mix-label";

export interface GasConsumption {
  volumeLiters: number;
  remainingBar: number;
}

export interface GasCardProps {
  mix: PlanGasMix;
  planMaxDepthM: number;
  waterType: string;
  altitudeM: number;
  /** Replaces the open-circuit ppO2 limit. */
  ocPpO2Override?: number;
  canRemove?: boolean;
  readOnly?: boolean;
  primary?: boolean;
  selected?: boolean;
  onEdit?: () => void;
  onBlend?: () => void;
  onRemove?: () => void;
  consumption?: GasConsumption;
}

const CYLINDER_TYPE: Record<string, string> = { sidemount: "Sidemount", sling: "Stage", drop: "Drop Tank", onboard: "Onboard Diluent" };

/** The cylinder type: "Onboard Oxygen", "Single", "Backmount Double", "Sidemount", "Stage", … */
export function cylinderTypeLabel(mix: PlanGasMix): string {
  const cylinders = gasCylinders(mix);
  if (mix.useType === "CCR Oxygen" && cylinders.mount === "onboard") return "Onboard Oxygen";
  if (cylinders.mount === "back") return cylinders.count <= 1 ? "Single" : cylinders.count === 2 ? "Backmount Double" : `Backmount × ${cylinders.count}`;
  return CYLINDER_TYPE[cylinders.mount] ?? "";
}

/** "{size} L" or "{size} L × {count}"; empty without a size. */
export function cylinderSizeLabel(mix: PlanGasMix): string {
  const cylinders = gasCylinders(mix);
  if (cylinders.sizeL === undefined) return "";
  return cylinders.count > 1 ? `${cylinders.sizeL} L × ${cylinders.count}` : `${cylinders.sizeL} L`;
}

/** The role line: role, cylinder type, size and pressure, without repeats. */
export function gasRoleLine(mix: PlanGasMix): string {
  const cylinders = gasCylinders(mix);
  const onboardOxygen = mix.useType === "CCR Oxygen" && cylinders.mount === "onboard";
  const role = onboardOxygen ? "Onboard Oxygen" : mix.useType || (isPrimaryGas(mix) ? "Bottom Gas" : "Deco Gas");
  const parts: string[] = [];
  for (const part of [role, cylinderTypeLabel(mix)]) if (part && !parts.includes(part)) parts.push(part);
  const size = cylinderSizeLabel(mix);
  if (size) parts.push(size);
  if (cylinders.workingPressureBar !== undefined) parts.push(`${cylinders.workingPressureBar} bar`);
  return parts.join(" · ");
}

/** The mix with the open-circuit limit replaced, when an override is given. */
function withOverride(mix: PlanGasMix, override: number | undefined): PlanGasMix {
  if (override === undefined || !Number.isFinite(override)) return mix;
  return { ...mix, limitsOc: { ...(mix.limitsOc ?? { maxPpO2Bar: override }), maxPpO2Bar: override } };
}

export function CircuitBlockView({ block }: { block: CircuitBlockState }) {
  const rules = blockRuleRows(block.limitBar, block.depth, block.analysis);
  const figures = blockFigureRows(block.depth, block.analysis);
  return (
    <section className="gas-block" aria-label={block.title} aria-busy={block.pending || undefined}>
      <h4 className="gas-block__title">{block.title}</h4>
      <ul className="gas-block__rules">
        {rules.map((row) => (
          <li key={row.label} className={row.warn ? "gas-block__rule gas-block__rule--warn" : "gas-block__rule"}>
            {row.label === "Rule" ? row.value : `${row.label} ${row.value}`}
          </li>
        ))}
      </ul>
      <dl className="gas-block__figures">
        {figures.map((row) => (
          <div key={row.label} className={row.warn ? "gas-figure gas-figure--warn" : "gas-figure"}>
            <dt>{row.label}</dt>
            <dd>
              {row.value}
              {row.warn ? <span className="gas-figure__mark" aria-label="warning"> ⚠</span> : null}
            </dd>
          </div>
        ))}
      </dl>
      {block.error ? (
        <p className="gas-block__error" role="alert">
          {block.error}
        </p>
      ) : null}
    </section>
  );
}

export function AdvisoryList({ advisories }: { advisories: readonly (Advisory | { severity: "error"; message: string; code: string })[] }) {
  if (advisories.length === 0) return null;
  return (
    <ul className="gas-advisories">
      {advisories.map((advisory) => (
        <li key={`${advisory.severity}|${advisory.message}`} className={`gas-advisory gas-advisory--${advisory.severity}`}>
          {advisory.message}
        </li>
      ))}
    </ul>
  );
}

/** The blocks of a mix, one per circuit it is breathed on (hooks in a fixed order: open circuit, loop). */
export function useGasBlocks(mix: PlanGasMix, conditions: GasConditions): CircuitBlockState[] {
  const circuits = breathedCircuits(mix);
  const oc = useCircuitBlock(mix, "oc", conditions, circuits.includes("oc"));
  const ccr = useCircuitBlock(mix, "ccr", conditions, circuits.includes("ccr"));
  return circuits.map((circuit: Circuit) => (circuit === "oc" ? oc : ccr));
}

function SupplyBlock({ mix, consumption }: { mix: PlanGasMix; consumption: GasConsumption }) {
  const cylinders = gasCylinders(mix);
  const pressure = cylinders.workingPressureBar;
  const left = pressure && pressure > 0 ? Math.min(1, Math.max(0, consumption.remainingBar / pressure)) : 0;
  const tone = left <= 0.2 ? "alert" : left <= 0.4 ? "caution" : "ok";
  const segments = cylinders.mount === "back" && cylinders.count >= 2 ? 1 : Math.max(1, cylinders.count);
  const used = consumption.volumeLiters >= 1000 ? `${(consumption.volumeLiters / 1000).toFixed(1)} kL` : `${Math.round(consumption.volumeLiters)} L`;
  return (
    <section className={`gas-supply gas-supply--${tone}`} aria-label="Supply">
      <div className="gas-supply__bars" aria-hidden="true">
        {Array.from({ length: segments }, (_, index) => (
          <span key={index} className="gas-supply__bar">
            <span className="gas-supply__used" style={{ width: `${Math.round((1 - left) * 100)}%` }} />
          </span>
        ))}
      </div>
      <dl className="gas-supply__rows">
        <div>
          <dt>Used</dt>
          <dd>{used}</dd>
        </div>
        <div>
          <dt>Remaining</dt>
          <dd>{`${Math.round(consumption.remainingBar)} bar`}</dd>
        </div>
        <div>
          <dt>Left</dt>
          <dd>{`${Math.round(left * 100)}%`}</dd>
        </div>
      </dl>
    </section>
  );
}

/** The card's content from blocks already run, so the wizard's confirm step can show a form's card. */
export function GasCardView({ mix, blocks, primary, readOnly, canRemove, selected, onEdit, onBlend, onRemove, consumption }: Omit<GasCardProps, "planMaxDepthM" | "waterType" | "altitudeM"> & { blocks: CircuitBlockState[] }) {
  const label = cardMixLabel(mix.o2, mix.he);
  const name = mix.name && mix.name.trim() !== "" ? mix.name : label;
  const advisories = cardAdvisories(blocks);
  const checkLimits = advisories.some((advisory) => advisory.severity !== "info");
  const colour = adaptGasColour(mix.color || "#4a9eca");
  const isPrimary = primary ?? isPrimaryGas(mix);
  return (
    <article className={selected ? "gas-card gas-card--selected" : "gas-card"} aria-label={name}>
      <header className="gas-card__head">
        <span className="gas-card__dot" style={{ background: colour }} aria-hidden="true" />
        <div className="gas-card__names">
          <h3 className="gas-card__name" style={{ color: colour }}>
            {name}
          </h3>
          {name !== label ? <p className="gas-card__label">{label}</p> : null}
        </div>
        {isPrimary ? <span className="gas-chip">Primary</span> : null}
        {checkLimits ? <span className="gas-chip gas-chip--warn">Check limits</span> : null}
        {readOnly ? null : (
          <div className="gas-card__actions">
            {onEdit ? <Button variant="ghost" small icon="edit" aria-label={`Edit ${name}`} title={`Edit ${name}`} onClick={onEdit} /> : null}
            {onBlend ? <Button variant="ghost" small icon="blend" aria-label={`Blending calculator for ${name}`} title={`Blending calculator for ${name}`} onClick={onBlend} /> : null}
            {onRemove ? (
              <Button variant="ghost" small icon="trash" color="error" aria-label={`Remove ${name}`} title={`Remove ${name}`} disabled={canRemove === false} onClick={onRemove} />
            ) : null}
          </div>
        )}
      </header>
      <p className="gas-card__role">{gasRoleLine(mix)}</p>
      <dl className="gas-card__mix">
        <div>
          <dt>O₂</dt>
          <dd>{`${Math.round(mix.o2)}%`}</dd>
        </div>
        <div>
          <dt>He</dt>
          <dd>{`${Math.round(mix.he)}%`}</dd>
        </div>
        <div>
          <dt>N₂</dt>
          <dd>{`${Math.round(100 - mix.o2 - mix.he)}%`}</dd>
        </div>
      </dl>
      <div className="gas-card__blocks">
        {blocks.map((block) => (
          <CircuitBlockView key={block.circuit} block={block} />
        ))}
      </div>
      <AdvisoryList advisories={advisories} />
      {consumption ? <SupplyBlock mix={mix} consumption={consumption} /> : null}
    </article>
  );
}

export function GasCard({ mix, planMaxDepthM, waterType, altitudeM, ocPpO2Override, ...rest }: GasCardProps) {
  const evaluated = withOverride(mix, ocPpO2Override);
  const blocks = useGasBlocks(evaluated, { planMaxDepthM, waterType, altitudeM });
  return <GasCardView mix={evaluated} blocks={blocks} {...rest} />;
}
