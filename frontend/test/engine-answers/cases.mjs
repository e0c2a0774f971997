// The engine answers captured for unit tests: a name, the command and its argument file (relative
// to the repository), as the CLI takes them.
export const CAPTURED = [
  { name: "plan_dive.trimix_60m_20min", command: "plan_dive", argsFile: "bench/plans/trimix_60m_20min.json" },
  { name: "plan_dive.ccr_80m_25min", command: "plan_dive", argsFile: "bench/plans/ccr_80m_25min.json" },
  { name: "plan_dive.thalmann_series_3_dives", command: "plan_dive", argsFile: "bench/plans/thalmann_series_3_dives.json" },
];
