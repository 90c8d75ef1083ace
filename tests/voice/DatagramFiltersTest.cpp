/*
 * Checks the datagram filters voice goes through. The send side packs each frame together with a
 * few earlier ones, each as a varint sequence number, a length and the frame's bytes, and the hash
 * filter puts a 32-byte SHA-256 tag in front. The receive side checks the tag, then delivers each
 * frame once per sender and in order, copes with restarts of the numbering and stops at damage in
 * a body. Helpers build the body a sender would write for given sequence numbers, with frames
 * whose bytes repeat their own number, so each delivered frame shows which one it is.
 */
#include "voice/DatagramErrorCorrectionReceiveFilter.h"
#include "voice/DatagramErrorCorrectionSendFilter.h"
#include "voice/DatagramHashSHA256ReceiveFilter.h"
#include "voice/DatagramHashSHA256SendFilter.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace kit::streamer;

namespace {

using Bytes = std::vector<std::uint8_t>;

Packet rawPacket(const Bytes& bytes, const std::string& sender = "peer") {
    Packet packet;
    packet.sender = sender;
    packet.data = Packet::makeData(bytes);
    return packet;
}

Bytes bytesOf(const Packet& packet) {
    return Bytes(packet.bytes(), packet.bytes() + packet.size());
}

// A frame whose bytes say which frame it is.
Bytes frame(std::uint64_t number, std::size_t size = 3) {
    // The number is cut to one byte, so frame 300 is filled with 44.
    return Bytes(size, static_cast<std::uint8_t>(number));
}

// The body the sender writes for the given frames: sequence, length, bytes for each.
Bytes body(const std::vector<std::uint64_t>& sequences, std::size_t frameSize = 3) {
    Bytes out;
    for (auto sequence : sequences) {
        // Seven bits at a time, lowest first, with the top bit set while more follow: 300 gives
        // 0x2C | 0x80 = 0xAC, then 300 >> 7 = 0x02.
        for (std::uint64_t value = sequence;; value >>= 7) {
            out.push_back(static_cast<std::uint8_t>((value & 0x7F) | (value >= 0x80 ? 0x80 : 0)));
            if (value < 0x80) {
                break;
            }
        }
        // A single length byte reads the same as the varint form only below 128; callers here use
        // 3 and 80.
        out.push_back(static_cast<std::uint8_t>(frameSize));
        const Bytes bytes = frame(sequence, frameSize);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::vector<Bytes> deliver(DatagramErrorCorrectionReceiveFilter& receiver, const Bytes& datagramBody,
                           const std::string& sender = "peer") {
    std::vector<Bytes> frames;
    for (const auto& packet : receiver.filter(rawPacket(datagramBody, sender))) {
        // Each delivered frame must be raw and keep the datagram's sender.
        EXPECT_EQ(packet.format, PacketFormat::Raw);
        EXPECT_EQ(packet.sender, sender);
        frames.push_back(bytesOf(packet));
    }
    return frames;
}

std::vector<Bytes> frames(const std::vector<std::uint64_t>& numbers) {
    std::vector<Bytes> out;
    for (auto number : numbers) {
        out.push_back(frame(number));
    }
    return out;
}

} // namespace

TEST(DatagramErrorCorrectionSendFilter, FramesFiveToEightOfEightyBytes) {
    // 3 earlier frames ride with each new one, and 2000 bytes is the largest frame accepted.
    DatagramErrorCorrectionSendFilter sender(3, 2000);
    DatagramHashSHA256SendFilter tagger;
    PacketList datagrams;
    for (std::uint64_t number = 0; number <= 8; ++number) {
        auto bodies = sender.filter(rawPacket(frame(number, 80)));
        ASSERT_EQ(bodies.size(), 1u);
        datagrams = tagger.filter(bodies.front());
    }
    ASSERT_EQ(datagrams.size(), 1u);
    const Bytes datagram = bytesOf(datagrams.front());
    // Each entry is 1 sequence byte, 1 length byte and 80 bytes, so four make 328, and the tag in
    // front brings 360.
    ASSERT_EQ(datagram.size(), 360u);
    const Bytes expectedBody = body({5, 6, 7, 8}, 80);
    ASSERT_EQ(expectedBody.size(), 328u);
    EXPECT_EQ(Bytes(datagram.begin() + 32, datagram.end()), expectedBody);
    // Right after the tag: sequence 5, then length 80 as 0x50.
    EXPECT_EQ(datagram[32], 0x05);
    EXPECT_EQ(datagram[33], 0x50);
}

TEST(DatagramErrorCorrectionSendFilter, HistoryKeepsTheNewestFourAndSkipsOversizedFrames) {
    DatagramErrorCorrectionSendFilter sender(3, 2000);
    PacketList last;
    for (std::uint64_t number = 0; number < 5; ++number) {
        last = sender.filter(rawPacket(frame(number)));
    }
    EXPECT_EQ(bytesOf(last.front()), body({1, 2, 3, 4}));
    EXPECT_EQ(last.front().format, PacketFormat::Raw);

    // 2001 bytes is one over the 2000 limit, so nothing is sent.
    EXPECT_TRUE(sender.filter(rawPacket(Bytes(2001, 9))).empty());
    // The refused frame used no number: the next frame is 5.
    EXPECT_EQ(bytesOf(sender.filter(rawPacket(frame(5))).front()), body({2, 3, 4, 5}));
}

TEST(DatagramErrorCorrectionSendFilter, SequencesPastOneByteUseLongerIntegers) {
    // With no earlier frames a datagram carries only its own frame; 301 calls number the last one
    // 300, whatever its bytes.
    DatagramErrorCorrectionSendFilter sender(0, 2000);
    PacketList last;
    for (int number = 0; number <= 300; ++number) {
        last = sender.filter(rawPacket(frame(300)));
    }
    EXPECT_EQ(bytesOf(last.front()), body({300}));
    EXPECT_EQ(bytesOf(last.front())[0], 0xAC);
    EXPECT_EQ(bytesOf(last.front())[1], 0x02);
}

TEST(DatagramErrorCorrectionReceiveFilter, DeliversEachFrameOnceInOrder) {
    DatagramErrorCorrectionReceiveFilter receiver(2000);
    EXPECT_EQ(deliver(receiver, body({0})), frames({0}));
    // Once frame 0 is delivered, a datagram repeating it gives only what is new.
    EXPECT_EQ(deliver(receiver, body({0, 1})), frames({1})) << "frame 0 must come once";
    EXPECT_EQ(deliver(receiver, body({0, 1, 2})), frames({2}));
    EXPECT_EQ(deliver(receiver, body({1, 2, 3, 4})), frames({3, 4}));
    // Datagrams 5 and 6 lost: 7 brings 5, 6 and 7.
    EXPECT_EQ(deliver(receiver, body({4, 5, 6, 7})), frames({5, 6, 7}));
    EXPECT_TRUE(deliver(receiver, body({4, 5, 6, 7})).empty()) << "a repeated datagram delivers nothing";
}

TEST(DatagramErrorCorrectionReceiveFilter, RestartsOfTheSendersNumbering) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> before; // delivered first
        std::vector<std::uint64_t> datagram;
        std::vector<std::uint64_t> expected;
    };
    // The cases set the edges: a frame 101 below the newest delivered restarts the numbering,
    // while 100 below is dropped as late. A datagram beginning at 0 whose newest frame lies 16 or
    // more below restarts it, while 15 below is an old copy. The 16 rule needs a datagram
    // beginning at 0, as 30 and 31 after 50 show.
    const std::vector<Case> cases = {
        {"101 below the last frame restarts", {500}, {399, 400}, {399, 400}},
        {"100 below is a late frame", {500}, {400}, {}},
        {"a late frame leaves the numbering where it was", {500}, {450, 501}, {501}},
        {"a sender beginning again at 0", {50}, {0}, {0}},
        {"a sender beginning again, first datagrams lost", {50}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"a late copy of an early datagram", {10}, {0, 1, 2}, {}},
        {"16 past the datagram's newest frame: begun again", {19}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"15 past the datagram's newest frame: a late copy", {18}, {0, 1, 2, 3}, {}},
        {"a late frame not at the start", {50}, {30, 31}, {}},
    };
    for (const auto& c : cases) {
        // A fresh receiver for each case, so no numbering carries over.
        DatagramErrorCorrectionReceiveFilter receiver(2000);
        deliver(receiver, body(c.before));
        EXPECT_EQ(deliver(receiver, body(c.datagram)), frames(c.expected)) << c.what;
    }
}

