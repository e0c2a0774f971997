#pragma once

#include "shell/core/dispatch/dispatcher.hpp"

// The synchronous diving tools: each reads its argument, checks and computes inside the dispatch
// call, and answers its result as compact JSON or the first failed check's sentence.
namespace benthorix::shell {

// {input}: the RMV and surface consumption of a logged dive.
CommandAnswer tools_rmv_from_dive(const Invocation& call);

// {input}: the gas a team needs to reach the target depth from a problem at depth.
CommandAnswer tools_minimum_gas(const Invocation& call);

// {input}: the CNS and OTU dose of one exposure at a constant ppO2, with their statuses.
CommandAnswer tools_oxygen_exposure(const Invocation& call);

// {input}: one mix rated at one depth; fails only when the argument cannot be read.
CommandAnswer analyze_gas(const Invocation& call);

// {input}: the usable depth range of a mix for the diver's ppO2, END and density limits.
CommandAnswer tools_mix_limits(const Invocation& call);

// {input}: a rebreather diluent judged at a working depth.
CommandAnswer tools_diluent_check(const Invocation& call);

// {planned, actual}: a flown dive scored against its plan; fails only when an argument cannot be read.
CommandAnswer analyze_adherence(const Invocation& call);

// {input}: the plan input as a raw value; [] or the one plan warning, keys in byte order. A refused
// plan answers the plan reader's message alone.
CommandAnswer check_gas_set(const Invocation& call);

// {input, config?}: the switch's {safe, violations} under the given or the default rule set.
CommandAnswer icd_check_switch(const Invocation& call);

// {input}: the proposed mix for a target depth with its density and EAD.
CommandAnswer compute_optimal_mix(const Invocation& call);

// {input}: the fill steps, their decanting from a supply and the supply report.
CommandAnswer calculate_gas_blend(const Invocation& call);

}  // namespace benthorix::shell
