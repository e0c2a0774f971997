import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { capturedEngineCall } from "../../test/engine-answers/captured-engine";
import type { AnalysisResult } from "../engine-types";
import type { PlanGasMix } from "../plan-model";
import { ENGINE_QUIET_MS } from "./engine-call";
import { GasFindingCollectors, useGasFindings, type GasFindingsById } from "./gas-findings";

const callEngine = vi.hoisted(() => vi.fn());
vi.mock("../../shell/api", () => ({ callEngine }));
// Rendering whole sections is slow on a loaded machine; the default five seconds is too tight.
vi.setConfig({ testTimeout: 30_000 });

const mix = (id: number, name: string, o2: number, he: number): PlanGasMix => ({
  id,
  name,
  o2,
  he,
  color: "#4a9eca",
  useType: "Bottom Gas",
  cylinders: { sizeL: 12, count: 1, mount: "back" },
  limitsOc: { maxPpO2Bar: 1.4 },
});

let seen: GasFindingsById = {};
function Collect({ gasMixes }: { gasMixes: PlanGasMix[] }) {
  const [findings, report] = useGasFindings(gasMixes.map((gas) => gas.id));
  seen = findings;
  return <GasFindingCollectors gasMixes={gasMixes} planMaxDepthM={70} waterType="salt" altitudeM={0} onReport={report} />;
}

beforeEach(() => {
  vi.useFakeTimers();
  callEngine.mockReset();
});
afterEach(() => vi.useRealTimers());

describe("gas findings", () => {
  it("reports each gas's advisories by id, named after the gas, and forgets a removed gas", async () => {
    callEngine.mockImplementation((command: string, args: unknown) => capturedEngineCall(command, args));
    const gases = [mix(1, "Air", 21, 0), mix(2, "", 18, 45)];
    const view = render(<Collect gasMixes={gases} />);
    await act(() => vi.advanceTimersByTimeAsync(ENGINE_QUIET_MS));
    const airAt70 = await capturedEngineCall<AnalysisResult>("analyze_gas", { input: { mix: { o2Percent: 21, hePercent: 0 }, depthM: 70, maxPpo2: 1.4, waterType: "salt", altitudeM: 0 } });
    const order = ["Error", "Warning", "Info"];
    const expected = [...airAt70.warnings].sort((a, b) => order.indexOf(a.severity) - order.indexOf(b.severity)).map((warning) => ({
      message: `Air: ${warning.message}`,
      code: warning.code,
      severity: warning.severity.toLowerCase(),
    }));
    expect(expected.map((finding) => finding.severity)).toContain("error");
    expect(expected.length).toBeGreaterThan(0);
    expect(seen[1]).toEqual(expected);
    expect(seen[2].every((finding) => finding.message.startsWith("TMX 18/45: "))).toBe(true);
    expect(view.container.innerHTML).toBe("");
    view.rerender(<Collect gasMixes={[gases[1]]} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(Object.keys(seen)).toEqual(["2"]);
  });
});
