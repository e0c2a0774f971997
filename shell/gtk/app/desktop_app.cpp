#include "shell/gtk/app/desktop_app.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/core/clock/clock.hpp"
#include "shell/core/command/app_handle.hpp"
#include "shell/core/dispatch/dispatcher.hpp"
#include "shell/core/instance/deep_link.hpp"
#include "shell/core/instance/deep_link_registration.hpp"
#include "shell/core/instance/single_instance_handover.hpp"
#include "shell/core/log/logger.hpp"
#include "shell/core/runtime/runtime.hpp"
#include "shell/core/save/save_file.hpp"
#include "shell/gtk/app/main_thread.hpp"
#include "shell/gtk/app/rendering_path.hpp"
#include "shell/gtk/app/signal_errno.hpp"
#include "shell/gtk/assets/embedded_assets.hpp"
#include "shell/gtk/bridge/bootstrap_script.hpp"
#include "shell/gtk/bridge/bridge_policy.hpp"
#include "shell/gtk/command/host_commands.hpp"
#include "shell/gtk/command/managed_state.hpp"
#include "shell/gtk/config/app_context.hpp"
#include "shell/gtk/config/permissions.hpp"
#include "shell/gtk/help/help_commands.hpp"
#include "shell/gtk/help/help_context.hpp"
#include "shell/gtk/help/help_menu.hpp"
#include "shell/gtk/help/menu_bar_gtk.hpp"
#include "shell/gtk/help/system_opener.hpp"
#include "shell/gtk/plugins/host_plugins.hpp"
#include "shell/gtk/plugins/startup_plugins.hpp"
#include "shell/gtk/save/save_file_gtk_dialog.hpp"
#include "shell/gtk/splash/splash.hpp"
#include "shell/update/fetch_address.hpp"
#include "shell/update/process_plugin.hpp"
#include "shell/update/updater_plugin.hpp"

