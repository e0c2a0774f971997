/*
 * Puts a wrapper in front of a signal's existing handler so that errno survives the interruption.
 * Installing it saves the current action in a table indexed by signal number, where the wrapper
 * finds its target when the signal arrives. A separate parser picks the signal number from an
 * environment value.
 */
#include "shell/gtk/app/signal_errno.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fmt/format.h>
#include <string_view>

namespace benthorix::shell::app {

namespace {

// The wrapped action of each signal, written before the wrapper is installed for it.
std::array<struct sigaction, NSIG> g_wrapped{};

void keep_errno(int signal, siginfo_t* info, void* context) {
  const int kept = errno;
  const struct sigaction& wrapped = g_wrapped[static_cast<std::size_t>(signal)];
  // The saved flags tell which form of handler was installed, and so how many arguments it takes.
  if ((wrapped.sa_flags & SA_SIGINFO) != 0) {
    wrapped.sa_sigaction(signal, info, context);
  } else if (wrapped.sa_handler != SIG_DFL && wrapped.sa_handler != SIG_IGN) {
    wrapped.sa_handler(signal);
  }
  errno = kept;
}

}  // namespace

std::expected<void, std::string> keep_errno_across_handler(int signal) {
  if (signal <= 0 || signal >= NSIG) return std::unexpected(fmt::format("{} is not a signal number", signal));
  struct sigaction current{};
  if (sigaction(signal, nullptr, &current) != 0) {
    return std::unexpected(fmt::format("the handler of signal {} could not be read: {}", signal, std::strerror(errno)));
  }
  const bool has_siginfo = (current.sa_flags & SA_SIGINFO) != 0;
  // Saving the wrapper as its own target would make it call itself without end, so a repeated call
  // stops here.
  if (has_siginfo && current.sa_sigaction == keep_errno) return {};
  if (!has_siginfo && (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)) {
    return std::unexpected(fmt::format("no handler is installed for signal {}", signal));
  }
  g_wrapped[static_cast<std::size_t>(signal)] = current;
  // Copying keeps the handler's mask and flags, such as SA_RESTART; only the siginfo form is
  // forced.
  struct sigaction wrapper = current;
  wrapper.sa_flags |= SA_SIGINFO;
  wrapper.sa_sigaction = keep_errno;
  if (sigaction(signal, &wrapper, nullptr) != 0) {
    return std::unexpected(fmt::format("the handler of signal {} could not be wrapped: {}", signal, std::strerror(errno)));
  }
  return {};
}

int script_engine_suspend_signal(const char* environment_value) {
  if (environment_value != nullptr) {
    const std::string_view text(environment_value);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be one number in range: 12 is taken, but 12x leaves the x unread and
    // falls back to SIGUSR1, as does 0.
    if (error == std::errc{} && end == text.data() + text.size() && number > 0 && number < NSIG) return number;
  }
  return SIGUSR1;
}

}  // namespace benthorix::shell::app
