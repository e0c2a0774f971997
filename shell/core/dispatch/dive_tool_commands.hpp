#pragma once

#include "shell/core/dispatch/dispatcher.hpp"

// The tools that plan one-level dives: each reads its `input` in its task, then runs its checks
// and trial plans on the blocking pool, so no worker thread is held while they plan.
namespace benthorix::shell {

// {input}: the no-decompression limit, fresh and after a previous dive, or the first failed check.
asio::awaitable<CommandAnswer> tools_no_deco_limit(const Invocation& call);

// {input}: what a previous dive still costs after the interval, or the first failed check.
asio::awaitable<CommandAnswer> tools_repetitive_dive(const Invocation& call);

}  // namespace benthorix::shell
