#pragma once

#include <string>
#include <string_view>

namespace benthorix::computers::ble {

// The canonical text of a Bluetooth UUID: 36 lower-case characters. A 16-bit ("fe1f") or 32-bit
// short form is expanded on the Bluetooth base UUID; any other text is only lower-cased.
std::string canonical_uuid(std::string_view uuid);

// Whether two UUID texts name the same UUID: equal in canonical form, whatever the letter case.
bool same_uuid(std::string_view a, std::string_view b);

}  // namespace benthorix::computers::ble
