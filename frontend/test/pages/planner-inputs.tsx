// A test page: the Plan step's sections over a seeded plan. "?plan=oc|ccr" picks the plan,
// "&section=" the section, "&member=course|shared" shows it as a member sees it.
import "../../common-ui/tokens.css";
import "../../common-ui/ui.css";

import { createRoot } from "react-dom/client";

import { themeStore } from "../../common-ui";
import { PlanInputsProvider, PlanSections, planAccess } from "../../planner/inputs";
import { defaultPlannerConfig, type PlanGasMix, type PlannerConfig } from "../../planner/plan-model";
import { usePlanStore } from "../../planner/plan-store";
import { OPEN_CIRCUIT, REBREATHER } from "../../planner/testdata/plans";

const query = new URLSearchParams(location.search);
const rebreather = query.get("plan") === "ccr";
const plan = rebreather ? REBREATHER : OPEN_CIRCUIT;
const member = query.get("member");
const config: PlannerConfig = {
  ...defaultPlannerConfig(),
  ...plan.config,
  airBreaks: { ...defaultPlannerConfig().airBreaks, enabled: true, breakOn: rebreather ? "loop" : undefined },
  gasReserve: { backGas: { kind: "RockBottom", stressSacMultiplier: 1.5, teamDivers: 2 }, decoGas: { kind: "FixedBar", fixedBar: 50 } },
  descentSegments: [
    { toDepthM: 21, rateMPerMin: 18 },
    { toDepthM: null, rateMPerMin: 10 },
  ],
  ...(query.get("gf") === "held" ? { gfLow: 40, gfHigh: 70 } : {}),
};

usePlanStore.setState({
  levels: plan.levels,
  gasMixes: plan.gasMixes as PlanGasMix[],
  config,
  plannerActiveSection: query.get("section") ?? "profile",
});

const access = member ? planAccess({ serverRole: "member", courseId: member === "course" ? "course-1" : null }) : { readOnly: false, readOnlyNotice: "" };

(window as unknown as { benthorixTest: unknown }).benthorixTest = {
  setSection: (id: string) => usePlanStore.getState().setPlannerActiveSection(id),
};
themeStore();
createRoot(document.getElementById("root")!).render(
  <main style={{ padding: "16px", maxWidth: 1100, margin: "0 auto" }}>
    <PlanInputsProvider value={{ ...access, computedMaxDepthM: null, gfSolverOutput: null }}>
      <PlanSections />
    </PlanInputsProvider>
  </main>,
);
void document.fonts.ready.then(() => {
  requestAnimationFrame(() => {
    document.documentElement.dataset.ready = "true";
  });
});
