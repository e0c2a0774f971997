#include "shell/core/instance/single_instance.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#include "shell/core/log/logger.hpp"

namespace benthorix::shell {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::string_view kTarget = "benthorix_lib::single_instance";
constexpr std::uint32_t kMaxRequestBytes = 1024 * 1024;
constexpr char kTaken = 'K';

std::string os_error(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

// Closes its descriptor at the end of scope unless released.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Waits until `fd` is ready for `events` or the deadline passes; false on time-out or error.
bool wait_ready(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{fd, events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

enum class IoResult { Done, TimedOut, Closed, Failed };

IoResult send_all(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!wait_ready(fd, POLLOUT, deadline)) return IoResult::TimedOut;
    } else {
      return errno == EPIPE || errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
    }
  }
  return IoResult::Done;
}

IoResult receive_exactly(int fd, std::string& out, std::size_t size, Clock::time_point deadline) {
  out.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::recv(fd, out.data() + got, size - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      return IoResult::Closed;
    } else if (errno == EAGAIN || errno == EINTR) {
      if (!wait_ready(fd, POLLIN, deadline)) return IoResult::TimedOut;
    } else {
      return errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
    }
  }
  return IoResult::Done;
}

void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t read_u32(std::string_view bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
  return value;
}

// The request travels byte for byte, whatever the arguments hold: its length, then the count of
// arguments, then the working directory and each argument, each with its length first.
std::string encode_request(const LaunchRequest& launch) {
  std::string body;
  append_u32(body, static_cast<std::uint32_t>(launch.args.size()));
  append_u32(body, static_cast<std::uint32_t>(launch.cwd.size()));
  body += launch.cwd;
  for (const auto& arg : launch.args) {
    append_u32(body, static_cast<std::uint32_t>(arg.size()));
    body += arg;
  }
  std::string frame;
  append_u32(frame, static_cast<std::uint32_t>(body.size()));
  return frame + body;
}

std::optional<LaunchRequest> decode_request(std::string_view body) {
  const auto take_text = [&body]() -> std::optional<std::string> {
    if (body.size() < 4) return std::nullopt;
    const std::uint32_t size = read_u32(body);
    body.remove_prefix(4);
    if (body.size() < size) return std::nullopt;
    std::string text(body.substr(0, size));
    body.remove_prefix(size);
    return text;
  };
  if (body.size() < 4) return std::nullopt;
  const std::uint32_t count = read_u32(body);
  body.remove_prefix(4);
  LaunchRequest launch;
  auto cwd = take_text();
  if (!cwd) return std::nullopt;
  launch.cwd = std::move(*cwd);
  for (std::uint32_t i = 0; i < count; ++i) {
    auto arg = take_text();
    if (!arg) return std::nullopt;
    launch.args.push_back(std::move(*arg));
  }
  if (!body.empty()) return std::nullopt;
  return launch;
}

std::optional<uid_t> peer_uid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
  return credentials.uid;
}

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.empty() || text.size() >= sizeof(address.sun_path)) {
    return std::unexpected(fmt::format("the instance socket path {} is longer than a socket path may be", text));
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Hands `launch` over on a connected socket and waits for the running instance to take it.
std::expected<void, std::string> hand_over(int fd, const SingleInstanceOptions& options, const LaunchRequest& launch,
                                           Clock::time_point deadline) {
  const auto uid = peer_uid(fd);
  if (!uid) return std::unexpected(fmt::format("cannot tell who holds the instance socket: {}", os_error(errno)));
  if (*uid != options.own_uid) {
    return std::unexpected(fmt::format("refused the instance socket {}: it belongs to another user (uid {})",
                                       options.socket_path.native(), *uid));
  }
  const auto late = [&] {
    return std::unexpected(fmt::format("the running instance did not take the launch within {} ms",
                                       options.handover_limit.count()));
  };
  switch (send_all(fd, encode_request(launch), deadline)) {
    case IoResult::Done:
      break;
    case IoResult::TimedOut:
      return late();
    case IoResult::Closed:
      return std::unexpected(std::string("the running instance refused the launch"));
    case IoResult::Failed:
      return std::unexpected(fmt::format("cannot hand the launch over: {}", os_error(errno)));
  }
  std::string answer;
  switch (receive_exactly(fd, answer, 1, deadline)) {
    case IoResult::Done:
      if (answer[0] == kTaken) return {};
      [[fallthrough]];
    case IoResult::Closed:
      return std::unexpected(std::string("the running instance refused the launch"));
    case IoResult::TimedOut:
      return late();
    case IoResult::Failed:
      break;
  }
  return std::unexpected(fmt::format("cannot hand the launch over: {}", os_error(errno)));
}

// Whether `folder` is a real folder of `uid` that no one else may enter.
std::expected<void, std::string> check_private_folder(const std::filesystem::path& folder, uid_t uid) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(fmt::format("{}: {}", folder.native(), os_error(errno)));
  if (!S_ISDIR(info.st_mode) || info.st_uid != uid || (info.st_mode & 077) != 0) {
    return std::unexpected(
        fmt::format("the folder {} is not a private folder of this user, so it cannot hold the instance socket",
                    folder.native()));
  }
  return {};
}

}  // namespace

