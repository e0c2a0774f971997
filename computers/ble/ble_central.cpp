/*
 * Decides whether a scanned device matches a scan filter, comparing service UUIDs through
 * same_uuid and not as plain text.
 */
#include "computers/ble/ble_central.hpp"

#include <algorithm>

#include "computers/ble/uuid.hpp"

namespace benthorix::computers::ble {
namespace {

bool advertises(const DeviceRecord& record, const std::string& uuid) {
  return std::any_of(record.services.begin(), record.services.end(),
                     [&](const std::string& service) { return same_uuid(service, uuid); });
}

}  // namespace

// One shared UUID is enough to pass. An AnyOf with an empty list passes no device, and neither
// filter passes a record without services.
bool passes(const ScanFilter& filter, const DeviceRecord& record) {
  if (const auto* one = std::get_if<OneService>(&filter)) return advertises(record, one->uuid);
  const auto& any = std::get<AnyOf>(filter);
  return std::any_of(any.uuids.begin(), any.uuids.end(), [&](const std::string& uuid) { return advertises(record, uuid); });
}

}  // namespace benthorix::computers::ble
