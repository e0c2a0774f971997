#include "shell/gtk/app/signal_errno.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <sys/auxv.h>
#include <webkit2/webkit2.h>

namespace benthorix::shell::app {
namespace {

// Stands in for the script engine's suspend handler: it sees its siginfo and context, and leaves
// EINTR behind as sigsuspend does.
std::atomic<int> g_calls{0};
std::atomic<bool> g_saw_context{false};
void clobbering_handler(int signal, siginfo_t* info, void* context) {
  g_calls.fetch_add(1);
  g_saw_context = info != nullptr && info->si_signo == signal && context != nullptr;
  errno = EINTR;
}
void plain_clobbering_handler(int) {
  g_calls.fetch_add(1);
  errno = EINTR;
}

// The errno that the calling thread reads right after `signal` interrupted it.
int errno_after(int signal) {
  errno = 0;
  pthread_kill(pthread_self(), signal);
  return errno;
}

struct SavedAction {
  explicit SavedAction(int signal) : signal(signal) { sigaction(signal, nullptr, &saved); }
  ~SavedAction() { sigaction(signal, &saved, nullptr); }
  int signal;
  struct sigaction saved{};
};

TEST(SignalErrno, TheWrappedHandlerRunsWithItsArgumentsAndLeavesErrnoAsItWas) {
  SavedAction restore(SIGUSR2);
  struct sigaction engine{};
  engine.sa_sigaction = clobbering_handler;
  engine.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&engine.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR2, &engine, nullptr), 0);
  g_calls = 0;
  EXPECT_EQ(errno_after(SIGUSR2), EINTR) << "the fault: the handler alone leaves EINTR behind";

  ASSERT_TRUE(keep_errno_across_handler(SIGUSR2));
  ASSERT_TRUE(keep_errno_across_handler(SIGUSR2)) << "a second call keeps the one wrapper";
  g_saw_context = false;
  EXPECT_EQ(errno_after(SIGUSR2), 0);
  errno = ENOENT;
  pthread_kill(pthread_self(), SIGUSR2);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(g_calls, 3) << "the engine's handler still runs, once for each signal";
  EXPECT_TRUE(g_saw_context);
  struct sigaction now{};
  sigaction(SIGUSR2, nullptr, &now);
  EXPECT_NE(now.sa_flags & SA_RESTART, 0) << "the handler's flags are kept";
}

TEST(SignalErrno, WrapsAPlainHandlerAndRefusesASignalWithoutOne) {
  SavedAction restore(SIGWINCH);
  std::signal(SIGWINCH, SIG_DFL);
  EXPECT_EQ(keep_errno_across_handler(SIGWINCH).error(), "no handler is installed for signal 28");
  EXPECT_EQ(keep_errno_across_handler(0).error(), "0 is not a signal number");
  std::signal(SIGWINCH, plain_clobbering_handler);
  g_calls = 0;
  ASSERT_TRUE(keep_errno_across_handler(SIGWINCH));
  EXPECT_EQ(errno_after(SIGWINCH), 0);
  EXPECT_EQ(g_calls, 1);
}

// Counts the signals that reach the wrapper below it.
std::atomic<int> g_suspend_signals{0};
struct sigaction g_below{};
void counting_handler(int signal, siginfo_t* info, void* context) {
  g_suspend_signals.fetch_add(1);
  g_below.sa_sigaction(signal, info, context);
}

TEST(SignalErrno, KeepsErrnoWhileTheScriptEngineSuspendsThisThreadForItsCollector) {
  // This thread runs scripts, so the engine's collector thread suspends it to scan its stack while
  // it is busy elsewhere, as it does to the window's main thread.
  JSCContext* context = jsc_context_new();
  const int signal = script_engine_suspend_signal(nullptr);
  ASSERT_TRUE(keep_errno_across_handler(signal));
  struct sigaction counting{};
  sigaction(signal, nullptr, &g_below);
  counting = g_below;
  counting.sa_sigaction = counting_handler;
  sigaction(signal, &counting, nullptr);

  long clobbered = 0;
  for (int round = 0; round < 400 && g_suspend_signals < 20; ++round) {
    JSCValue* garbage =
        jsc_context_evaluate(context, "{ const a = []; for (let i = 0; i < 50000; ++i) a.push({i, s: 'x' + i}); a.length }", -1);
    g_object_unref(garbage);
    // GLib's own check around getauxval, which aborted the program when a dialog opened.
    for (int check = 0; check < 200000; ++check) {
      errno = 0;
      (void)getauxval(AT_SECURE);
      if (errno != 0) ++clobbered;
    }
  }
  EXPECT_GT(g_suspend_signals, 0) << "the collector suspended this thread";
  EXPECT_EQ(clobbered, 0);
  g_object_unref(context);
}

TEST(SignalErrno, TakesTheScriptEnginesSignalOverride) {
  struct Case {
    const char* value;
    int signal;
  };
  const Case cases[] = {{nullptr, SIGUSR1}, {"12", 12}, {"", SIGUSR1}, {"12x", SIGUSR1}, {"0", SIGUSR1},
                        {"-5", SIGUSR1},    {"999", SIGUSR1}};
  for (const Case& c : cases) EXPECT_EQ(script_engine_suspend_signal(c.value), c.signal) << (c.value ? c.value : "unset");
}

}  // namespace
}  // namespace benthorix::shell::app
