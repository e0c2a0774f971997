#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "shell/core/runtime/asio.hpp"
#include "shell/core/runtime/suspension.hpp"

// An unbounded multi-producer queue with one receiver: a push from any thread never blocks and
// never fails, and is dropped silently once the receiver is gone.
namespace benthorix::computers::ble {

namespace detail {

template <class T>
class QueueState {
 public:
  void push(T value) {
    std::unique_lock lock(mutex_);
    if (!has_receiver_) return;
    items_.push_back(std::move(value));
    auto receiver = std::exchange(waiting_receiver_, nullptr);
    lock.unlock();
    if (receiver) receiver->resume(shell::Woken{});
  }

  struct Taken {
    bool is_ready;
    std::optional<T> value;
  };
  Taken try_take() {
    const std::lock_guard lock(mutex_);
    if (!items_.empty()) {
      T value = std::move(items_.front());
      items_.pop_front();
      return {true, std::move(value)};
    }
    return {producers_ == 0, std::nullopt};
  }

  // Resumes when an element is there or no producer is left; an abandoned wait takes nothing.
  asio::awaitable<shell::Woken> wait_ready() {
    auto start = [this](std::shared_ptr<shell::Suspension<shell::Woken>> receiver) {
      std::unique_lock lock(mutex_);
      if (!items_.empty() || producers_ == 0) {
        lock.unlock();
        receiver->resume(shell::Woken{});
        return;
      }
      receiver->on_abandon([this] {
        const std::lock_guard inner(mutex_);
        waiting_receiver_ = nullptr;
      });
      waiting_receiver_ = std::move(receiver);
    };
    return shell::suspend<shell::Woken>(std::move(start));
  }

  void add_producer() {
    const std::lock_guard lock(mutex_);
    ++producers_;
  }
  void drop_producer() {
    std::unique_lock lock(mutex_);
    if (--producers_ > 0) return;
    auto receiver = std::exchange(waiting_receiver_, nullptr);
    lock.unlock();
    if (receiver) receiver->resume(shell::Woken{});
  }
  void drop_receiver() {
    const std::lock_guard lock(mutex_);
    has_receiver_ = false;
    items_.clear();
  }
  bool has_producers() const {
    const std::lock_guard lock(mutex_);
    return producers_ > 0;
  }
  bool has_receiver() const {
    const std::lock_guard lock(mutex_);
    return has_receiver_;
  }
  std::size_t queued() const {
    const std::lock_guard lock(mutex_);
    return items_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<T> items_;
  std::shared_ptr<shell::Suspension<shell::Woken>> waiting_receiver_;
  std::size_t producers_ = 0;
  bool has_receiver_ = true;
};

template <class T>
class ProducerHandle {
 public:
  explicit ProducerHandle(std::shared_ptr<QueueState<T>> state) : state_(std::move(state)) { state_->add_producer(); }
  ProducerHandle(const ProducerHandle&) = delete;
  ProducerHandle& operator=(const ProducerHandle&) = delete;
  ~ProducerHandle() { state_->drop_producer(); }
  QueueState<T>& state() const { return *state_; }

 private:
  std::shared_ptr<QueueState<T>> state_;
};

}  // namespace detail

// The sending end: copies share one producer, which leaves when the last copy is dropped.
template <class T>
class Producer {
 public:
  explicit Producer(std::shared_ptr<detail::ProducerHandle<T>> handle) : handle_(std::move(handle)) {}
  // Queues `value` and returns at once; dropped silently when the receiver is gone.
  void push(T value) const { handle_->state().push(std::move(value)); }
  bool has_receiver() const { return handle_->state().has_receiver(); }

 private:
  std::shared_ptr<detail::ProducerHandle<T>> handle_;
};

// The receiving end, one per queue.
template <class T>
class QueueReceiver {
 public:
  explicit QueueReceiver(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}
  QueueReceiver(QueueReceiver&&) noexcept = default;
  QueueReceiver& operator=(QueueReceiver&&) noexcept = default;
  ~QueueReceiver() {
    if (state_) state_->drop_receiver();
  }

  // The next element in push order, or nothing once no producer is left and the queue is empty.
  asio::awaitable<std::optional<T>> receive() const {
    auto state = state_;  // the frame keeps the queue alive, whatever happens to this receiver
    for (;;) {
      auto taken = state->try_take();
      if (taken.is_ready) co_return std::move(taken.value);
      co_await state->wait_ready();
    }
  }
  // The next element if one is queued now.
  std::optional<T> try_receive() const { return state_->try_take().value; }
  // Whether any producer is left.
  bool has_producers() const { return state_->has_producers(); }
  std::size_t queued() const { return state_->queued(); }

  // Another producer for this queue (a new subscriber's sending end).
  Producer<T> make_producer() const {
    return Producer<T>(std::make_shared<detail::ProducerHandle<T>>(state_));
  }

 private:
  std::shared_ptr<detail::QueueState<T>> state_;
};

template <class T>
struct UnboundedQueue {
  Producer<T> producer;
  QueueReceiver<T> receiver;
};

template <class T>
UnboundedQueue<T> make_unbounded_queue() {
  auto state = std::make_shared<detail::QueueState<T>>();
  return UnboundedQueue<T>{Producer<T>(std::make_shared<detail::ProducerHandle<T>>(state)), QueueReceiver<T>(state)};
}

}  // namespace benthorix::computers::ble