namespace benthorix::shell::app {

namespace {

constexpr std::string_view kTarget = "benthorix_lib";
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// ---- Windows -------------------------------------------------------------------------------

// A toplevel window with its web view. Every request runs on the main thread; once the window is
// destroyed it is gone, and every request fails.
class AppWindow final : public command::WindowHandle {
 public:
  AppWindow(GtkWindow* window, WebKitWebView* view, GtkWidget* menu_bar, GtkAccelGroup* accelerators)
      : window_(window), view_(view), menu_bar_(menu_bar), accelerators_(accelerators) {
    g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       static_cast<AppWindow*>(self)->gone_ = true;
                     }),
                     this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event,
                                                                    gpointer self) -> gboolean {
                       static_cast<AppWindow*>(self)->iconified_ =
                           (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
                       return FALSE;
                     }),
                     this);
  }

  std::expected<bool, std::string> is_minimized() override {
    return on_main_thread<bool>([this]() -> std::expected<bool, std::string> { return iconified_; });
  }
  std::expected<bool, std::string> is_visible() override {
    return on_main_thread<bool>(
        [this]() -> std::expected<bool, std::string> {
          if (gone_) return std::unexpected(std::string("the window has been closed"));
          return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
        });
  }
  std::expected<void, std::string> unminimize() override {
    return run([this] { gtk_window_deiconify(window_); });
  }
  std::expected<void, std::string> show() override {
    return run([this] { gtk_widget_show_all(GTK_WIDGET(window_)); });
  }
  std::expected<void, std::string> set_focus() override {
    return run([this] {
      gtk_window_present(window_);
      gtk_widget_grab_focus(GTK_WIDGET(view_));
    });
  }
  std::expected<void, std::string> evaluate_script(std::string_view script) override {
    return run([this, text = std::string(script)] {
      webkit_web_view_evaluate_javascript(view_, text.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
  }
  std::expected<void, std::string> close() override {
    return run([this] { gtk_window_close(window_); });
  }

  // Takes the application menu and its accelerators off the window.
  std::expected<void, std::string> remove_menu() {
    return run([this] {
      if (menu_bar_ != nullptr) gtk_widget_destroy(menu_bar_);
      if (accelerators_ != nullptr) gtk_window_remove_accel_group(window_, accelerators_);
      menu_bar_ = nullptr;
      accelerators_ = nullptr;
    });
  }

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  bool is_gone() const { return gone_; }

 private:
  static std::expected<std::monostate, std::string> done() { return std::monostate{}; }
  std::expected<void, std::string> run(std::function<void()> work) {
    // `work` moves into the job: after a time-out the job may still run, when this frame is gone.
    using Done = std::expected<std::monostate, std::string>;
    auto result = on_main_thread<std::monostate>([this, work = std::move(work)]() -> Done {
      if (gone_) return std::unexpected(std::string("the window has been closed"));
      work();
      return done();
    });
    if (!result) return std::unexpected(result.error());
    return {};
  }

  GtkWindow* window_;
  WebKitWebView* view_;
  GtkWidget* menu_bar_;
  GtkAccelGroup* accelerators_;
  bool iconified_ = false;
  std::atomic<bool> gone_ = false;
};

class DesktopAppHandle final : public command::AppHandle {
 public:
  command::WindowHandle* window(std::string_view label) override {
    const std::lock_guard lock(mutex_);
    const auto found = windows_.find(label);
    return found == windows_.end() || found->second->is_gone() ? nullptr : found->second.get();
  }
  AppWindow* add(std::string label, std::unique_ptr<AppWindow> window) {
    const std::lock_guard lock(mutex_);
    return (windows_[std::move(label)] = std::move(window)).get();
  }
  // Sets the plugin up and puts it into the registry's slot for its kind, on the main thread.
  std::expected<void, std::string> register_plugin(std::unique_ptr<plugins::Plugin> plugin) override;
  // Dispatches the event in every window's page. Queued on the main thread in the order sent, so
  // that a sender on another thread (a download) neither waits for the window nor holds the lock
  // the main thread takes.
  void send_event(std::string_view event, const nlohmann::json& payload) {
    {
      // Before the windows exist there is no page to hear it (the page asks for what it missed).
      const std::lock_guard lock(mutex_);
      if (windows_.empty()) return;
    }
    post_to_main_thread([this, script = event_script(event, payload)] {
      const std::lock_guard lock(mutex_);
      for (auto& [label, window] : windows_) (void)window->evaluate_script(script);
    });
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<AppWindow>, std::less<>> windows_;
};

// ---- Plugins' view of the host ---------------------------------------------------------------

class GtkPluginHost final : public plugins::PluginHost {
 public:
  void add_page_script(std::string script) override { page_scripts.push_back(std::move(script)); }
  void use_system_dialogs() override { system_dialogs = true; }
  void open_links_externally() override { external_links = true; }

  std::vector<std::string> page_scripts;
  bool system_dialogs = false;
  bool external_links = false;
};

// ---- The application -----------------------------------------------------------------------

struct Hooks {
  // Builds the application menu, once.
  std::function<std::expected<help::Menu, std::string>()> menu_builder;
  std::function<void(std::string_view item)> on_menu_event;
  std::function<void()> setup;
};

struct Application {
  bridge::InvokeKey key = bridge::InvokeKey::from_text("");
  std::string bootstrap;
  plugins::PluginRegistry plugins;
  GtkPluginHost plugin_host;
  command::ManagedState state;
  Hooks hooks;
  Dispatcher dispatcher;
  std::optional<config::AppContext> context;
  std::optional<help::Menu> menu;
  bool automation = false;
  std::vector<std::string> args;
  // The file this process started from, read before an update can replace it.
  std::filesystem::path executable;
  DeepLinkPlugin* deep_links = nullptr;
  SingleInstancePlugin* single_instance = nullptr;
  std::shared_ptr<DesktopAppHandle> handle = std::make_shared<DesktopAppHandle>();
  WebKitWebContext* web_context = nullptr;
  AppWindow* main_window = nullptr;
  // Why the web view paints on the CPU, chosen before any thread starts; nothing: on the GPU.
  std::optional<std::string> cpu_painting;
};

Application* g_app = nullptr;

std::expected<void, std::string> DesktopAppHandle::register_plugin(std::unique_ptr<plugins::Plugin> plugin) {
  // Shared: the main-thread job takes a copyable function, and may outlive this call.
  auto held = std::make_shared<std::unique_ptr<plugins::Plugin>>(std::move(plugin));
  auto done = on_main_thread<std::monostate>([held]() -> std::expected<std::monostate, std::string> {
    plugins::Plugin& late = **held;
    if (auto set_up = late.setup(g_app->plugin_host); !set_up) {
      return std::unexpected(fmt::format("plugin {} failed to set up: {}", late.kind(), set_up.error()));
    }
    if (auto filled = g_app->plugins.fill_slot(std::move(*held)); !filled) return std::unexpected(filled.error());
    return std::monostate{};
  });
  if (!done) return std::unexpected(done.error());
  return {};
}

void open_in_system_browser(const std::string& uri) {
  log::log_info("benthorix_lib::opener", fmt::format("[opener] opening {} in the system browser", uri));
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    log::log_warn("benthorix_lib::opener", fmt::format("[opener] could not open {}: {}", uri, error->message));
    g_error_free(error);
  }
}

// Serves the embedded assets under the application's own scheme, and the entry page for the
// interface's own routes (a reload or a deep link on "/plans/abc").
void serve_asset(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  const bool own_host = parsed != nullptr && g_uri_get_host(parsed) != nullptr &&
                        bridge::kAppHost == g_uri_get_host(parsed) && g_uri_get_port(parsed) == -1;
  const std::string path = parsed != nullptr ? g_uri_get_path(parsed) : "";
  if (parsed != nullptr) g_uri_unref(parsed);
  const auto served = own_host ? g_app->context->assets.serve_route(path.empty() ? "/" : path)
                               : std::unexpected(assets::AssetError::NotFound);
  if (!served) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s",
                                served.error() == assets::AssetError::NotFound ? "no such asset" : "damaged asset");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::size_t size = served->bytes.size();
  GBytes* bytes = g_bytes_new(served->bytes.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  const std::string mime_type(served->mime_type);
  webkit_uri_scheme_response_set_content_type(response, mime_type.c_str());
  // The page's own requests (fetch) see the type only as a header.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", mime_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Answers a page call on the main thread, through the web view's pending reply.
class ScriptReplyResolver final : public Resolver {
 public:
  ScriptReplyResolver(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(webkit_script_message_reply_ref(reply)), js_(JSC_CONTEXT(g_object_ref(js))) {}
  ~ScriptReplyResolver() override {
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* js = js_;
    post_to_main_thread([reply, js] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  }
  void deliver(CommandAnswer answer) override {
    WebKitScriptMessageReply* reply = webkit_script_message_reply_ref(reply_);
    JSCContext* js = JSC_CONTEXT(g_object_ref(js_));
    post_to_main_thread([reply, js, answer = std::move(answer)] {
      JSCValue* value = answer.is_ok ? jsc_value_new_from_json(js, answer.payload.c_str()) : nullptr;
      if (value != nullptr) {
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
      } else if (answer.is_ok) {
        webkit_script_message_reply_return_error_message(reply, "the command's answer is not JSON");
      } else {
        webkit_script_message_reply_return_error_message(reply, answer.payload.c_str());
      }
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* js_;
};

gboolean on_page_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  WebKitWebView* view = g_app->main_window->web_view();
  const char* top_uri = webkit_web_view_get_uri(view);
  char* json_text = jsc_value_to_json(value, 0);
  nlohmann::json message = json_text != nullptr ? nlohmann::json::parse(json_text, nullptr, false) : nlohmann::json();
  g_free(json_text);
  const auto call = bridge::accept_call(message, top_uri != nullptr ? top_uri : "", g_app->key);
  if (!call) {
    log::log_warn(kTarget, fmt::format("[bridge] refused a call from {}: {}", top_uri != nullptr ? top_uri : "-",
                                       call.error()));
    webkit_script_message_reply_return_error_message(reply, std::string(call.error()).c_str());
    return TRUE;
  }
  auto resolver = std::make_shared<ScriptReplyResolver>(reply, jsc_value_get_context(value));
  if (call->name.find('.') != std::string::npos) {
    // Plugins answer through the resolver, later when their work is slow (a download).
    auto once = std::make_shared<OnceResolver>(resolver);
    if (!config::is_permitted("main", call->name) || !g_app->plugins.call_async(call->name, call->args, once)) {
      once->answer(CommandAnswer::failure(fmt::format("{} not allowed", call->name)));
    }
    return TRUE;
  }
  const std::string name = call->name;
  if (!g_app->dispatcher.dispatch_command(Invocation::make(name, std::move(call->args), resolver,
                                                           command::handle_for(g_app->handle)))) {
    resolver->deliver(CommandAnswer::failure(command_not_found(name)));
  }
  return TRUE;
}

// Pages of the own origin load in the web view; a top-frame page of another origin opens in the
// system browser instead. A subframe's main frame is not known before the response, so the top
// frame is checked there; mail and phone links never load and are handed over at once.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  const auto hand_over = [decision](const std::string& uri) {
    if (g_app->plugin_host.external_links && plugins::opens_externally(uri)) {
      open_in_system_browser(uri);
    } else {
      log::log_warn("benthorix_lib::opener", fmt::format("[opener] refused to load {}", uri));
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  };
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const std::string uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) && !bridge::is_app_origin(uri)) {
      return hand_over(uri);
    }
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return hand_over(uri);
  if (uri.starts_with("mailto:") || uri.starts_with("tel:")) return hand_over(uri);
  return FALSE;
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (g_app->automation || (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM)) return FALSE;
  GtkWidget* box = gtk_message_dialog_new(
      g_app->main_window->gtk_window(), GTK_DIALOG_MODAL, type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO
                                                                                            : GTK_MESSAGE_QUESTION,
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), g_app->context->product_name.c_str());
  const int response = gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  return TRUE;
}

// A menu item of a window: the host's own items act here, and every item is a menu event.
void on_menu_item(GtkWindow* window, WebKitWebView* view, const help::MenuEntry& entry) {
  using enum help::PredefinedAction;
  const auto edit = [view](const char* command) { webkit_web_view_execute_editing_command(view, command); };
  switch (entry.action) {
    case NoAction: break;
    case CloseWindow: gtk_window_close(window); break;
    case Quit: gtk_main_quit(); break;
    case Undo: edit(WEBKIT_EDITING_COMMAND_UNDO); break;
    case Redo: edit(WEBKIT_EDITING_COMMAND_REDO); break;
    case Cut: edit(WEBKIT_EDITING_COMMAND_CUT); break;
    case Copy: edit(WEBKIT_EDITING_COMMAND_COPY); break;
    case Paste: edit(WEBKIT_EDITING_COMMAND_PASTE); break;
    case SelectAll: edit(WEBKIT_EDITING_COMMAND_SELECT_ALL); break;
  }
  if (g_app->hooks.on_menu_event) g_app->hooks.on_menu_event(entry.id);
}

// Creates a window of the configuration with its web view and the application menu, hidden or
// shown as configured; `style` sets further options before the window is shown. Only "main" is
// driven by automation.
AppWindow* create_window(const config::WindowConfig& config, WebKitUserContentManager* content,
                         const std::function<void(GtkWindow*)>& style = {}) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
  gtk_window_set_role(GTK_WINDOW(window), config.label.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
  if (config.maximized) gtk_window_maximize(GTK_WINDOW(window));
  if (style) style(GTK_WINDOW(window));
  const bool automated = g_app->automation && config.label == "main";
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", g_app->web_context,
                                            "user-content-manager", content, "is-controlled-by-automation",
                                            static_cast<gboolean>(automated), nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  if (g_app->plugin_host.system_dialogs) g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* menu_bar = nullptr;
  GtkAccelGroup* accelerators = nullptr;
  if (g_app->menu) {
    accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window), accelerators);
    g_object_unref(accelerators);  // the window holds it
    menu_bar = help::draw_menu_bar(*g_app->menu, accelerators, [window, view](const help::MenuEntry& entry) {
      on_menu_item(GTK_WINDOW(window), view, entry);
    });
    gtk_box_pack_start(GTK_BOX(box), menu_bar, FALSE, FALSE, 0);
  }
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(box);
  if (config.visible) gtk_widget_show(window);
  webkit_web_view_load_uri(view, bridge::app_url(config.url).c_str());
  return g_app->handle->add(config.label,
                            std::make_unique<AppWindow>(GTK_WINDOW(window), view, menu_bar, accelerators));
}

// The splash window as splash::kSplashWindow describes it. Its page calls no command, so its web
// view has no bridge. No shadow is drawn: an undecorated window has none without a compositor's
// client-side frame.
std::expected<AppWindow*, std::string> build_splash_window() {
  const splash::SplashWindowOptions& options = splash::kSplashWindow;
  // Appended, not concatenated: g++ 12 at -O3 warns falsely on "/" + string.
  if (!g_app->context->assets.serve(std::string("/").append(options.page))) {
    return std::unexpected(fmt::format("the page {} is not embedded", options.page));
  }
  const config::WindowConfig config{.label = std::string(options.label),
                                    .url = std::string(options.page),
                                    .title = std::string(options.title),
                                    .width = options.width,
                                    .height = options.height,
                                    .maximized = false,
                                    .visible = options.is_visible};
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  AppWindow* window = create_window(config, content, [&options](GtkWindow* gtk) {
    if (options.is_centred) gtk_window_set_position(gtk, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(gtk, options.is_resizable);
    gtk_window_set_deletable(gtk, options.is_closable);
    gtk_window_set_decorated(gtk, options.is_decorated);
    gtk_window_set_keep_above(gtk, options.is_always_on_top);
    gtk_window_set_skip_taskbar_hint(gtk, !options.is_in_taskbar);
    gtk_window_set_focus_on_map(gtk, options.takes_focus);
    // A splash window offers no minimize or maximize.
    if (!options.is_minimizable && !options.is_maximizable) {
      gtk_window_set_type_hint(gtk, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
    }
  });
  g_object_unref(content);
  if (options.takes_focus) {
    gtk_window_present(window->gtk_window());
    gtk_widget_grab_focus(GTK_WIDGET(window->web_view()));
  }
  return window;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, g_app->context->product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer) -> WebKitWebView* {
                     return g_app->main_window->web_view();
                   }),
                   nullptr);
}

