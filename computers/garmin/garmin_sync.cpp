/*
 * Empties the shared session slot under its mutex, so that one caller at most receives a given
 * session.
 */
#include "computers/garmin/garmin_sync.hpp"

#include <utility>

namespace benthorix::computers::garmin {

asio::awaitable<std::optional<GarminSyncSession>> take_garmin_sync_session(GarminSync& sync) {
  auto locking = sync.mutex.get().lock();
  auto lock = co_await std::move(locking);
  // A plain move would leave the optional engaged; the exchange resets it to none.
  co_return std::exchange(sync.session, std::nullopt);
}

}  // namespace benthorix::computers::garmin
