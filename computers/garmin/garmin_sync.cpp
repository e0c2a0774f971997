#include "computers/garmin/garmin_sync.hpp"

#include <utility>

namespace benthorix::computers::garmin {

asio::awaitable<std::optional<GarminSyncSession>> take_garmin_sync_session(GarminSync& sync) {
  auto locking = sync.mutex.get().lock();
  auto lock = co_await std::move(locking);
  co_return std::exchange(sync.session, std::nullopt);
}

asio::awaitable<void> release_ended_garmin_session(GarminSyncSession session) {
  if (session.release_link) {
    auto releasing = session.release_link();
    (void)co_await std::move(releasing);
  }
}

}  // namespace benthorix::computers::garmin
