#include "shell/core/instance/single_instance_handover.hpp"

#include <unistd.h>

namespace benthorix::shell {

void handle_second_instance(command::AppHandle* app, DeepLinkPlugin* deep_links, std::vector<std::string> args,
                            std::string) {
  if (deep_links != nullptr) deep_links->take_over(args);
  command::WindowHandle* main = app != nullptr ? app->window("main") : nullptr;
  if (main == nullptr) return;
  const auto visible = main->is_visible();
  if (!visible || !*visible) return;
  (void)main->unminimize();
  (void)main->set_focus();
}

std::expected<void, std::string> SingleInstancePlugin::setup(plugins::PluginHost&) {
  auto path = instance_socket_path(settings_.identifier(), settings_.getenv, ::geteuid());
  if (!path) return std::unexpected(path.error());
  socket_path_ = *path;
  const SingleInstanceOptions options{
      .socket_path = std::move(*path), .own_uid = ::geteuid(), .handover_limit = settings_.handover_limit};
  auto claim = claim_single_instance(options, settings_.own_launch, settings_.on_second_instance);
  if (!claim) return std::unexpected(claim.error());
  if (std::holds_alternative<HandedOver>(*claim)) {
    settings_.exit(0);
    return {};
  }
  server_ = std::move(std::get<std::unique_ptr<InstanceServer>>(*claim));
  return {};
}

}  // namespace benthorix::shell