// The setup hook: stores APP_HANDLE, registers the deep-link schemes, then puts up the splash,
// which reveals "main" later.
void app_setup() {
  command::app_handle_cell().fill(g_app->handle);
  std::error_code unknown;
  register_deep_link_schemes({g_app->context->identifier, g_app->context->product_name,
                              std::filesystem::read_symlink("/proc/self/exe", unknown)},
                             g_app->context->deep_link_schemes(), std::getenv);
  AppWindow* splash_window = nullptr;
  splash::setup_splash(g_app->handle, g_app->state, monotonic_clock(),
                       splash::SplashHost{
                           .build_window = [&splash_window]() -> std::expected<void, std::string> {
                             auto built = build_splash_window();
                             if (!built) return std::unexpected(built.error());
                             splash_window = *built;
                             return {};
                           },
                           .remove_menu = [&splash_window] { return splash_window->remove_menu(); },
                           .spawn = [](asio::awaitable<void> task) { AsyncRuntime::shared().spawn(std::move(task)); },
                       });
}

// The updater, with the feed and key of the configuration, replacing the file this process runs.
std::unique_ptr<plugins::Plugin> updater_plugin(Application& app) {
  return std::make_unique<update::UpdaterPlugin>(
      [&app] {
        const nlohmann::json& updater = app.context->plugin_settings["updater"];
        return update::UpdaterPlugin::Settings{
            .endpoint = updater["endpoints"][0].get<std::string>(),
            .public_key = updater["pubkey"].get<std::string>(),
            .target = {.target = "linux",
                       .arch = plugins::os_info()["arch"].get<std::string>(),
                       .current_version = app.context->version},
            .executable = app.executable,
            .admits_loopback = update::build_admits_loopback(),
            .limits = {},
        };
      },
      [&app](std::string_view event, const nlohmann::json& payload) { app.handle->send_event(event, payload); },
      runtime_blocking_jobs());
}

