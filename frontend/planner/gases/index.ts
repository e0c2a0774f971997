// Gas cards, the gas dialog and the blending calculator, as the Gases section and the review use them.
export { GasCard, GasCardView, gasRoleLine, type GasCardProps, type GasConsumption } from "./gas-card";
export { GasMixWizard, type GasMixWizardProps } from "./gas-mix-wizard";
export { BlendingCalculator, type BlendingCalculatorProps } from "./blending-calculator";
export { GasFindingCollector, GasFindingCollectors, useGasFindings, type GasFinding, type GasFindingsById } from "./gas-findings";
export { GasesPanel, type GasesPanelProps } from "./gases-panel";
export { automaticMixName, cardMixLabel } from "./mix-label";
