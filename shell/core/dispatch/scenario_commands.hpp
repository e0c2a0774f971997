#pragma once

#include "shell/core/dispatch/dispatcher.hpp"

// The scenario commands of a plan: the contingency analysis and the tissues of one scenario. Both
// read the plan input, then plan on the blocking pool, so no worker thread is held for the plans.
namespace benthorix::shell {

// {input}: the bailouts, loop contingencies, lost-gas cases and overruns of a plan, or one message;
// unlike plan_dive, an invalid plan fails with its problem.
asio::awaitable<CommandAnswer> plan_ccr_bailout(const Invocation& call);

// {input, scenarioId}: the tissues of one scenario along its schedule, or one message.
asio::awaitable<CommandAnswer> plan_scenario_tissues(const Invocation& call);

}  // namespace benthorix::shell