TEST(DatagramErrorCorrectionReceiveFilter, DamagedBodiesDeliverWhatCameBeforeTheDamage) {
    const Bytes good = body({0, 1});
    struct Case {
        const char* what;
        Bytes datagram;
        std::vector<std::uint64_t> expected;
    };
    // Frame 0, then sequence 1 with length 0, then a whole frame 2 that must not be reached.
    Bytes zeroLength = body({0});
    zeroLength.insert(zeroLength.end(), {0x01, 0x00});
    const Bytes afterZero = body({2});
    zeroLength.insert(zeroLength.end(), afterZero.begin(), afterZero.end());
    // After frame 0 come sequence 1, a length whose varint 0xD1 0x0F reads 81 + 15 × 128 = 2001,
    // one over the receiver's 2000, and then that many bytes.
    Bytes overMaximum = body({0});
    overMaximum.insert(overMaximum.end(), {0x01, 0xD1, 0x0F}); // length 2001
    overMaximum.resize(overMaximum.size() + 2001, 7);
    Bytes truncated = good;
    // Frame 1 loses its last byte and is dropped; frame 0 before it is still delivered.
    truncated.pop_back();
    Bytes endlessInteger = body({0});
    // Twelve bytes with the continuation bit set carry 84 bits, more than a 64-bit sequence holds,
    // and the body ends with no final byte.
    endlessInteger.insert(endlessInteger.end(), 12, 0xFF);
    Bytes lengthMissing = body({0});
    // Sequence 1, and the body ends before its length.
    lengthMissing.push_back(0x01);

    const std::vector<Case> cases = {
        {"whole", good, {0, 1}},
        {"length 0 stops the parse", zeroLength, {0}},
        {"length over the maximum", overMaximum, {0}},
        {"last entry cut short", truncated, {0}},
        {"an integer that never ends", endlessInteger, {0}},
        {"sequence without length", lengthMissing, {0}},
        {"empty", Bytes{}, {}},
    };
    for (const auto& c : cases) {
        DatagramErrorCorrectionReceiveFilter receiver(2000);
        EXPECT_EQ(deliver(receiver, c.datagram), frames(c.expected)) << c.what;
    }
}

