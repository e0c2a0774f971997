/*
 * Pins the file services' parsers and builders to hand-written bytes, so a change in a tag, a
 * length or a byte order shows up here. Small helpers assemble the protobuf entries, directory
 * records and transfer chunks that the parsers then read back. The reassembly and legacy transfer
 * tests carry one state through several calls, so their steps depend on the ones before.
 */
#include "computers/garmin/protocol/filesync.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "computers/garmin/crc16.hpp"
#include "computers/garmin/protocol/protobuf.hpp"

namespace benthorix::computers::garmin::protocol {
namespace {

// Two fixed64 zeros: tag 0x09 is field 1, tag 0x11 is field 2, each followed by 8 bytes. The 18
// bytes in all are the length 0x12 seen in the requests.
const Bytes kS = {0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0, 0, 0, 0, 0, 0, 0, 0};

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(FileSyncListRequest, FirstAndPagedRequestsAreTheKnownBytes) {
  // The lengths nest: each S with its prefix takes 20 bytes, two make 40 (0x28), the prefix of
  // field 9 makes 42 (0x2A), and the 3 bytes for field 43 bring the total to 45.
  const Bytes first = concat({{0xDA, 0x02, 0x2A, 0x4A, 0x28, 0x22, 0x12}, kS, {0x2A, 0x12}, kS});
  EXPECT_EQ(first.size(), 45u);
  // An unpaged request leaves the offset field out instead of sending a 0.
  EXPECT_EQ(build_filesync_list_request(false, 0), first);
  // The offset adds the two bytes 10 64, so both outer lengths grow by 2.
  EXPECT_EQ(build_filesync_list_request(true, 100),
            concat({{0xDA, 0x02, 0x2C, 0x4A, 0x2A, 0x10, 0x64, 0x22, 0x12}, kS, {0x2A, 0x12}, kS}));
}

TEST(TunnelChunk, ParsesTheHeaderAndClampsTheAnnouncedLength) {
  // Little-endian header of 14 bytes: id 7, offset 0xC8 = 200, total 0x0226 = 550, then an
  // announced chunk length of 0xFFFFFFFF, of which only the 2 bytes present are kept.
  const Bytes payload = {0x07, 0x00, 0xC8, 0, 0, 0, 0x26, 0x02, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB};
  const auto chunk = parse_tunnel_chunk(payload);
  ASSERT_TRUE(chunk.has_value());
  EXPECT_EQ(chunk->request_id, 7);
  EXPECT_EQ(chunk->data_offset, 200u);
  EXPECT_EQ(chunk->total_length, 550u);
  EXPECT_EQ(chunk->chunk, (Bytes{0xAA, 0xBB}));
  // One byte under the header size.
  EXPECT_EQ(parse_tunnel_chunk(Bytes(13, 0)).error(), "Protobuf tunnel payload too short");
  const Bytes built = build_tunnel_payload(0x1234, Bytes{1, 2, 3});
  // Total and chunk length are both 3, since the host sends the message in a single chunk.
  EXPECT_EQ(built, (Bytes{0x34, 0x12, 0, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 1, 2, 3}));
}

TEST(ReassembleChunks, CollectsInOrderRestartsAtZeroAndIgnoresGaps) {
  const auto chunk = [](std::uint32_t offset, std::uint32_t total, std::size_t length, std::uint8_t fill) {
    return TunnelChunk{1, offset, total, Bytes(length, fill)};
  };
  ChunkCollector collector;
  EXPECT_FALSE(reassemble_chunks(collector, chunk(0, 550, 200, 1)));
  EXPECT_FALSE(reassemble_chunks(collector, chunk(300, 550, 100, 9)));  // a gap: ignored
  EXPECT_EQ(collector.collected.size(), 200u);
  EXPECT_FALSE(reassemble_chunks(collector, chunk(200, 550, 200, 2)));
  // 400 + 200 passes the total of 550, so the message is cut there and only 150 bytes of this
  // chunk count.
  const auto message = reassemble_chunks(collector, chunk(400, 550, 200, 3));  // 50 bytes too many
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->size(), 550u);
  EXPECT_EQ((*message)[199], 1);
  EXPECT_EQ((*message)[200], 2);
  EXPECT_EQ((*message)[549], 3);
  // Completion clears the collector, which makes it ready for the next exchange.
  EXPECT_TRUE(collector.collected.empty());
  EXPECT_EQ(collector.expected_total, 0u);

