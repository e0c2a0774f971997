/*
 * Fills a zeroed 32-byte record from a JSON object by matching its keys against the Shearwater
 * layout tables. The type byte decides which layouts apply, each key is looked up in their rows,
 * and the row's kind decides how the value is encoded at its offset. Bytes that no key claims stay
 * 0, and a key with no matching row breaks an invariant instead of being dropped.
 */
#include "computers/sim/record_builder.hpp"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "computers/shearwater/log_layouts.hpp"
#include "engine/core/invariant.hpp"

namespace benthorix::computers::sim {
namespace {

namespace sw = shearwater;
using Bytes = std::vector<std::uint8_t>;

// The lowest byte goes last: 0x1234 with width 2 at offset 4 puts 0x12 in byte 4 and 0x34 in byte
// 5. Bits above the width are cut off without a check.
void put_big_endian(Bytes& record, std::size_t offset, std::size_t width, std::uint64_t value) {
  for (std::size_t i = 0; i < width; ++i) {
    record[offset + width - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

template <std::size_t N>
std::uint8_t index_of(const std::string_view (&names)[N], const nlohmann::json& value) {
  // A number is stored as the index itself, without a look at the table, so an index that has no
  // name can be built too.
  if (value.is_number()) return value.get<std::uint8_t>();
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == value.get<std::string>()) return static_cast<std::uint8_t>(i);
  }
  BENTHORIX_INVARIANT(false, "a built record names a value of its table");
  return 0;
}

void put_field(Bytes& record, std::size_t base, const sw::FieldRow& row, const nlohmann::json& value) {
  const std::size_t at = base + row.offset;
  switch (row.kind) {
    case sw::FieldKind::U8:
    case sw::FieldKind::U16:
    case sw::FieldKind::U24:
    case sw::FieldKind::U32:
    case sw::FieldKind::I16:
    case sw::FieldKind::I32:
      // A negative number is read as signed and then cast, which keeps its two's complement bytes:
      // -2 with width 2 becomes FF FE.
      put_big_endian(record, at, row.width,
                     value.is_number_unsigned() ? value.get<std::uint64_t>()
                                                : static_cast<std::uint64_t>(value.get<std::int64_t>()));
      return;
    case sw::FieldKind::Flag:
      // For a flag the width is the bit number, not a byte count. The OR keeps other flags already
      // put in the same byte, and false leaves the bit as it was.
      if (value.get<bool>()) record[at] = static_cast<std::uint8_t>(record[at] | (1U << row.width));
      return;
    case sw::FieldKind::Hex: {
      const std::string text = value.get<std::string>();
      BENTHORIX_INVARIANT(text.size() == 2U * row.width, "a built serial has two digits per byte");
      for (std::size_t i = 0; i < row.width; ++i) record[at + i] = static_cast<std::uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
      return;
    }
    case sw::FieldKind::Latin1Pair: {
      // UTF-8 of two characters below U+0100.
      const std::string text = value.get<std::string>();
      std::size_t filled = 0;
      // `filled` counts characters and `i` counts UTF-8 bytes. For U+00E9, stored as C3 A9, the
      // low two bits of the lead give C0 and the low six of the next byte give 29, together E9.
      for (std::size_t i = 0; i < text.size() && filled < 2; ++filled) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
          record[at + filled] = lead;
          i += 1;
        } else {
          record[at + filled] = static_cast<std::uint8_t>(((lead & 0x03) << 6) | (static_cast<std::uint8_t>(text[i + 1]) & 0x3F));
          i += 2;
        }
      }
      return;
    }
    case sw::FieldKind::ComputerMode:
      record[at] = index_of(sw::kComputerModeNames, value);
      return;
    case sw::FieldKind::BatteryType:
      record[at] = index_of(sw::kBatteryTypeNames, value);
      return;
    case sw::FieldKind::Language:
      record[at] = index_of(sw::kLanguageNames, value);
      return;
    case sw::FieldKind::Product:
      record[at] = index_of(sw::kProductNames, value.is_null() ? nlohmann::json("") : value);
      return;
  }
}

// Puts each key of `values` that a row of `layouts` names; every key must be placed.
void put_all(Bytes& record, std::size_t base, std::initializer_list<sw::Layout> layouts, const nlohmann::json& values,
             std::initializer_list<std::string_view> skipped = {}) {
  for (const auto& [key, value] : values.items()) {
    if (key == "log_type") continue;  // the record's type is given apart
    bool placed = false;
    for (const sw::Layout layout : layouts) {
      for (const sw::FieldRow& row : layout) {
        // The search goes on after a match, so a key that has rows in two layouts is written at
        // both places.
        if (row.key != key) continue;
        // A skipped row does not count as placed, so a key found only in skipped rows ends at the
        // invariant below.
        if (std::find(skipped.begin(), skipped.end(), row.key) != skipped.end()) continue;
        put_field(record, base, row, value);
        placed = true;
      }
    }
    BENTHORIX_INVARIANT(placed, "every key of a built record is a field of its type");
  }
}

}  // namespace

std::vector<std::uint8_t> build_record(std::uint8_t type, const nlohmann::json& values) {
  Bytes record(32, 0x00);
  record[0] = type;
  if (type == 0x01) {
    put_all(record, 0, {sw::kSampleLayout}, values);
  } else if (type == 0x02) {
    const auto& slots = values.at("sub_samples");
    BENTHORIX_INVARIANT(slots.size() <= 4, "a sub-sample record holds four slots");
    // Each slot spans eight bytes and its row offsets count from the slot's start, so slot 3
    // starts at byte 24.
    for (std::size_t slot = 0; slot < slots.size(); ++slot) put_all(record, 8 * slot, {sw::kSubSampleSlotLayout}, slots[slot]);
    // Slot 0 is written from byte 0 on, so the type is put back after the slots in case a field
    // touched that byte.
    record[0] = type;
  } else if (type >= 0x10 && type <= 0x17) {
    put_all(record, 0, {sw::kOpeningLayouts[type - 0x10]}, values);
  } else if (type >= 0x20 && type <= 0x27) {
    // A closing record takes the fields of the opening record with the same low digit plus its
    // own: 0x23 uses opening layout 3 and added layout 3. Only 0x20 leaves out some opening
    // fields.
    const std::size_t n = type - 0x20;
    if (n == 0) {
      put_all(record, 0, {sw::kOpeningLayouts[0], sw::kClosingAdded[0]}, values,
              {sw::kClosing0Removed[0], sw::kClosing0Removed[1], sw::kClosing0Removed[2], sw::kClosing0Removed[3],
               sw::kClosing0Removed[4]});
    } else {
      put_all(record, 0, {sw::kOpeningLayouts[n], sw::kClosingAdded[n]}, values);
    }
  } else if (type == 0x30) {
    put_all(record, 0, {sw::kEventLayout, sw::kCompassEventLayout}, values);
  } else if (type == 0xE1) {
    put_all(record, 0, {sw::kExtraSensorLayout}, values);
  } else if (type == 0xFF) {
    put_all(record, 0, {sw::kFinalLayout}, values);
  }
  // For a type that no branch above handles, the values are not looked at and the record holds
  // just its type byte.
  return record;
}

}  // namespace benthorix::computers::sim
