#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "computers/sim/sim_world.hpp"

// A simulated Shearwater dive computer: a peripheral of the simulated central that speaks the real
// frames. It is written apart from the host's protocol code, with its own SLIP, token packer and
// XOR chain, so that one mistake cannot hide on both sides.
namespace benthorix::computers::sim {

inline constexpr const char* kShearwaterServiceUuid = "FE25C237-0ECE-443C-B0AA-E02033E7029D";
inline constexpr const char* kShearwaterCharacteristicUuid = "27B7570B-359E-45A3-91BB-CF7E70049BD2";

// The dive computer's stored data: manifest blocks and dive logs.
struct ShearwaterContents {
  // The payload of manifest block n at index n - 1 (32-byte entries, other chunks, a short tail);
  // a later block is answered with an empty payload.
  std::vector<ble::Bytes> manifest_blocks;
  // Each dive's 32-byte records, by bytes 1-3 of its record address.
  std::map<std::array<std::uint8_t, 3>, std::vector<ble::Bytes>> dives;
  // The XOR-chained record stream is cut into blocks of this many bytes (records may span blocks).
  std::size_t dive_block_size = 96;
};

// How the simulated computer misbehaves; every knob is off by default.
struct ShearwaterKnobs {
  enum class InitAck { None, Immediate, Late };
  InitAck init_ack = InitAck::Immediate;  // late: after the host's 0.5 s settle
  std::optional<int> silent_from_block;   // no answer to RequestBlock k and later
  std::chrono::steady_clock::duration notification_delay{};  // before each notification
  std::optional<int> bad_header_block;     // that block's reply starts 01 FE
  std::optional<std::pair<int, std::uint8_t>> header_byte;  // raw header byte 2, 4 or 5 set to a value
  std::optional<int> trailing_bytes_block;  // C0 followed by two more bytes, then a lone C0
  std::optional<int> endless_block;         // notifications of that block never end in C0
  int endless_notifications = 40;
  std::optional<int> skip_pattern_block;    // the pattern 01 FF 04 00 75 10 82 before that block's reply
  bool endless_dive = false;                // every dive block is answered with data, never the end
  std::optional<std::string> refuse_writes;
  std::optional<std::string> refuse_subscriptions;
  std::size_t notification_size = 18;  // frame bytes per notification
};

class ShearwaterComputer final : public Gatt {
 public:
  explicit ShearwaterComputer(ShearwaterContents contents = {}, ShearwaterKnobs knobs = {})
      : contents_(std::move(contents)), knobs_(std::move(knobs)) {}

  void on_connect(PeripheralLink& link) override;
  void on_disconnect() override;
  ble::BleResult<> on_write(const std::string& characteristic, const std::string& service, const ble::Bytes& value,
                            PeripheralLink& link) override;
  ble::BleResult<> on_subscribe(const std::string& characteristic, const std::string& service) override;

  void set_knobs(ShearwaterKnobs knobs);
  void set_contents(ShearwaterContents contents);
  template <class Change>
  void change_knobs(Change change) {
    const std::lock_guard lock(mutex_);
    change(knobs_);
  }
  template <class Change>
  void change_contents(Change change) {
    const std::lock_guard lock(mutex_);
    change(contents_);
  }
  // Every frame the host wrote, as written.
  std::vector<ble::Bytes> frames() const;
  // The commands of the frames whose header and length checked out.
  std::vector<ble::Bytes> commands() const;

  // Sends a notification as it stands (the test's own bytes) after `delay`, while connected.
  void push_notification(ble::Bytes notification, std::chrono::steady_clock::duration delay = {});

  // The simulator's own encodings, exposed for its tests.
  static ble::Bytes pack_tokens(const ble::Bytes& bytes);
  static ble::Bytes xor_chain(const std::vector<ble::Bytes>& records);
  static ble::Bytes slip_escape(const ble::Bytes& bytes);

 private:
  enum class Mode { Idle, Manifest, Dive, Silent };
  void answer(const ble::Bytes& command, PeripheralLink& link);
  void reply(int block, const ble::Bytes& payload, PeripheralLink& link);
  void send(ble::Bytes frame_bytes, PeripheralLink& link, std::chrono::steady_clock::duration first_delay);

  mutable std::mutex mutex_;
  ShearwaterContents contents_;
  ShearwaterKnobs knobs_;
  Mode mode_ = Mode::Idle;
  PeripheralLink* link_ = nullptr;
  std::vector<ble::Bytes> dive_blocks_;
  std::vector<ble::Bytes> frames_;
  std::vector<ble::Bytes> commands_;
};

// A peripheral that advertises the Shearwater service and answers as `computer`.
inline Peripheral shearwater_peripheral(std::string address, std::string name,
                                        std::shared_ptr<ShearwaterComputer> computer) {
  return Peripheral{.address = std::move(address),
                    .name = std::move(name),
                    .rssi_by_cycle = {-58},
                    .services = {kShearwaterServiceUuid},
                    .gatt = std::move(computer)};
}

}  // namespace benthorix::computers::sim
