#pragma once

#include "shell/core/dispatch/dispatcher.hpp"

// The consumption commands: one pass over a few segments each, so they compute inside their own
// task rather than on the blocking pool.
namespace benthorix::shell {

// {segments, tank, config}
asio::awaitable<CommandAnswer> consumption_calculate(const Invocation& call);
// {segments, tank, config, reserveFraction}
asio::awaitable<CommandAnswer> consumption_max_time(const Invocation& call);
// {outboundSegments, tank, config, reserveFraction}
asio::awaitable<CommandAnswer> consumption_turn_pressure(const Invocation& call);
// {remainingSegments, tank, config, reserveFraction}
asio::awaitable<CommandAnswer> consumption_waypoint_gas(const Invocation& call);

}  // namespace benthorix::shell