TEST(DatagramErrorCorrectionReceiveFilter, EachSenderHasItsOwnNumbering) {
    // One receiver for both: bob's 10 to 13 lie 30 to 33 below alice's 43 and do not begin at 0,
    // which one shared numbering would treat as late, so their delivery shows each sender is
    // counted apart.
    DatagramErrorCorrectionReceiveFilter receiver(2000);
    EXPECT_EQ(deliver(receiver, body({40, 41, 42, 43}), "alice"), frames({40, 41, 42, 43}));
    EXPECT_EQ(deliver(receiver, body({10, 11, 12, 13}), "bob"), frames({10, 11, 12, 13}));
    EXPECT_EQ(deliver(receiver, body({11, 12, 13, 14}), "bob"), frames({14}));
    EXPECT_EQ(deliver(receiver, body({41, 42, 43, 44}), "alice"), frames({44}));
}

TEST(DatagramHashSHA256Filters, TagIsCheckedBitForBit) {
    DatagramHashSHA256SendFilter tagger;
    DatagramHashSHA256ReceiveFilter checker;
    Packet input = rawPacket({1, 2, 3});
    input.samplesPerSecond = 8000; // other fields pass unchanged
    const Packet tagged = tagger.filter(input).front();
    // 32 bytes of tag in front of 3 bytes of data.
    ASSERT_EQ(tagged.size(), 35u);
    EXPECT_EQ(tagged.samplesPerSecond, 8000u);
    // SHA-256 of 01 02 03 begins 03 90 58 c6.
    EXPECT_EQ(Bytes(tagged.bytes(), tagged.bytes() + 4), (Bytes{0x03, 0x90, 0x58, 0xc6}));

    const auto passed = checker.filter(tagged);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_EQ(bytesOf(passed.front()), (Bytes{1, 2, 3}));
    EXPECT_EQ(passed.front().samplesPerSecond, 8000u);

    const Bytes whole = bytesOf(tagged);
    // Flips a bit in the tag's first and last bytes, in the first data byte and in the last byte;
    // each must be refused.
    for (std::size_t index : {std::size_t{0}, std::size_t{31}, std::size_t{32}, whole.size() - 1}) {
        Bytes flipped = whole;
        flipped[index] ^= 0x01;
        EXPECT_TRUE(checker.filter(rawPacket(flipped)).empty()) << "bit flipped at " << index;
    }
    // 32 bytes is a tag with no data after it, which is refused as well.
    EXPECT_TRUE(checker.filter(rawPacket(Bytes(whole.begin(), whole.begin() + 32))).empty()) << "tag alone";
    EXPECT_TRUE(checker.filter(rawPacket(Bytes(5, 0))).empty()) << "shorter than a tag";
}
