#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/core/invariant.hpp"
#include "shell/core/runtime/asio.hpp"
#include "shell/core/runtime/suspension.hpp"

// A multi-producer queue with one receiver whose push from any thread never blocks: a push is
// dropped silently once the receiver is gone. Unbounded, or bounded: a push that would pass the
// bound is refused and ends the queue, so the receiver gets what was queued before it and then the
// end, as when no producer is left. Nothing is lost unseen and memory stays bounded whatever the
// producer's peer sends.
namespace benthorix::computers::ble {

// The most a bounded queue holds at once: elements, and bytes of elements that have a size().
struct QueueBounds {
  std::size_t items;
  std::size_t bytes;
};

// How a push went.
enum class Pushed {
  Queued,
  NoReceiver,  // dropped: the receiver is gone
  Overflowed,  // refused: the bound was reached (or had been), the queue is ended
};

namespace detail {

template <class T>
std::size_t weight_of(const T& value) {
  if constexpr (requires { value.size(); }) {
    return value.size();
  } else {
    return 0;
  }
}

template <class T>
class QueueState {
 public:
  QueueState() = default;
  explicit QueueState(QueueBounds bounds) : bounds_(bounds) {}

  Pushed push(T value) {
    std::unique_lock lock(mutex_);
    if (!has_receiver_) return Pushed::NoReceiver;
    if (overflowed_) return Pushed::Overflowed;
    const std::size_t weight = weight_of(value);
    if (bounds_ && (items_.size() >= bounds_->items || weight > bounds_->bytes - std::min(bytes_, bounds_->bytes))) {
      overflowed_ = true;
      auto receiver = std::exchange(waiting_receiver_, nullptr);
      lock.unlock();
      if (receiver) receiver->resume(shell::Woken{});
      return Pushed::Overflowed;
    }
    bytes_ += weight;
    items_.push_back(std::move(value));
    auto receiver = std::exchange(waiting_receiver_, nullptr);
    lock.unlock();
    if (receiver) receiver->resume(shell::Woken{});
    return Pushed::Queued;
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
      bytes_ -= weight_of(value);
      return {true, std::move(value)};
    }
    return {producers_ == 0 || overflowed_, std::nullopt};
  }

  // Resumes when an element is there or no producer is left; an abandoned wait takes nothing.
  asio::awaitable<shell::Woken> wait_ready() {
    auto start = [this](std::shared_ptr<shell::Suspension<shell::Woken>> receiver) {
      std::unique_lock lock(mutex_);
      if (!items_.empty() || producers_ == 0 || overflowed_) {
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
    bytes_ = 0;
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
  bool has_overflowed() const {
    const std::lock_guard lock(mutex_);
    return overflowed_;
  }

 private:
  const std::optional<QueueBounds> bounds_ = std::nullopt;
  mutable std::mutex mutex_;
  std::deque<T> items_;
  std::size_t bytes_ = 0;
  bool overflowed_ = false;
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
  // Queues `value` and returns at once; dropped when the receiver is gone or the bound is reached.
  Pushed push(T value) const { return handle_->state().push(std::move(value)); }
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

  // The next element in push order, or nothing once the queue is empty and no producer is left or
  // the bound was passed.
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
  // Whether a push was refused at the bound (the queue has ended).
  bool has_overflowed() const { return state_->has_overflowed(); }

  // Another producer for this queue (a new subscriber's sending end).
  Producer<T> make_producer() const {
    return Producer<T>(std::make_shared<detail::ProducerHandle<T>>(state_));
  }

 private:
  std::shared_ptr<detail::QueueState<T>> state_;
};

template <class T>
struct QueueEnds {
  Producer<T> producer;
  QueueReceiver<T> receiver;
};
template <class T>
using UnboundedQueue = QueueEnds<T>;

template <class T>
UnboundedQueue<T> make_unbounded_queue() {
  auto state = std::make_shared<detail::QueueState<T>>();
  return UnboundedQueue<T>{Producer<T>(std::make_shared<detail::ProducerHandle<T>>(state)), QueueReceiver<T>(state)};
}

// A queue that holds at most `bounds` at once (each at least 1); same ends as the unbounded one.
template <class T>
QueueEnds<T> make_bounded_queue(QueueBounds bounds) {
  BENTHORIX_INVARIANT(bounds.items > 0 && bounds.bytes > 0, "a bounded queue holds at least one element");
  auto state = std::make_shared<detail::QueueState<T>>(bounds);
  return QueueEnds<T>{Producer<T>(std::make_shared<detail::ProducerHandle<T>>(state)), QueueReceiver<T>(state)};
}

}  // namespace benthorix::computers::ble
