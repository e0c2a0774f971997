/*
 * Checks the download steps against exact bytes and through one whole sequence of replies and
 * control frames. The sequence test keeps one state and one handle throughout, so its order
 * matters: a refusal, a registration that comes too early, the grant, then registrations and
 * closes that rely on that grant.
 */
#include "computers/garmin/protocol/filesync_download.hpp"

#include <gtest/gtest.h>

namespace benthorix::computers::garmin::protocol {
namespace {

TEST(FileSyncDownloadRequest, WrapsTheRawEntryWithBothLengthPrefixes) {
  FileSyncEntry entry;
  for (std::uint8_t i = 0; i < 20; ++i) entry.raw_entry.push_back(static_cast<std::uint8_t>(0x30 + i));
  // DA 02 is the tag of field 43, length-delimited: 43 * 8 + 2 = 346 as a varint. The inner length
  // 0x1E is 2 + 20 + 8 = 30, for the entry's prefix, the entry and the fixed fields; the outer
  // 0x20 adds the inner prefix of 2.
  Bytes expected = {0xDA, 0x02, 0x20, 0x0A, 0x1E, 0x0A, 0x14};
  expected.insert(expected.end(), entry.raw_entry.begin(), entry.raw_entry.end());
  expected.insert(expected.end(), {0x10, 0x18, 0x18, 0x00, 0x20, 0x00, 0x28, 0x0F});
  EXPECT_EQ(build_filesync_download_request(entry), expected);
  EXPECT_EQ(build_start_packet(5, 0x12345678), (Bytes{5, 0, 0, 0x78, 0x56, 0, 0}));
}

TEST(FileSyncDownloadSteps, GrantRegistrationAndClose) {
  FileSyncDownloadState state;
  std::optional<std::uint8_t> handle;
  EXPECT_EQ(take_download_reply(state, ListingPage{}), false);
  EXPECT_EQ(take_download_reply(state, DownloadGrant{3, 9}).error(), "File refused (status 3)");
  EXPECT_FALSE(state.is_granted);
  // A data-service answer before the grant sets the handle and fails.
  EXPECT_EQ(take_download_control_frame(state, RegisterResponse{0x2018, 0, 6, true}, handle).error(),
            "Transfer granted before a file handle");
  EXPECT_EQ(handle, 6);
  EXPECT_EQ(take_download_reply(state, DownloadGrant{0, 0x0A0B}), true);
  EXPECT_TRUE(state.is_registration_requested);

  struct Case {
    ControlFrame frame;
    DownloadControlAction action;
  };
  // Run in order on the granted state. The refused and the unaccepted registration leave the
  // handle alone, and the start packets carry 0x0A0B low byte first.
  const Case cases[] = {
      {RegisterResponse{0x2018, 1, 7, true}, IgnoreFrame{}},
      {RegisterResponse{0x3018, 0, 7, true}, IgnoreFrame{}},
      {RegisterResponse{0x4018, 0, 7, true}, WriteStartPacket{{7, 0, 0, 0x0B, 0x0A, 0, 0}}},
      {RegisterResponse{0xE018, 0, 8, true}, WriteStartPacket{{8, 0, 0, 0x0B, 0x0A, 0, 0}}},
      {CloseFrame{0x4018}, IgnoreFrame{}},
      {CloseAllResponse{}, IgnoreFrame{}},
      {CloseFrame{0x2018}, StreamClosed{}},
  };
  for (const auto& c : cases) EXPECT_EQ(take_download_control_frame(state, c.frame, handle), c.action);
  EXPECT_EQ(handle, 8);

  // With no grant taken, no registration was requested, so the same close is ignored.
  FileSyncDownloadState fresh;
  EXPECT_EQ(take_download_control_frame(fresh, CloseFrame{0x2018}, handle), DownloadControlAction(IgnoreFrame{}));
}

TEST(FileSyncDownloadSteps, TheFirstDataPacketIsDiscarded) {
  FileSyncDownloadState state;
  take_data_packet(state, DataPacket{{1, 2}});
  take_data_packet(state, DataPacket{{3}});
  take_data_packet(state, DataPacket{{4, 5}});
  EXPECT_EQ(state.compressed, (Bytes{3, 4, 5}));
}

}  // namespace
}  // namespace benthorix::computers::garmin::protocol
