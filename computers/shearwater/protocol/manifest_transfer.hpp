#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "computers/commands/ble_context.hpp"
#include "computers/shearwater/protocol/session.hpp"
#include "shell/core/runtime/asio.hpp"

namespace benthorix::computers::shearwater {

using RawManifestEntry = std::array<std::uint8_t, 32>;

// The manifest exchange on an open session: InitTransfer, settle and drain, RequestBlock 1..12
// (each reply within 10 s of its request, each wait within 10 s), EndTransfer. The raw entries in
// block order, or the first failure's text.
asio::awaitable<SessionResult<std::vector<RawManifestEntry>>> fetch_manifest(commands::BleContext& context,
                                                                            const ShearwaterSession& session);

}  // namespace benthorix::computers::shearwater
