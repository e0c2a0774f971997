// The Plan step's inputs as the planner page hosts them.
export { PlanSectionBody, PlanSectionNav, PlanSections, useActivePlanSection, useNarrowScreen } from "./plan-sections";
export { planAccess, planMaximumDepth, PlanInputsProvider, type PlanInputsContextValue } from "./section-kit";
export { inputRefusal, reviewGatingReason, useReviewGating, useReviewGatingOf, gasSetGap, CCR_NEEDS_DILUENT, OC_NEEDS_BOTTOM_GAS } from "./gating";
export { PLAN_SECTIONS, visibleSections, shownSection, type PlanSectionId } from "./sections";
export { GasesSection } from "./gases-section";
export { gasDisplayOrder } from "./gas-order";
export { plannerDefaultsSync } from "./planner-defaults-sync";
export { configFromDefaults, readPlannerDefaults, savePlannerDefaults, PLANNER_DEFAULTS_KEY } from "./planner-defaults";
