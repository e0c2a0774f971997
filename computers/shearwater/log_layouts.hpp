/*
 * Describes where each value sits in a dive-log record, so that decoding is table lookup instead
 * of code per record type. A reader walks a `Layout` row by row, takes the bytes at the row's
 * offset, converts them by `FieldKind` and stores the result under the row's key. Opening and
 * closing records are found by index through `kOpeningLayouts` and `kClosingAdded`, which must
 * stay aligned with each other and with the record type numbers. The name tables at the end turn
 * single bytes into text, with the byte as the position.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// The 32-byte dive-log record layouts, as data: one row per field, in the record's defined order.
// One generic reader (log_record.cpp) and the test-side record builder read them.
namespace benthorix::computers::shearwater {

// A new kind needs a case in `field_value`, and its place in this order matters: the layout test
// looks up a kind's label by its numeric value.
enum class FieldKind : std::uint8_t {
  U8,
  U16,
  U24,
  U32,
  I16,
  I32,
  Flag,           // one bit of a byte: width holds the bit number
  Hex,            // `width` bytes through hex_string
  Latin1Pair,     // two bytes, ISO 8859-1
  ComputerMode,   // a byte through the computer-mode names
  BatteryType,    // a byte through the battery-type names
  Language,       // a byte through the language names
  Product,        // a byte through the product names (null fallback)
};

// `offset` counts from the start of the record, whose byte 0 is the type, or from the start of the
// slot for sub-samples. Apart from flags, `offset + width` must stay within the 32 bytes (8 for a
// slot), because the reader takes the bytes without a check of its own. `key` only views its text,
// so it has to point at something that outlives the table, such as a literal.
struct FieldRow {
  std::uint8_t offset;
  std::uint8_t width;
  FieldKind kind;
  std::string_view key;
};

using Layout = std::span<const FieldRow>;
using K = FieldKind;

// Multi-byte values are big-endian: bytes 01 2C at offset 1 give a `depth` of 300. The six flags
// share byte 12 and use bits 0 to 5; bits 6 and 7 are not reported. `water_temp` is read unsigned,
// so FE gives 254, not -2.
inline constexpr FieldRow kSampleLayout[] = {
    {1, 2, K::U16, "depth"},
    {3, 2, K::U16, "next_stop_depth"},
    {5, 2, K::U16, "tts"},
    {7, 1, K::U8, "avg_ppo2"},
    {8, 1, K::U8, "o2_percent"},
    {9, 1, K::U8, "he_percent"},
    {10, 1, K::U8, "next_stop_or_ndl_time"},
    {11, 1, K::U8, "battery_pct_or_voltage_x10"},
    {12, 0, K::Flag, "status_gas_switch_needed"},
    {12, 1, K::Flag, "status_external_ppo2"},
    {12, 2, K::Flag, "status_high_setpoint"},
    {12, 3, K::Flag, "status_sc_mode"},
    {12, 4, K::Flag, "status_open_circuit"},
    {12, 5, K::Flag, "status_bailout_ccr"},
    {13, 1, K::U8, "o2_sensor_1_mv"},
    {14, 1, K::U8, "water_temp"},
    {15, 1, K::U8, "o2_sensor_2_mv"},
    {16, 1, K::U8, "o2_sensor_3_mv"},
    {17, 2, K::U16, "battery_voltage_x100"},
    {19, 1, K::U8, "ppo2_setpoint"},
    {20, 2, K::U16, "ai_t2_data"},
    {22, 1, K::U8, "gtr"},
    {23, 1, K::U8, "cns"},
    {24, 1, K::U8, "deco_ceiling"},
    {25, 1, K::U8, "gf99"},
    {26, 2, K::U16, "at_plus_5"},
    {28, 2, K::U16, "ai_t1_data"},
    {30, 2, K::U16, "sac"},
};

// One 8-byte slot of a sub-sample record, offsets within the slot.
inline constexpr FieldRow kSubSampleSlotLayout[] = {
    {1, 2, K::U16, "depth_mbar"},
    {3, 2, K::U16, "temp_x10"},
    {5, 2, K::I16, "ascent_rate_mbar_min"},
    {7, 1, K::U8, "battery_x10"},
};

// Bytes 2 and 3 have no row, so their content does not reach the decoded map.
inline constexpr FieldRow kEventLayout[] = {
    {1, 1, K::U8, "event_type"},
    {4, 4, K::U32, "timestamp"},
};
// Only for event type 38.
inline constexpr FieldRow kCompassEventLayout[] = {
    {8, 4, K::U32, "compass_heading"},
    {12, 4, K::U32, "tag_type"},
};

// These keys are merged into an existing sample when the log is assembled, so they must not reuse
// a key of the sample or slot layouts, or they would collide with its value.
inline constexpr FieldRow kExtraSensorLayout[] = {
    {1, 2, K::U16, "ai_t3_data"},
    {3, 2, K::U16, "ai_t4_data"},
    {5, 2, K::U16, "xccr_hp_dil_psi"},
    {7, 2, K::U16, "xccr_hp_o2_psi"},
};

// The gas tables do not fit in one record: the helium values begin at bytes 30 and 31 here and
// continue at byte 1 of the next opening layout.
inline constexpr FieldRow kOpening0Layout[] = {
    {2, 2, K::U16, "dive_number"},
    {4, 1, K::U8, "gf_low"},
    {5, 1, K::U8, "gf_high"},
    {6, 2, K::U16, "surface_time"},
    {8, 1, K::U8, "depth_units"},
    {9, 1, K::U8, "battery_voltage_x10"},
    {10, 2, K::U16, "cns"},
    {12, 4, K::U32, "dive_start"},
    {16, 1, K::U8, "o2_status"},
    {17, 1, K::U8, "ppo2_low_x100"},
    {18, 1, K::U8, "ppo2_high_x100"},
    {19, 1, K::U8, "firmware_version"},
    {20, 1, K::U8, "gas_0_oc_o2"},
    {21, 1, K::U8, "gas_1_oc_o2"},
    {22, 1, K::U8, "gas_2_oc_o2"},
    {23, 1, K::U8, "gas_3_oc_o2"},
    {24, 1, K::U8, "gas_4_oc_o2"},
    {25, 1, K::U8, "gas_0_cc_o2"},
    {26, 1, K::U8, "gas_1_cc_o2"},
    {27, 1, K::U8, "gas_2_cc_o2"},
    {28, 1, K::U8, "gas_3_cc_o2"},
    {29, 1, K::U8, "gas_4_cc_o2"},
    {30, 1, K::U8, "gas_0_oc_he"},
    {31, 1, K::U8, "gas_1_oc_he"},
};

// `gf_low` and `gf_high` also appear in opening layout 0. Once the records are merged, the one
// that arrived later supplies the value. The four serial bytes become eight hexadecimal digits, so
// 12 34 56 78 gives "12345678".
inline constexpr FieldRow kOpening1Layout[] = {
    {1, 1, K::U8, "gas_2_oc_he"},
    {2, 1, K::U8, "gas_3_oc_he"},
    {3, 1, K::U8, "gas_4_oc_he"},
    {4, 1, K::U8, "gas_0_cc_he"},
    {5, 1, K::U8, "gas_1_cc_he"},
    {6, 1, K::U8, "gas_2_cc_he"},
    {7, 1, K::U8, "gas_3_cc_he"},
    {8, 1, K::U8, "gas_4_cc_he"},
    {9, 1, K::U8, "ccr_auto_sp_switch_up_lo_hi"},
    {10, 1, K::U8, "ccr_auto_sp_switch_up_depth"},
    {11, 1, K::U8, "ccr_auto_sp_switch_up_hi_lo"},
    {12, 1, K::U8, "ccr_auto_sp_switch_down_depth"},
    {13, 1, K::U8, "is_single_ppo2_sensor"},
    {14, 1, K::U8, "gf_low"},
    {15, 1, K::U8, "gf_high"},
    {16, 2, K::U16, "surface_pressure_mbars"},
    {18, 4, K::Hex, "serial_number"},
};

// Holds the first two words of error flags and acknowledgements; word 2 is in opening layout 4 and
// word 3 in layout 7. Bytes 17 and 27 have no row.
inline constexpr FieldRow kOpening2Layout[] = {
    {1, 4, K::U32, "error_flags_0"},
    {5, 4, K::U32, "error_flags_1"},
    {9, 4, K::U32, "error_acks_0"},
    {13, 4, K::U32, "error_acks_1"},
    {18, 1, K::U8, "deco_model"},
    {19, 1, K::U8, "vpm_b_conservatism"},
    {20, 1, K::U8, "solenoid_depth_compensation"},
    {21, 1, K::U8, "oc_min_ppo2_x100"},
    {22, 1, K::U8, "oc_max_ppo2_x100"},
    {23, 1, K::U8, "oc_deco_ppo2_x100"},
    {24, 1, K::U8, "cc_min_ppo2_x100"},
    {25, 1, K::U8, "cc_max_ppo2_x100"},
    {26, 1, K::U8, "sensor_display"},
    {28, 1, K::U8, "last_stop_depth"},
    {29, 2, K::U16, "end_dive_delay"},
    {31, 1, K::U8, "clock_format"},
};

// The rows end at byte 23, which leaves bytes 24 to 31 for the values that the matching closing
// record adds.
inline constexpr FieldRow kOpening3Layout[] = {
    {1, 1, K::U8, "title_color"},
    {2, 1, K::U8, "show_ppo2_in_oc_mode"},
    {3, 2, K::U16, "salinity"},
    {5, 1, K::U8, "gfs_value"},
    {6, 1, K::U8, "calibration_status"},
    {7, 2, K::U16, "sensor_1_calibration"},
    {9, 2, K::U16, "sensor_2_calibration"},
    {11, 2, K::U16, "sensor_3_calibration"},
    {13, 1, K::U8, "sensor_1_adc_offset"},
    {14, 1, K::U8, "sensor_2_adc_offset"},
    {15, 1, K::U8, "sensor_3_adc_offset"},
    {16, 1, K::U8, "rms_temp_sticks_enabled"},
    {17, 1, K::U8, "rms_warmup_flags"},
    {18, 1, K::U8, "rms_ready_flags"},
    {19, 1, K::U8, "rms_scrubber_rate"},
    {20, 2, K::U16, "current_rct"},
    {22, 2, K::U16, "current_rst"},
};

// Bytes 1 and 9 are each read twice, once as a name and once as a number. The number keeps what
// the name loses: a mode byte of 8 gives "Unknown" as `computer_mode` but still 8 as
// `computer_mode_id`.
inline constexpr FieldRow kOpening4Layout[] = {
    {1, 1, K::ComputerMode, "computer_mode"},
    {1, 1, K::U8, "computer_mode_id"},
    {2, 1, K::U8, "revo2_co2_temp_gender"},
    {3, 2, K::U16, "co2_temp_weight"},
    {5, 2, K::U16, "battery_voltage_x100"},
    {7, 1, K::U8, "battery_gauge_available"},
    {8, 1, K::U8, "battery_percent_remaining"},
    {9, 1, K::BatteryType, "battery_type"},
    {9, 1, K::U8, "battery_type_id"},
    {10, 1, K::U8, "battery_setting"},
    {11, 2, K::U16, "battery_warning_level_x100"},
    {13, 2, K::U16, "battery_critical_level_x100"},
    {16, 1, K::U8, "log_version"},
    {17, 2, K::U16, "gas_states"},
    {19, 1, K::U8, "temp_units"},
    {20, 4, K::U32, "error_flags_2"},
    {24, 4, K::U32, "error_acks_2"},
    {28, 1, K::U8, "ai_mode"},
    {29, 1, K::U8, "gtr_mode"},
    {30, 1, K::U8, "ai_units"},
};

// `timezone_offset` is signed: FF FF F1 F0 gives -3600. The serials are kept as digits, so 0A B0
// 01 gives "0ab001" with its leading zero. `log_sample_rate_ms` is the interval used when rates
// have to be computed.
inline constexpr FieldRow kOpening5Layout[] = {
    {1, 3, K::Hex, "ai_t1_serial"},
    {6, 2, K::U16, "ai_t1_max_psi"},
    {8, 2, K::U16, "ai_t1_reserve_psi"},
    {10, 3, K::Hex, "ai_t2_serial"},
    {15, 2, K::U16, "ai_t2_max_psi"},
    {17, 2, K::U16, "ai_t2_reserve_psi"},
    {23, 2, K::U16, "log_sample_rate_ms"},
    {25, 1, K::U8, "expected_log_sample_format"},
    {26, 4, K::I32, "timezone_offset"},
    {30, 1, K::U8, "dst"},
    {31, 1, K::Language, "language"},
};

// The three-byte alerts are big-endian too: 01 02 03 gives 66051. A name takes exactly two bytes,
// zero bytes included. The `ai_t3` fields are split, with the serial and pressures here and the
// switch and name in the next layout.
inline constexpr FieldRow kOpening6Layout[] = {
    {1, 2, K::U16, "total_stack_time"},
    {3, 2, K::U16, "remaining_stack_time"},
    {5, 1, K::U8, "sub_mode_oc_rec"},
    {6, 4, K::U32, "total_on_time"},
    {10, 3, K::U24, "depth_alert"},
    {13, 3, K::U24, "time_alert"},
    {16, 3, K::U24, "low_ndl_alert"},
    {19, 1, K::U8, "ai_t1_on"},
    {20, 2, K::Latin1Pair, "ai_t1_name"},
    {22, 1, K::U8, "ai_t2_on"},
    {23, 2, K::Latin1Pair, "ai_t2_name"},
    {25, 3, K::Hex, "ai_t3_serial"},
    {28, 2, K::U16, "ai_t3_max_psi"},
    {30, 2, K::U16, "ai_t3_reserve_psi"},
};

inline constexpr FieldRow kOpening7Layout[] = {
    {1, 1, K::U8, "ai_t3_on"},
    {2, 2, K::Latin1Pair, "ai_t3_name"},
    {4, 3, K::Hex, "ai_t4_serial"},
    {7, 2, K::U16, "ai_t4_max_psi"},
    {9, 2, K::U16, "ai_t4_reserve_psi"},
    {11, 1, K::U8, "ai_t4_on"},
    {12, 2, K::Latin1Pair, "ai_t4_name"},
    {14, 2, K::U16, "ai_sidemount_switch_psi"},
    {16, 4, K::U32, "error_flags_3"},
    {20, 4, K::U32, "error_acks_3"},
    {24, 1, K::U8, "extended_dive_samples_in_log"},
};

// The index is the record type minus 0x10 for opening records and minus 0x20 for closing ones, so
// reordering the entries would decode records with the wrong layout.
inline constexpr std::array<Layout, 8> kOpeningLayouts = {
    kOpening0Layout, kOpening1Layout, kOpening2Layout, kOpening3Layout,
    kOpening4Layout, kOpening5Layout, kOpening6Layout, kOpening7Layout,
};

// What closing record n changes after its opening layout n was read.
inline constexpr std::string_view kClosing0Removed[] = {"gf_low", "gf_high", "depth_units", "dive_start", "surface_time"};
// These rows reuse bytes that mean something else in opening layout 0: bytes 4 and 5 are `gf_low`
// and `gf_high` there, 6 to 8 are `surface_time` and `depth_units`, and 12 to 15 are `dive_start`.
// That is why those five keys are removed.
inline constexpr FieldRow kClosing0Added[] = {
    {4, 2, K::U16, "max_depth_x10"},
    {6, 3, K::U24, "dive_length"},
    {12, 4, K::U32, "dive_end"},
};
// Bytes 22 to 29 have no row in opening layout 1, so nothing needs removing. The gradient factors
// and serial number stay in the closing map.
inline constexpr FieldRow kClosing1Added[] = {
    {22, 2, K::U16, "max_descent_rate"},
    {24, 2, K::U16, "avg_descent_rate"},
    {26, 2, K::U16, "max_ascent_rate"},
    {28, 2, K::U16, "avg_ascent_rate"},
};
inline constexpr FieldRow kClosing3Added[] = {
    {24, 2, K::U16, "min_rct"},
    {26, 2, K::U16, "dive_time_with_min_rct"},
    {28, 2, K::U16, "min_rst"},
    {30, 2, K::U16, "dive_time_with_min_rst"},
};
// Fills bytes 19 to 22, between the `ai_t2` fields and the sample rate of opening layout 5.
inline constexpr FieldRow kClosing5Added[] = {
    {19, 4, K::U32, "last_avg_sac_x100"},
};
// Closing records 2, 4, 6 and 7 add nothing; their empty layouts hold the place so that index n
// still means closing record n.
inline constexpr std::array<Layout, 8> kClosingAdded = {
    kClosing0Added, kClosing1Added, Layout{}, kClosing3Added, Layout{}, kClosing5Added, Layout{}, Layout{},
};

// `serial_number`, `firmware_version` and `log_version` are also keys of opening layouts, so on
// merging this record replaces closing values that arrived before it.
inline constexpr FieldRow kFinalLayout[] = {
    {2, 4, K::Hex, "serial_number"},
    {9, 1, K::U8, "checksum"},
    {10, 1, K::U8, "firmware_version"},
    {12, 1, K::U8, "log_version"},
    {13, 1, K::Product, "product"},
};

// The value tables; an index past the end gives the fallback.
inline constexpr std::string_view kComputerModeNames[] = {"CC/BO", "OC Tec", "Gauge",   "PPO2 Display",
                                                          "SC/BO", "CC/BO 2", "OC Rec", "Freedive"};
// Entry 0 reads the same as the fallback, so only `battery_type_id` tells a stored 0 from an index
// past the end, such as 6.
inline constexpr std::string_view kBatteryTypeNames[] = {"Unknown",   "1.5V Alkaline", "1.5V Lithium",
                                                         "1.2V NiMH", "3.6V Saft",     "3.7V Li-Ion"};
// The position is the stored byte: 11 is "Polish" and 12 already gives the fallback. New names
// belong at the end, since inserting one would rename those after it.
inline constexpr std::string_view kLanguageNames[] = {"English", "Chinese", "Japanese", "Korean",
                                                      "Russian", "French",  "German",   "Spanish",
                                                      "Italian", "Traditional Chinese", "Portuguese", "Polish"};
// An empty name is null.
inline constexpr std::string_view kProductNames[] = {"Pursuit", "",          "Predator", "Petrel",
                                                     "Nerd",    "Perdix",    "Perdix AI", "Nerd 2",
                                                     "Teric",   "Peregrine", "Petrel 3",  "Perdix 2"};

}  // namespace benthorix::computers::shearwater
