// The engine answers captured for unit tests: a name, the command and its argument file (relative
// to the repository), as the CLI takes them.
export const CAPTURED = [
  { name: "plan_dive.trimix_60m_20min", command: "plan_dive", argsFile: "bench/plans/trimix_60m_20min.json" },
];