// The process plugin: restarts into the installed file with this start's arguments.
std::unique_ptr<plugins::Plugin> process_plugin(Application& app) {
  return std::make_unique<update::ProcessPlugin>(update::ProcessPlugin::Settings{
      .executable = app.executable,
      .args = app.args,
      .instance_socket = [&app] { return app.single_instance->socket_path(); },
  });
}

// The plugins the host builds itself: single instance, whose later launches reach the main thread,
// deep links, the updater and the process plugin.
plugins::HostBuiltPlugins instance_plugins(Application& app) {
  auto deep_link = std::make_unique<DeepLinkPlugin>(
      app.args, [&app] { return app.context->deep_link_schemes(); },
      [&app](std::string_view event, const nlohmann::json& payload) { app.handle->send_event(event, payload); });
  app.deep_links = deep_link.get();
  std::error_code unknown;
  auto single_instance = std::make_unique<SingleInstancePlugin>(SingleInstancePlugin::Settings{
      .identifier = [&app] { return app.context->identifier; },
      .getenv = std::getenv,
      .own_launch = {app.args, std::filesystem::current_path(unknown).string()},
      .on_second_instance =
          [&app](LaunchRequest launch) {
            // The launch is acknowledged once this has run, or after the wait's limit; the job
            // owns its copy, since it may still run after a wait that timed out.
            (void)on_main_thread<std::monostate>(
                [&app, launch = std::move(launch)]() mutable -> std::expected<std::monostate, std::string> {
                  handle_second_instance(app.handle.get(), app.deep_links, std::move(launch.args),
                                         std::move(launch.cwd));
                  return std::monostate{};
                });
          },
      .exit =
          [](int code) {
            std::fflush(stdout);
            std::exit(code);
          },
  });
  app.single_instance = single_instance.get();
  return {std::move(single_instance), std::move(deep_link), updater_plugin(app), process_plugin(app)};
}

