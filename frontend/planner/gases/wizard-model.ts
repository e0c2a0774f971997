// The gas dialog's form and its rules: steps by circuit, mount and role choices, the role from the
// oxygen, validity and the gas mix a finished form saves.
import {
  circuitLimits,
  defaultPpO2ForUseType,
  gasCircuits,
  gasCylinders,
  GAS_PALETTE,
  isCarriedFromStart,
  type CircuitLimits,
  type Mount,
  type PlanGasMix,
  type UseType,
} from "../plan-model";
import { automaticMixName } from "./mix-label";

export type WizardStep = "composition" | "tank" | "limitsCcr" | "limitsOc" | "labeling" | "confirm";

export const STEP_TITLES: Record<WizardStep, string> = {
  composition: "Gas Mix",
  tank: "Cylinder & Role",
  limitsCcr: "CCR Gas Limits",
  limitsOc: "OC Gas Limits",
  labeling: "Name & Colour",
  confirm: "Confirm",
};

export interface WizardForm {
  tankSize: number;
  quantity: number;
  workingPressure: number;
  mount: Mount;
  useType: UseType;
  o2: number;
  he: number;
  targetDepth: number;
  color: string;
  name: string;
  dropDepthM?: number;
  limitsOc: CircuitLimits;
  limitsCcr: CircuitLimits;
}

export interface WizardContext {
  rebreather: boolean;
  /** An open-circuit plan that already has a primary gas other than the edited one. */
  hasBackGas: boolean;
  planMaxDepthM: number;
  usedColors: readonly string[];
  /** The O2 percentage of the plan's other "Bottom Gas", or null. */
  bottomGasO2: number | null;
}

/** The first palette colour no other gas uses, else by count. */
export function firstFreeColour(used: readonly string[]): string {
  const taken = new Set(used.map((colour) => colour.toLowerCase()));
  return GAS_PALETTE.find((colour) => !taken.has(colour)) ?? GAS_PALETTE[used.length % GAS_PALETTE.length];
}

export function newGasForm(context: WizardContext): WizardForm {
  const mount: Mount = !context.rebreather && context.hasBackGas ? "sling" : context.rebreather ? "onboard" : "back";
  const useType: UseType = context.rebreather ? (mount === "onboard" ? "Onboard Diluent" : "Offboard Diluent") : mount === "back" ? "Bottom Gas" : "Travel Gas";
  return {
    tankSize: context.rebreather && mount === "onboard" ? 3 : 11.1,
    quantity: 1,
    workingPressure: 200,
    mount,
    useType,
    o2: 21,
    he: 0,
    targetDepth: context.planMaxDepthM > 0 ? context.planMaxDepthM : 0,
    color: firstFreeColour(context.usedColors),
    name: "",
    limitsOc: { maxPpO2Bar: defaultPpO2ForUseType(useType) },
    limitsCcr: { maxPpO2Bar: defaultPpO2ForUseType("Onboard Diluent") },
  };
}

export function formOfGas(mix: PlanGasMix, context: WizardContext): WizardForm {
  const cylinders = gasCylinders(mix);
  const form: WizardForm = {
    tankSize: cylinders.sizeL ?? 0,
    quantity: cylinders.count,
    workingPressure: cylinders.workingPressureBar ?? 0,
    mount: cylinders.mount,
    useType: mix.useType,
    o2: mix.o2,
    he: mix.he,
    targetDepth: context.planMaxDepthM > 0 ? context.planMaxDepthM : 0,
    color: mix.color || firstFreeColour(context.usedColors),
    name: mix.name ?? "",
    limitsOc: { ...circuitLimits(mix, "oc") },
    limitsCcr: { ...circuitLimits(mix, "ccr") },
  };
  if (mix.dropDepthM !== undefined) form.dropDepthM = mix.dropDepthM;
  return form;
}

export function formCircuits(form: Pick<WizardForm, "useType" | "mount">) {
  return gasCircuits({ useType: form.useType, cylinders: { count: 1, mount: form.mount } });
}

export function wizardSteps(form: Pick<WizardForm, "useType" | "mount">): WizardStep[] {
  const circuits = formCircuits(form);
  return ["composition", "tank", ...(circuits.ccr ? (["limitsCcr"] as const) : []), ...(circuits.oc ? (["limitsOc"] as const) : []), "labeling", "confirm"];
}

export const backMountLabel = (count: number) => (count <= 1 ? "Single" : count === 2 ? "Backmount Double" : `Backmount × ${count}`);

