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

// A bounded channel between tasks: a full channel suspends the sender; dropping the last sender
// closes it, and the receiver still gets every element sent before "closed".
namespace benthorix::computers::ble {

namespace detail {

template <class T>
class ChannelState {
 public:
  explicit ChannelState(std::size_t capacity) : capacity_(capacity) {}

  // Queues `value`, waiting while the channel is full; false when the receiver is gone.
  asio::awaitable<bool> send(T value) {
    auto start = [this, value = std::move(value)](std::shared_ptr<shell::Suspension<bool>> sender) mutable {
      std::unique_lock lock(mutex_);
      if (!has_receiver_) {
        lock.unlock();
        sender->resume(false);
        return;
      }
      if (buffer_.size() < capacity_) {
        buffer_.push_back(std::move(value));
        auto receiver = std::exchange(waiting_receiver_, nullptr);
        lock.unlock();
        if (receiver) receiver->resume(shell::Woken{});
        sender->resume(true);
        return;
      }
      sender->on_abandon([this, weak = std::weak_ptr(sender)] {
        const std::lock_guard inner(mutex_);
        const auto gone = weak.lock();
        std::erase_if(waiting_senders_, [&](const PendingSend& pending) { return pending.sender == gone; });
      });
      waiting_senders_.push_back(PendingSend{std::move(value), std::move(sender)});
    };
    return shell::suspend<bool>(std::move(start));
  }

  // The next element, or nothing once the channel is closed and empty.
  struct Taken {
    bool is_ready;
    std::optional<T> value;
  };
  Taken try_take() {
    std::unique_lock lock(mutex_);
    if (!buffer_.empty()) {
      T value = std::move(buffer_.front());
      buffer_.pop_front();
      std::shared_ptr<shell::Suspension<bool>> unblocked;
      if (!waiting_senders_.empty()) {
        buffer_.push_back(std::move(waiting_senders_.front().value));
        unblocked = std::move(waiting_senders_.front().sender);
        waiting_senders_.pop_front();
      }
      lock.unlock();
      if (unblocked) unblocked->resume(true);
      return {true, std::move(value)};
    }
    if (senders_ == 0) return {true, std::nullopt};
    return {false, std::nullopt};
  }

  // Resumes when an element is there or the channel closed; taking it is the caller's, so an
  // abandoned wait takes nothing.
  asio::awaitable<shell::Woken> wait_ready() {
    auto start = [this](std::shared_ptr<shell::Suspension<shell::Woken>> receiver) {
      std::unique_lock lock(mutex_);
      if (!buffer_.empty() || senders_ == 0) {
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

  void add_sender() {
    const std::lock_guard lock(mutex_);
    ++senders_;
  }
  void drop_sender() {
    std::unique_lock lock(mutex_);
    if (--senders_ > 0) return;
    auto receiver = std::exchange(waiting_receiver_, nullptr);
    lock.unlock();
    if (receiver) receiver->resume(shell::Woken{});
  }
  void drop_receiver() {
    std::unique_lock lock(mutex_);
    has_receiver_ = false;
    buffer_.clear();
    auto refused = std::move(waiting_senders_);
    waiting_senders_.clear();
    lock.unlock();
    for (auto& pending : refused) pending.sender->resume(false);
  }
  bool is_closed() const {
    const std::lock_guard lock(mutex_);
    return senders_ == 0;
  }
  bool has_receiver() const {
    const std::lock_guard lock(mutex_);
    return has_receiver_;
  }
  std::size_t queued() const {
    const std::lock_guard lock(mutex_);
    return buffer_.size();
  }

 private:
  struct PendingSend {
    T value;
    std::shared_ptr<shell::Suspension<bool>> sender;
  };
  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::deque<T> buffer_;
  std::deque<PendingSend> waiting_senders_;
  std::shared_ptr<shell::Suspension<shell::Woken>> waiting_receiver_;
  std::size_t senders_ = 0;
  bool has_receiver_ = true;
};

// One sending side; its copies share it, and the last one dropped closes the channel.
template <class T>
class SenderHandle {
 public:
  explicit SenderHandle(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) { state_->add_sender(); }
  SenderHandle(const SenderHandle&) = delete;
  SenderHandle& operator=(const SenderHandle&) = delete;
  ~SenderHandle() { state_->drop_sender(); }
  const std::shared_ptr<ChannelState<T>>& state() const { return state_; }

 private:
  std::shared_ptr<ChannelState<T>> state_;
};

}  // namespace detail

// The sending end. Copies are senders of the same channel; the channel closes when the last copy
// is dropped.
template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::SenderHandle<T>> handle) : handle_(std::move(handle)) {}
  // Sends `value`, suspended while the channel is full; false when the receiver is gone.
  asio::awaitable<bool> send(T value) const { return handle_->state()->send(std::move(value)); }
  bool has_receiver() const { return handle_->state()->has_receiver(); }

 private:
  std::shared_ptr<detail::SenderHandle<T>> handle_;
};

// The receiving end, one per channel. Dropping it refuses every later send.
template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  ~Receiver() {
    if (state_) state_->drop_receiver();
  }

  // The next element in send order, or nothing once every sender is gone and all was received.
  asio::awaitable<std::optional<T>> receive() const {
    auto state = state_;  // the frame keeps the channel alive, whatever happens to this receiver
    for (;;) {
      auto taken = state->try_take();
      if (taken.is_ready) co_return std::move(taken.value);
      co_await state->wait_ready();
    }
  }
  // What is queued now, without waiting; nothing when the channel is empty.
  std::optional<T> try_receive() const { return state_->try_take().value; }
  bool is_closed() const { return state_->is_closed(); }
  std::size_t queued() const { return state_->queued(); }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;
};

// A channel holding at most `capacity` elements (at least 1).
template <class T>
Channel<T> make_channel(std::size_t capacity) {
  BENTHORIX_INVARIANT(capacity > 0, "a bounded channel holds at least one element");
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return Channel<T>{Sender<T>(std::make_shared<detail::SenderHandle<T>>(state)), Receiver<T>(state)};
}

}  // namespace benthorix::computers::ble