[[noreturn]] void fatal(std::string_view what) {
  std::fprintf(stderr, "benthorix: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::exit(1);
}

// Builds the context on a thread of its own with an 8 MiB stack and waits for it.
config::AppContext build_context_on_thread() {
  struct Job {
    std::optional<std::expected<config::AppContext, std::string>> result;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        auto* job = static_cast<Job*>(data);
        job->result = config::generate_context(config::runtime_settings(std::getenv), assets::embedded_assets());
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) fatal(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(created)));
  pthread_setname_np(thread, "bx-context");
  pthread_join(thread, nullptr);
  if (!job.result || !*job.result) {
    std::fprintf(stderr, "benthorix: failed to create the generated application context: %s\n",
                 job.result ? job.result->error().c_str() : "no result");
    std::fflush(stderr);
    std::exit(101);
  }
  return std::move(**job.result);
}

void run(Application& app) {
  // 1. The builder: a fresh invoke key and the bootstrap script.
  auto key = bridge::InvokeKey::draw();
  if (!key) fatal(key.error());
  app.key = std::move(*key);
  app.bootstrap = bridge::bootstrap_script(app.key);
  // 2. The plugins, in this order.
  plugins::register_startup_plugins(app.plugins, std::string(config::kProductName), std::getenv,
                                    instance_plugins(app));
  // 3. Managed state.
  app.state.manage(std::make_shared<help::HelpContext>());
  // 4. Hooks: menu builder, menu events, setup, then the command dispatcher.
  app.hooks.menu_builder = [] { return help::build_help_menu(help::default_app_menu); };
  app.hooks.on_menu_event = [pages = help::HelpPages{app.state.get<help::HelpContext>(), help::system_url_opener(),
                                                     std::string(help::handbook_base())}](std::string_view id) {
    help::on_menu_event(pages, id);
  };
  app.hooks.setup = app_setup;
  command::register_host_commands(app.dispatcher, app.state);
  register_save_file_commands(app.dispatcher, std::make_shared<GtkSaveDialog>());
  // 5. The application context.
  app.context = build_context_on_thread();
  // 6. Build the application: the plugins in order (a later launch ends in the first, needing no
  // display), the toolkit, the web context, the windows.
  if (auto done = app.plugins.setup_all(app.plugin_host); !done) {
    fatal(fmt::format("error while running the application: {}", done.error()));
  }
  if (!gtk_init_check(nullptr, nullptr)) fatal("error while running the application: cannot open the display");
  log::log_info(kTarget, fmt::format("[app] {} {} starting", app.context->product_name, app.context->version));
  auto menu = app.hooks.menu_builder();
  if (!menu) fatal(fmt::format("error while running the application: {}", menu.error()));
  app.menu = std::move(*menu);
  if (app.cpu_painting) log::log_info(kTarget, fmt::format("[app] the web view paints on the CPU: {}", *app.cpu_painting));
  app.web_context = webkit_web_context_new();
  // The web context installs the script engine's thread-suspend handler, which leaves EINTR in
  // errno; GLib aborts when that lands inside one of its errno checks (opening a dialog).
  if (auto kept = keep_errno_across_handler(script_engine_suspend_signal(std::getenv("JSC_SIGNAL_FOR_GC"))); !kept) {
    log::log_warn(kTarget, fmt::format("[app] the script engine's signal handler is left as it is: {}", kept.error()));
  }
  webkit_web_context_register_uri_scheme(app.web_context, std::string(bridge::kAppScheme).c_str(), serve_asset,
                                         nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(app.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(bridge::kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(bridge::kAppScheme).c_str());
  if (app.automation) {
    webkit_web_context_set_automation_allowed(app.web_context, TRUE);
    g_signal_connect(app.web_context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const auto add_script = [content](const std::string& source) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  add_script(app.bootstrap);
  for (const auto& script : app.plugin_host.page_scripts) add_script(script);
  if (!app.context->api_base_url.empty()) add_script(bridge::api_base_url_script(app.context->api_base_url));
  g_signal_connect(content, ("script-message-with-reply-received::" + std::string(bridge::kMessageHandler)).c_str(),
                   G_CALLBACK(on_page_call), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, std::string(bridge::kMessageHandler).c_str(), nullptr);
  // 7. The loop starts: the configured windows, then the setup hook once.
  for (const auto& window : app.context->windows) {
    AppWindow* created = create_window(window, content);
    if (window.label == "main") {
      app.main_window = created;
      g_signal_connect(created->gtk_window(), "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    }
  }
  if (app.main_window == nullptr) fatal("error while running the application: the configuration has no main window");
  // The setup hook runs in the loop's first turn, on the thread that owns the loop, so that its
  // window requests are carried out at once instead of waiting for the loop.
  g_idle_add_full(G_PRIORITY_HIGH, [](gpointer) -> gboolean {
    g_app->hooks.setup();
    return G_SOURCE_REMOVE;
  }, nullptr, nullptr);
  gtk_main();
}

}  // namespace

int main_entry(std::span<char*> args) {
  static Application app;
  g_app = &app;
  // Before any thread starts: the web processes inherit the environment it sets.
  app.cpu_painting = choose_rendering_path();
  for (char* arg : args.subspan(args.empty() ? 0 : 1)) {
    if (std::string_view(arg) == "--automation") app.automation = true;
  }
  for (char* arg : args) app.args.emplace_back(arg);
  std::error_code unknown;
  app.executable = std::filesystem::read_symlink("/proc/self/exe", unknown);
  run(app);
  return 0;
}

}  // namespace benthorix::shell::app