export function mountChoices(context: Pick<WizardContext, "rebreather" | "hasBackGas">, quantity: number): { value: Mount; label: string }[] {
  if (context.rebreather)
    return [
      { value: "onboard", label: "Onboard" },
      { value: "sling", label: "Stage Tank" },
      { value: "drop", label: "Drop Tank" },
    ];
  const carried: { value: Mount; label: string }[] = [
    { value: "sling", label: "Stage Tank" },
    { value: "drop", label: "Drop Tank" },
  ];
  if (context.hasBackGas) return carried;
  return [{ value: "back", label: backMountLabel(quantity) }, { value: "sidemount", label: "Sidemount" }, ...carried];
}

const LOOP_OR_BAILOUT: readonly UseType[] = ["Offboard Diluent", "OC Bailout", "Diluent + Bailout", "CCR Oxygen"];

/** The role a mount change leaves, by the mount rules. */
function roleAfterMount(useType: UseType, mount: Mount, rebreather: boolean): UseType {
  if (rebreather) {
    if (mount === "onboard") return useType === "CCR Oxygen" ? "CCR Oxygen" : "Onboard Diluent";
    if (mount === "drop") return "OC Bailout";
    return LOOP_OR_BAILOUT.includes(useType) ? useType : "Offboard Diluent";
  }
  if (mount === "back" || mount === "sidemount") return "Bottom Gas";
  return useType === "Bottom Gas" ? "Travel Gas" : useType;
}

/** The form with the role's default limit set (the loop's 1.6 bar for oxygen). */
export function withRoleLimits(form: WizardForm, useType: UseType): WizardForm {
  if (useType === "CCR Oxygen") return { ...form, useType, limitsCcr: { ...form.limitsCcr, maxPpO2Bar: 1.6 } };
  return { ...form, useType, limitsOc: { ...form.limitsOc, maxPpO2Bar: defaultPpO2ForUseType(useType) } };
}

/** The loop's own onboard cylinder, and the stage cylinder a carried gas takes in its place. */
export const ONBOARD_CYLINDER = { tankSize: 3, workingPressure: 200 } as const;
export const STAGE_CYLINDER = { tankSize: 11.1, workingPressure: 207 } as const;

export function changeMount(form: WizardForm, mount: Mount, rebreather: boolean): WizardForm {
  let next: WizardForm = { ...form, mount };
  // A gas leaving the rebreather keeps no 3 L onboard cylinder unless the diver typed one.
  const onboardSize = form.tankSize === ONBOARD_CYLINDER.tankSize && form.quantity === 1;
  if (form.mount === "onboard" && mount !== "onboard" && onboardSize) next = { ...next, ...STAGE_CYLINDER };
  if (rebreather && form.mount !== "onboard" && mount === "onboard" && form.tankSize === STAGE_CYLINDER.tankSize) next = { ...next, ...ONBOARD_CYLINDER };
  if (mount === "sidemount") next.quantity = Math.max(2, form.quantity);
  const useType = roleAfterMount(form.useType, mount, rebreather);
  if (useType !== form.useType) next = withRoleLimits(next, useType);
  return next;
}

export function roleChoices(form: Pick<WizardForm, "mount">, rebreather: boolean): { value: UseType; label: string }[] {
  if (rebreather) {
    if (form.mount === "onboard")
      return [
        { value: "Onboard Diluent", label: "Onboard Diluent" },
        { value: "CCR Oxygen", label: "Onboard Oxygen" },
      ];
    if (form.mount === "drop") return [{ value: "OC Bailout", label: "Bailout" }];
    return [
      { value: "Offboard Diluent", label: "Offboard Diluent" },
      { value: "OC Bailout", label: "Bailout" },
      { value: "Diluent + Bailout", label: "Diluent + Bailout" },
      { value: "CCR Oxygen", label: "CCR Oxygen" },
    ];
  }
  if (form.mount === "back" || form.mount === "sidemount") return [{ value: "Bottom Gas", label: "Back Gas" }];
  return [
    { value: "Travel Gas", label: "Travel Gas" },
    { value: "Deco Gas", label: "Deco Gas" },
  ];
}

/** "{size} L" or "{size} L × {count}", then the working pressure. */
export function cylinderSummary(form: Pick<WizardForm, "tankSize" | "quantity" | "workingPressure">): string {
  const count = Math.max(1, Math.round(form.quantity));
  const size = count > 1 ? `${form.tankSize} L × ${count}` : `${form.tankSize} L`;
  return form.workingPressure > 0 ? `${size} @ ${form.workingPressure} bar` : size;
}

export function savedAsText(form: WizardForm, rebreather: boolean): string {
  const role = roleChoices(form, rebreather).find((choice) => choice.value === form.useType)?.label ?? form.useType;
  const dropped = form.mount === "drop" && form.dropDepthM !== undefined && form.dropDepthM > 0 ? ` · dropped at ${form.dropDepthM} m` : "";
  return `Saved as ${cylinderSummary(form)} · ${role}${dropped}`;
}

