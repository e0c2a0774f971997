#pragma once

#include <deque>
#include <optional>
#include <string>

#include "computers/ble/async_mutex.hpp"
#include "computers/ble/lazy.hpp"
#include "computers/garmin/protocol/watch_link.hpp"
#include "computers/garmin/watch_file_entry.hpp"
#include "shell/core/runtime/asio.hpp"

// GARMIN_SYNC: the slot of the Garmin sync in progress.
namespace benthorix::computers::garmin {

// A Garmin sync in progress: one connection and one handshake serve all of its downloads.
struct GarminSyncSession {
  std::string address;  // as given to garmin_start_sync
  protocol::WatchLink link;  // replaced after a reconnect
  std::deque<WatchFileEntry> pending;  // listed, not skipped and not yet taken, in listing order
};

// The asynchronous mutex, made on first use, around the optional session.
struct GarminSync {
  ble::Lazy<ble::AsyncMutex> mutex;
  std::optional<GarminSyncSession> session;  // guarded by `mutex`
};

// Under GARMIN_SYNC alone: takes the session out (leaving none), lets go, and gives it or none.
asio::awaitable<std::optional<GarminSyncSession>> take_garmin_sync_session(GarminSync& sync);

}  // namespace benthorix::computers::garmin
