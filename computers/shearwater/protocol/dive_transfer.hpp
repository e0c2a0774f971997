#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "computers/commands/ble_context.hpp"
#include "computers/shearwater/protocol/session.hpp"
#include "shell/core/runtime/asio.hpp"

namespace benthorix::computers::shearwater {

// What a dive transfer gives: the decoded records in arrival order, and whether it stopped only
// because the block number wrapped after 255 (the dive may then be cut short).
struct FetchedDive {
  std::vector<nlohmann::json> records;
  bool stopped_at_last_block = false;
};

// The dive exchange on an open session: InitTransfer 35 10 34 80 a1 a2 a3, settle and drain, then
// RequestBlock 1, 2, ... until the end marker, the final record with nothing carried, or block 255;
// then EndTransfer. Each wait is limited to 10 s.
asio::awaitable<SessionResult<FetchedDive>> fetch_dive_log(commands::BleContext& context,
                                                           const ShearwaterSession& session,
                                                           std::array<std::uint8_t, 4> record_address);

}  // namespace benthorix::computers::shearwater
