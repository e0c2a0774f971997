#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "computers/ble/async_mutex.hpp"
#include "computers/ble/lazy.hpp"
#include "shell/core/runtime/asio.hpp"

// GARMIN_SYNC: the slot of the Garmin sync in progress, and the two operations the scan uses on it.
namespace benthorix::computers::garmin {

// A Garmin sync in progress. Only its watch link is used here: ending the sync releases it.
struct GarminSyncSession {
  // Releases the watch link of the ended sync (release_garmin_link); nothing or its error text.
  std::function<asio::awaitable<std::expected<void, std::string>>()> release_link;
};

// The asynchronous mutex, made on first use, around the optional session.
struct GarminSync {
  ble::Lazy<ble::AsyncMutex> mutex;
  std::optional<GarminSyncSession> session;  // guarded by `mutex`
};

// Under GARMIN_SYNC alone: takes the session out (leaving none), lets go, and gives it or none.
asio::awaitable<std::optional<GarminSyncSession>> take_garmin_sync_session(GarminSync& sync);

// Releases an ended session's watch link, ignoring the outcome, and drops the session. The caller
// holds DEVICE_LOCK, so the release never cuts into a command that uses the watch.
asio::awaitable<void> release_ended_garmin_session(GarminSyncSession session);

}  // namespace benthorix::computers::garmin
