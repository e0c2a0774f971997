#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <future>
#include <glib.h>
#include <memory>
#include <string>

namespace benthorix::shell::app {

// Runs `work` on the main thread (at once when called there) and waits for its result, at most
// `limit`; a late result is reported as a time-out. The toolkit may only be touched there.
template <class T>
std::expected<T, std::string> on_main_thread(std::function<std::expected<T, std::string>()> work,
                                             std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  if (g_main_context_is_owner(g_main_context_default())) return work();
  struct Job {
    std::function<std::expected<T, std::string>()> work;
    std::promise<std::expected<T, std::string>> done;
  };
  auto* job = new std::shared_ptr<Job>(std::make_shared<Job>(Job{std::move(work), {}}));
  auto answer = (*job)->done.get_future();
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto& shared = *static_cast<std::shared_ptr<Job>*>(data);
        shared->done.set_value(shared->work());
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::shared_ptr<Job>*>(data); });
  if (answer.wait_for(limit) != std::future_status::ready) {
    return std::unexpected(std::string("the main thread did not answer in time"));
  }
  return answer.get();
}

// Queues `work` on the main thread without waiting, even when called there.
inline void post_to_main_thread(std::function<void()> work) {
  auto* job = new std::function<void()>(std::move(work));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace benthorix::shell::app