std::expected<std::filesystem::path, std::string> instance_socket_path(
    std::string_view identifier, const std::function<const char*(const char*)>& getenv, uid_t uid) {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::error_code unknown;
  if (runtime != nullptr && runtime[0] == '/' && std::filesystem::is_directory(runtime, unknown)) {
    return std::filesystem::path(runtime) / fmt::format("{}.instance", identifier);
  }
  const char* tmp = getenv("TMPDIR");
  const std::filesystem::path base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  const std::filesystem::path folder = base / fmt::format("{}-{}", identifier, uid);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(fmt::format("cannot create the folder {}: {}", folder.native(), os_error(errno)));
  }
  if (auto checked = check_private_folder(folder, uid); !checked) return std::unexpected(checked.error());
  return folder / "instance";
}

InstanceServer::InstanceServer(int listen_fd, int lock_fd, SingleInstanceOptions options, LaunchHandler on_launch)
    : listen_fd_(listen_fd),
      lock_fd_(lock_fd),
      wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      options_(std::move(options)),
      on_launch_(std::move(on_launch)),
      thread_([this] { serve(); }) {}

InstanceServer::~InstanceServer() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t woken = ::write(wake_fd_, &one, sizeof(one));
  thread_.join();
  ::unlink(options_.socket_path.c_str());
  ::close(listen_fd_);
  ::close(wake_fd_);
  // Released only once the socket is gone, so that no later launch meets a socket it may remove.
  ::close(lock_fd_);
}

void InstanceServer::serve() {
  for (;;) {
    pollfd entries[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      log::log_error(kTarget, fmt::format("[single-instance] stopped listening: {}", os_error(errno)));
      return;
    }
    if (entries[1].revents != 0) return;
    if ((entries[0].revents & POLLIN) == 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) continue;
    serve_one(fd);
  }
}

void InstanceServer::serve_one(int raw_fd) {
  const Fd fd(raw_fd);
  const auto uid = peer_uid(fd.get());
  if (!uid || *uid != options_.own_uid) {
    log::log_warn(kTarget, uid ? fmt::format("[single-instance] refused a launch of another user (uid {})", *uid)
                               : std::string("[single-instance] refused a launch of an unknown user"));
    return;
  }
  // A stalled or hostile peer holds this thread no longer than the limit.
  const auto deadline = Clock::now() + options_.handover_limit;
  std::string header, body;
  if (receive_exactly(fd.get(), header, 4, deadline) != IoResult::Done) return;
  const std::uint32_t size = read_u32(header);
  if (size > kMaxRequestBytes || receive_exactly(fd.get(), body, size, deadline) != IoResult::Done) return;
  auto launch = decode_request(body);
  if (!launch) return;
  try {
    on_launch_(std::move(*launch));
  } catch (const std::exception& e) {
    log::log_error(kTarget, fmt::format("[single-instance] a later launch could not be handled: {}", e.what()));
  }
  send_all(fd.get(), std::string_view(&kTaken, 1), deadline);
}

std::expected<std::variant<std::unique_ptr<InstanceServer>, HandedOver>, std::string> claim_single_instance(
    const SingleInstanceOptions& options, const LaunchRequest& launch, InstanceServer::LaunchHandler on_launch) {
  const auto address = socket_address(options.socket_path);
  if (!address) return std::unexpected(address.error());
  const std::string socket_name = options.socket_path.native();
  // The running instance holds this lock for its life; the kernel drops it when the process
  // ends, however it ends. Whoever gets it is the first instance, and any socket left at the
  // path is stale.
  const std::string lock_path = socket_name + ".lock";
  Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (lock.get() < 0) return std::unexpected(fmt::format("cannot open {}: {}", lock_path, os_error(errno)));
  const auto deadline = Clock::now() + options.handover_limit;
  const auto late = [&] {
    return std::unexpected(
        fmt::format("the running instance did not take the launch within {} ms", options.handover_limit.count()));
  };
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return std::unexpected(fmt::format("cannot lock {}: {}", lock_path, os_error(errno)));
    }
    Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return std::unexpected(fmt::format("cannot open a socket: {}", os_error(errno)));
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) {
      if (auto done = hand_over(fd.get(), options, launch, deadline); !done) return std::unexpected(done.error());
      return HandedOver{};
    }
    const int error = errno;
    // No socket yet, nobody listening yet, or a full queue: the running instance is starting or
    // busy, so try again until the limit.
    if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN) {
      return std::unexpected(fmt::format("cannot reach the instance socket {}: {}", socket_name, os_error(error)));
    }
    if (Clock::now() >= deadline) return late();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // Left by an instance that crashed: connecting to it is refused. Only a socket is removed.
  struct stat info {};
  if (::lstat(socket_name.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) return std::unexpected(fmt::format("{} is in the way of the instance socket", socket_name));
    if (::unlink(socket_name.c_str()) != 0 && errno != ENOENT) {
      return std::unexpected(fmt::format("cannot remove the stale instance socket {}: {}", socket_name, os_error(errno)));
    }
  }
  Fd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) return std::unexpected(fmt::format("cannot open a socket: {}", os_error(errno)));
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return std::unexpected(fmt::format("cannot create the instance socket {}: {}", socket_name, os_error(errno)));
  }
  if (::chmod(socket_name.c_str(), 0600) != 0 || ::listen(listener.get(), 16) != 0) {
    const int failed = errno;
    ::unlink(socket_name.c_str());
    return std::unexpected(fmt::format("cannot listen on the instance socket {}: {}", socket_name, os_error(failed)));
  }
  return std::make_unique<InstanceServer>(listener.release(), lock.release(), options, std::move(on_launch));
}

}  // namespace benthorix::shell