/** A new open-circuit stage or drop gas whose role was not chosen takes its role from the oxygen. */
export function roleFromOxygen(form: WizardForm, context: WizardContext, isNew: boolean, roleChosen: boolean): WizardForm {
  if (!isNew || roleChosen || context.rebreather || (form.mount !== "sling" && form.mount !== "drop")) return form;
  const useType: UseType = context.bottomGasO2 === null || form.o2 > context.bottomGasO2 ? "Deco Gas" : "Travel Gas";
  return withRoleLimits(form, useType);
}

export const COMPOSITION_TOO_RICH = "O₂ and He together exceed 100 %. Lower one of them.";

const whole0to100 = (value: number) => Number.isInteger(value) && value >= 0 && value <= 100;
const nonNegative = (value: number | undefined) => value === undefined || (Number.isFinite(value) && value >= 0);

export function compositionValid(form: Pick<WizardForm, "o2" | "he">): boolean {
  return whole0to100(form.o2) && whole0to100(form.he) && form.o2 + form.he <= 100;
}

export function stepValid(step: WizardStep, form: WizardForm, rebreather: boolean): boolean {
  switch (step) {
    case "composition":
      return compositionValid(form) && nonNegative(form.targetDepth);
    case "tank":
      return (
        nonNegative(form.tankSize) &&
        nonNegative(form.workingPressure) &&
        Number.isInteger(form.quantity) &&
        form.quantity >= 0 &&
        nonNegative(form.dropDepthM) &&
        roleChoices(form, rebreather).some((choice) => choice.value === form.useType)
      );
    case "limitsOc":
      return nonNegative(form.limitsOc.maxPpO2Bar) && nonNegative(form.limitsOc.switchDepthM);
    case "limitsCcr":
      return nonNegative(form.limitsCcr.maxPpO2Bar) && nonNegative(form.limitsCcr.switchDepthM);
    default:
      return true;
  }
}

function normalisedRole(form: WizardForm, rebreather: boolean): UseType {
  if (rebreather) {
    if (form.mount === "onboard") return form.useType === "CCR Oxygen" ? "CCR Oxygen" : "Onboard Diluent";
    if (form.mount === "drop") return "OC Bailout";
    return form.useType;
  }
  if (form.mount === "back" || form.mount === "sidemount") return "Bottom Gas";
  return form.useType;
}

/** The gas mix a finished form saves. */
export function finishedGas(form: WizardForm, context: WizardContext, isNew: boolean, roleChosen: boolean): Omit<PlanGasMix, "id"> {
  const ruled = roleFromOxygen(form, context, isNew, roleChosen);
  const useType = normalisedRole(ruled, context.rebreather);
  const name = ruled.name.trim() === "" ? automaticMixName(ruled.o2, ruled.he) : ruled.name;
  const cylinders: PlanGasMix["cylinders"] = { count: Math.max(1, Math.round(ruled.quantity)), mount: ruled.mount };
  if (ruled.tankSize > 0) cylinders.sizeL = ruled.tankSize;
  if (ruled.workingPressure > 0) cylinders.workingPressureBar = ruled.workingPressure;
  const circuits = formCircuits({ useType, mount: ruled.mount });
  const mix: Omit<PlanGasMix, "id"> = { name, o2: ruled.o2, he: ruled.he, color: ruled.color, cylinders, useType };
  if (ruled.mount === "drop" && ruled.dropDepthM !== undefined) mix.dropDepthM = ruled.dropDepthM;
  const limits = (limit: CircuitLimits, maxPpO2Bar = limit.maxPpO2Bar): CircuitLimits =>
    limit.switchDepthM !== undefined && limit.switchDepthM > 0 ? { maxPpO2Bar, switchDepthM: limit.switchDepthM } : { maxPpO2Bar };
  const carried = isCarriedFromStart({ useType, cylinders });
  if (circuits.oc) mix.limitsOc = carried ? { maxPpO2Bar: ruled.limitsOc.maxPpO2Bar } : limits(ruled.limitsOc);
  if (circuits.ccr) mix.limitsCcr = carried ? { maxPpO2Bar: ruled.limitsCcr.maxPpO2Bar } : limits(ruled.limitsCcr, useType === "CCR Oxygen" ? 1.6 : ruled.limitsCcr.maxPpO2Bar);
  const only = circuits.oc !== circuits.ccr ? (circuits.oc ? mix.limitsOc : mix.limitsCcr) : undefined;
  if (only?.switchDepthM !== undefined) mix.switchDepth = only.switchDepthM;
  return mix;
}