  // Left unfinished at 5 of 10 bytes; the next chunk at offset 0 drops these bytes and replaces
  // the total with 3.
  EXPECT_FALSE(reassemble_chunks(collector, chunk(0, 10, 5, 4)));
  const auto restarted = reassemble_chunks(collector, chunk(0, 3, 3, 5));
  EXPECT_EQ(restarted, Bytes(3, 5));
  // Without a chunk at 0 there is no expected total: nothing is ever complete.
  EXPECT_FALSE(reassemble_chunks(collector, chunk(0, 0, 4, 6)));
  // Offset 4 does match the count collected, but a total of 0 still never completes.
  EXPECT_FALSE(reassemble_chunks(collector, chunk(4, 0, 4, 6)));
}

// Encodes an entry with the wire types the parser has to handle: key_a as fixed64, key_b as a
// varint, size as fixed32 and the nested id and type length-delimited. The code is written as a
// single varint byte, so it must stay below 128.
Bytes entry_bytes(std::uint64_t key_a, std::uint64_t key_b, const std::string& name, std::uint32_t code, std::uint32_t size) {
  Bytes id = {0x09};
  for (int i = 0; i < 8; ++i) id.push_back(static_cast<std::uint8_t>(key_a >> (8 * i)));
  id.push_back(0x10);
  // Base-128 varint, low 7 bits first, with the high bit set while more follows: 300 becomes AC
  // 02. The exit test comes after the push, so 0 still gives one byte.
  for (std::uint64_t v = key_b; ; v >>= 7) {
    id.push_back(static_cast<std::uint8_t>((v & 0x7F) | (v >= 0x80 ? 0x80 : 0)));
    if (v < 0x80) break;
  }
  Bytes type;
  write_protobuf_field(type, 2, Bytes(name.begin(), name.end()));
  type.insert(type.end(), {0x18, static_cast<std::uint8_t>(code)});
  Bytes entry;
  write_protobuf_field(entry, 1, id);
  write_protobuf_field(entry, 2, type);
  entry.insert(entry.end(), {0x1D});  // field 3 as fixed32
  for (int i = 0; i < 4; ++i) entry.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  // Field 4 with the value 9, then field 5 with the value 5.
  entry.insert(entry.end(), {0x20, 0x09, 0x28, 0x05});
  return entry;
}

TEST(FileSyncEntry, ReadsKeysTypeSizeAndField5) {
  const Bytes raw = entry_bytes(0x4242'0000'0000'0001ull, 300, "FIT_TYPE_4", 4, 70000);
  const FileSyncEntry entry = parse_filesync_entry(raw);
  EXPECT_EQ(entry.raw_entry, raw);
  EXPECT_EQ(entry.key_a, 0x4242'0000'0000'0001ull);
  EXPECT_EQ(entry.key_b, 300u);
  EXPECT_EQ(entry.type_name, "FIT_TYPE_4");
  EXPECT_EQ(entry.type_code, 4u);
  EXPECT_EQ(entry.size, 70000u);
  EXPECT_EQ(entry.entry_field_5, 5u);
  // A later field overwrites, a length-prefixed number counts as 0, damage ends the reading.
  Bytes patched = raw;
  // 1A 01 07 gives field 3 as a length-delimited value, so size turns 0. 28 06 overwrites field 5.
  // 2F is field 5 with wire type 7, which protobuf does not define, so reading stops and the final
  // 28 08 has no effect.
  patched.insert(patched.end(), {0x1A, 0x01, 0x07, 0x28, 0x06, 0x2F, 0x28, 0x08});
  const FileSyncEntry later = parse_filesync_entry(patched);
  EXPECT_EQ(later.size, 0u);
  EXPECT_EQ(later.entry_field_5, 6u);
}

TEST(FileSyncEntry, ReplacesMalformedUtf8) {
  // The literal is split because a hex escape takes every hex digit after it, and b is one.
  EXPECT_EQ(decode_utf8_lossy(Bytes{'a', 0xFF, 'b'}), "a\xEF\xBF\xBD" "b");
  // A sequence cut short becomes one replacement, and the byte that broke it is kept.
  EXPECT_EQ(decode_utf8_lossy(Bytes{0xE2, 0x86, 'x'}), "\xEF\xBF\xBDx");
  EXPECT_EQ(decode_utf8_lossy(Bytes{0xC3, 0xA9}), "\xC3\xA9");
  // ED A0 80 would encode a surrogate, which UTF-8 forbids; each of its bytes is replaced
  // separately.
  EXPECT_EQ(decode_utf8_lossy(Bytes{0xED, 0xA0, 0x80}), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(FileSyncResponse, TellsTheFormsApart) {
  const Bytes entry = entry_bytes(5, 6, "", 0, 4000);
  Bytes page;
  write_protobuf_field(page, 4, entry);
  write_protobuf_field(page, 4, entry_bytes(7, 8, "X", 1, 1));
  // Field 3 comes after the entries here, so the page has to be read to its end.
  page.insert(page.end(), {0x18, 0x01});
  const auto listing = parse_filesync_response(wrap_in_field43(10, page));
  ASSERT_TRUE(std::holds_alternative<ListingPage>(listing));
  EXPECT_EQ(std::get<ListingPage>(listing).entries.size(), 2u);
  EXPECT_EQ(std::get<ListingPage>(listing).entries[0].key_a, 5u);
  EXPECT_EQ(std::get<ListingPage>(listing).field_3, 1u);

  EXPECT_EQ(parse_filesync_response(wrap_in_field43(2, Bytes{0x08, 0x03, 0x18, 0x2A})), FileSyncReply(DownloadGrant{3, 42}));
  // An empty grant message reads as status 0, which take_download_reply accepts as granted.
  EXPECT_EQ(parse_filesync_response(wrap_in_field43(2, Bytes{})), FileSyncReply(DownloadGrant{0, 0}));
  EXPECT_EQ(parse_filesync_response(wrap_in_field43(12, entry)), FileSyncReply(SingleEntry{parse_filesync_entry(entry)}));
  // A field inside 43 that matches no known form still counts as a reply, though an empty one.
  EXPECT_EQ(parse_filesync_response(wrap_in_field43(7, Bytes{1})), FileSyncReply(EmptyReply{}));
  EXPECT_EQ(parse_filesync_response(Bytes{0x08, 0x01}), FileSyncReply(NoReply{}));
  EXPECT_EQ(parse_filesync_response(Bytes{0xD8, 0x02, 0x01}), FileSyncReply(NoReply{}));  // 43 as a varint
  // A field before 43 that is damaged hides it.
  EXPECT_EQ(parse_filesync_response(concat({{0x0A, 0x7F}, wrap_in_field43(2, Bytes{})})), FileSyncReply(NoReply{}));
}

TEST(SelectDiveFiles, FitType4OrUnnamedAndLargeEnough) {
  struct Case {
    std::string name;
    std::uint32_t size;
    bool is_dive;
  };
  // The size limit applies just to unnamed entries, with 3000 itself included. The type name has
  // to match exactly: a trailing space or a further digit rules a file out at any size.
  const Case cases[] = {
      {"", 2999, false}, {"", 3000, true}, {"FIT_TYPE_4", 1, true}, {"FIT_TYPE_4 ", 5000, false}, {"FIT_TYPE_40", 9000, false},
  };
  for (const auto& c : cases) {
    FileSyncEntry entry;
    entry.type_name = c.name;
    entry.size = c.size;
    EXPECT_EQ(select_dive_files({entry}).size(), c.is_dive ? 1u : 0u) << c.name << " " << c.size;
  }
}

TEST(ListingLines, SpanHistogramAndWarning) {
  const auto entry = [](std::uint64_t key_a, std::uint32_t code, std::string name) {
    FileSyncEntry e;
    e.key_a = key_a;
    e.type_code = code;
    e.type_name = std::move(name);
    return e;
  };
  // The high half of key_a holds FIT seconds, which start 631065600 seconds after the Unix epoch:
  // 1068934400 becomes 1700000000. The top byte of that value is 63, the first number of its
  // bucket.
  const std::vector<FileSyncEntry> listed = {entry(1068934400ull << 32, 4, "FIT_TYPE_4"), entry(0x0100'0000'0000'0000ull, 0, ""),
                                             entry(1068934500ull << 32, 4, "FIT_TYPE_4")};
  // Newest first, while the span in the line still runs from the earliest to the latest time.
  const std::vector<FileSyncEntry> dives = {listed[2], listed[0]};
  EXPECT_EQ(listing_summary_line(listed, dives),
            "[garmin] listing: 3 file(s) \u2192 2 dive(s); dive time span unix Some(1700000000)..Some(1700000100); "
            "buckets (id1_top, code, named)\u2192count: {(1, 0, false): 1, (63, 4, true): 2}");
  EXPECT_EQ(listing_summary_line({}, {}),
            "[garmin] listing: 0 file(s) \u2192 0 dive(s); dive time span unix None..None; buckets (id1_top, code, named)\u2192count: {}");
  EXPECT_EQ(listing_warning_line(10, 1),
            "[garmin] only 1 dive(s) from 10 files \u2014 dive classification may be off; see the bucket histogram above");
  // Both limits are strict: 4 files are too few to warn about, and 2 dives are enough.
  EXPECT_FALSE(listing_warning_line(4, 0));
  EXPECT_FALSE(listing_warning_line(10, 2));
}

TEST(LegacyDirectory, RecordsAndDiveSelection) {
  Bytes directory;
  // Appends one 16-byte record, little-endian: 02 01 reads as 0x0102 and 10 27 00 00 as 10000. The
  // byte 0xEE has no counterpart in the parsed entry expected below.
  const auto record = [&](std::uint16_t index, std::uint8_t type, std::uint8_t sub, std::uint32_t time) {
    directory.insert(directory.end(), {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), type, sub,
                                       0x02, 0x01, 0xEE, 0x40, 0x10, 0x27, 0, 0});
    for (int i = 0; i < 4; ++i) directory.push_back(static_cast<std::uint8_t>(time >> (8 * i)));
  };
  record(1, 128, 4, 100);
  // The newest record, but its sub type 5 keeps it out of the dives.
  record(2, 128, 5, 300);
  record(3, 128, 4, 200);
  const auto records = parse_legacy_directory(directory);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0], (LegacyDirectoryEntry{1, 128, 4, 0x0102, 0x40, 10000, 100}));
  const auto dives = legacy_dive_files(*records);
  ASSERT_EQ(dives.size(), 2u);
  EXPECT_EQ(dives[0].file_index, 3);
  EXPECT_EQ(dives[1].file_index, 1);
  // 40 bytes are two records and a half; the whole directory fails and no records are returned.
  EXPECT_EQ(parse_legacy_directory(Bytes(40, 0)).error(), "Directory length 40 is not a multiple of 16");
}

TEST(LegacyTransferSteps, ResponsesAndChunks) {
  EXPECT_EQ(build_download_request(0x0102), (Bytes{0x02, 0x01, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
  // 8C 13 is 5004 and E8 03 is 1000, both low byte first.
  EXPECT_EQ(build_chunk_acknowledgement(1000), (Bytes{0x8C, 0x13, 0, 0, 0xE8, 0x03, 0, 0}));
  struct Case {
    Bytes payload;
    std::string error;
  };
  // 8A 13 is 5002. A third byte of 3 is a rejection, while 0 and 6 go on to the download status in
  // the fourth byte, which has to be 0 for the transfer to start.
  const Case responses[] = {
      {{0x8A, 0x13}, "Response payload too short"},
      {{0x8A, 0x13, 3, 0, 0, 0, 0, 0}, "Download request rejected (status 3)"},
      {{0x8A, 0x13, 0, 0}, "Download status payload too short"},
      {{0x8A, 0x13, 6, 2, 0, 0, 0, 0}, "Download not ready (download status 2)"},
  };
  for (const auto& c : responses) {
    FileTransferState state;
    const auto taken = take_transfer_response(state, c.payload);
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error(), c.error);
  }
  FileTransferState state;
  EXPECT_TRUE(take_transfer_response(state, Bytes{0xA0, 0x13, 9}).has_value());  // 5024: ignored
  EXPECT_FALSE(state.is_size_known);
  ASSERT_TRUE(take_transfer_response(state, Bytes{0x8A, 0x13, 0, 0, 6, 0, 0, 0}).has_value());
  EXPECT_EQ(state.size, 6u);

  // A chunk payload is 7 header bytes, one 0 followed by the CRC and the offset in little-endian,
  // and then the data.
  const auto chunk = [](std::uint16_t crc, std::uint32_t offset, Bytes data) {
    Bytes p = {0, static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8)};
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
    p.insert(p.end(), data.begin(), data.end());
    return p;
  };
  const Bytes a = {1, 2, 3}, b = {4, 5, 6};
  const std::uint16_t crc_a = crc16(a);
  // The CRC runs over the whole file, so the second chunk's value continues from the first.
  const std::uint16_t crc_b = crc16(b, crc_a);
  // One byte short of the header.
  EXPECT_EQ(take_transfer_chunk(state, Bytes(6, 0)).error(), "FileTransferData payload too short");
  EXPECT_EQ(take_transfer_chunk(state, chunk(crc_a, 400, a)).error(), "Chunk offset mismatch: expected 0, got 400");
  EXPECT_EQ(take_transfer_chunk(state, chunk(crc_a, 0, a)).value(), 3u);
  EXPECT_FALSE(state.is_done);
  // The CRC field is the only thing wrong. As a failed chunk changes neither the bytes nor the
  // running CRC, the same data passes at the same offset further down.
  EXPECT_EQ(take_transfer_chunk(state, chunk(0x0BAD, 3, b)).error(),
            fmt::format("Chunk CRC mismatch at offset 3: expected 0x0bad, computed {:#06x}", crc_b));
  EXPECT_EQ(state.received, a);
  // The 6 bytes received reach the announced size, which ends the transfer.
  EXPECT_EQ(take_transfer_chunk(state, chunk(crc_b, 3, b)).value(), 6u);
  EXPECT_TRUE(state.is_done);

  // With no response taken, size is still 0, so an empty chunk with CRC 0 already completes the
  // transfer.
  FileTransferState unsized;
  EXPECT_EQ(take_transfer_chunk(unsized, chunk(0, 0, {})).value(), 0u);
  EXPECT_TRUE(unsized.is_done);
  FileTransferState empty;
  ASSERT_TRUE(take_transfer_response(empty, Bytes{0x8A, 0x13, 0, 0, 0, 0, 0, 0}).has_value());
  EXPECT_TRUE(empty.is_done);
}

}  // namespace
}  // namespace benthorix::computers::garmin::protocol
