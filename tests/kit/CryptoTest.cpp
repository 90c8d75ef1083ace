/*
 * Checks the kit crypto helpers against fixed vectors and against each other: SHA-256 and its
 * 32-bit fold, AES-256-CBC with padding, MD5 as hex text, random draws, and the byte length of big
 * integers parsed from hex. The AES tests compare the one-shot encrypt and decrypt functions with
 * a cipher object that keeps its key and works in place on a caller's buffer, so the two paths
 * must agree byte for byte. Several tests run the same work on four threads and count mismatches
 * in an atomic, and one forks to compare random draws across processes.
 */
#include "kit/Aes256Cbc.h"
#include "kit/CBigInt.h"
#include "kit/Md5.h"
#include "kit/MemoryWriter.h"
#include "kit/Random.h"
#include "kit/Sha256.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns each pair of hex digits into one byte; a trailing odd digit is dropped because the loop
// needs two characters left.
Bytes fromHex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

TEST(Sha256, DigestAndPacketFoldOfAbc) {
    const kit::Sha256Digest digest = kit::sha256(std::string_view("abc"));
    EXPECT_EQ(Bytes(digest.begin(), digest.end()),
              fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    const std::string abc = "abc";
    kit::MemoryWriter writer;
    // The fold result goes through writeU32, which stores its lowest byte first, so the four
    // expected bytes fix both the value and its byte order in a packet.
    writer.writeU32(kit::sha256Fold({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}));
    EXPECT_EQ(Bytes(writer.bytes().begin(), writer.bytes().end()), (Bytes{0x49, 0x92, 0x4A, 0x5B}));
}

// Fixture with the key and IV of the test vector; ivSpan is static and takes any vector, so tests
// can pass altered IVs, and both helpers read exactly 32 or 16 bytes from the start of their
// vector.
class Aes256CbcTest : public testing::Test {
protected:
    // NIST SP 800-38A, F.2.5 CBC-AES256.Encrypt.
    const Bytes key = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f");

    kit::Aes256Cbc::Key keySpan() const { return kit::Aes256Cbc::Key(key.data(), 32); }
    static kit::Aes256Cbc::Iv ivSpan(const Bytes& bytes) { return kit::Aes256Cbc::Iv(bytes.data(), 16); }
};

TEST_F(Aes256CbcTest, FirstNistBlockAndPaddedLengths) {
    const Bytes block = fromHex("6bc1bee22e409f96e93d7e117393172a");
    const Bytes ciphertext = kit::Aes256Cbc::encrypt(keySpan(), ivSpan(iv), block);
    ASSERT_EQ(ciphertext.size(), 32u) << "a whole block of plaintext gets a whole block of padding";
    EXPECT_EQ(Bytes(ciphertext.begin(), ciphertext.begin() + 16),
              fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6"));

    // Padding always adds one to sixteen bytes, so the size is the next multiple of 16 strictly
    // above the length: 0 and 15 give 16, 16 and 17 give 32, and 38 gives 48.
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 38u}) {
        SCOPED_TRACE(length);
        const Bytes plaintext(length, 0x5A);
        const Bytes encrypted = kit::Aes256Cbc::encrypt(keySpan(), ivSpan(iv), plaintext);
        EXPECT_EQ(encrypted.size(), (length / 16 + 1) * 16);
        EXPECT_EQ(kit::Aes256Cbc::decrypt(keySpan(), ivSpan(iv), encrypted), plaintext);
    }
}

TEST_F(Aes256CbcTest, DecryptionRejectsBadLengthsAndPadding) {
    const Bytes valid = kit::Aes256Cbc::encrypt(keySpan(), ivSpan(iv), Bytes(20, 1));
    // valid is 32 bytes, 20 padded up; none of these prefixes is a nonzero multiple of 16, so each
    // must be refused.
    for (std::size_t length : {0u, 15u, 17u, 31u}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(
            kit::Aes256Cbc::decrypt(keySpan(), ivSpan(iv), Bytes(valid.begin(), valid.begin() + length)));
    }

    // The ciphertext of nothing is one block of sixteen 0x10 bytes. XORing the IV changes that plaintext byte
    // for byte, which sets up each padding case exactly.
    const Bytes empty = kit::Aes256Cbc::encrypt(keySpan(), ivSpan(iv), {});
    // In CBC the first plaintext block is the decrypted block XORed with the IV, so XORing IV byte
    // index with 0x10 ^ lastByte turns that plaintext byte from 0x10 into lastByte; index 15 with
    // 0x01 leaves a block that ends in a single padding byte.
    const auto decryptWith = [&](std::size_t index, std::uint8_t lastByte) {
        Bytes changed = iv;
        changed[index] ^= static_cast<std::uint8_t>(0x10 ^ lastByte);
        return kit::Aes256Cbc::decrypt(keySpan(), ivSpan(changed), empty);
    };
    EXPECT_FALSE(decryptWith(15, 0x00)) << "padding byte 0";
    EXPECT_FALSE(decryptWith(15, 0x11)) << "padding byte 17";
    // Index 0 changes only the first byte, to 0x11, while the last stays 0x10 and claims all
    // sixteen.
    EXPECT_FALSE(decryptWith(0, 0x11)) << "sixteen padding bytes that are not all 16";
    const auto onePaddingByte = decryptWith(15, 0x01);
    ASSERT_TRUE(onePaddingByte);
    // Only the final 0x01 is stripped, so the other fifteen bytes, still 0x10, come back as the
    // message.
    EXPECT_EQ(*onePaddingByte, Bytes(15, 0x10));
}

// A kept cipher serves message after message, each under its own IV, in place, from several threads; a
// message that fails to decrypt leaves nothing behind for the next one.
TEST_F(Aes256CbcTest, KeptCipherEncryptsAndDecryptsMessageAfterMessageInPlace) {
    kit::Aes256Cbc cipher(keySpan());
    const Bytes block = fromHex("6bc1bee22e409f96e93d7e117393172a");
    const Bytes otherIv = fromHex("f58c4c04d6e5f1ba779eabfb5f7bfbd6");
    // The first IV comes back after a different one, so any chaining state left over from the
    // previous message would change the ciphertext.
    for (const Bytes* messageIv : {&iv, &otherIv, &iv}) {
        Bytes buffer = block;
        // ciphertextSize of 16 is 32: the plaintext sits at the front of the buffer with room for
        // the padding block after it.
        buffer.resize(kit::Aes256Cbc::ciphertextSize(block.size()));
        ASSERT_EQ(cipher.encryptInPlace(ivSpan(*messageIv), buffer, block.size()), 32u);
        EXPECT_EQ(buffer, kit::Aes256Cbc::encrypt(keySpan(), ivSpan(*messageIv), block));
        Bytes damaged = buffer;
        // Flipping a bit of the last ciphertext block garbles the last plaintext block, padding
        // included, so the decrypt is refused; the intact buffer must still decrypt right after on
        // the same cipher.
        damaged.back() ^= 0x01;
        EXPECT_FALSE(cipher.decryptInPlace(ivSpan(*messageIv), damaged));
        // decryptInPlace returns the plaintext length and leaves the plaintext at the front of the
        // buffer.
        EXPECT_EQ(cipher.decryptInPlace(ivSpan(*messageIv), buffer), block.size());
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 16), block);
    }
    // Messages of several blocks, each under its own IV, match those of a fresh cipher.
    for (std::size_t length : {1000u, 37u, 0u, 5000u, 31u}) {
        SCOPED_TRACE(length);
        // Bytes vary with position and length, wrapping at 256, so a misplaced block shows; 0 and
        // 31 cover an empty message and one just short of two blocks.
        Bytes plaintext(length);
        for (std::size_t i = 0; i < length; ++i)
            plaintext[i] = static_cast<std::uint8_t>(i * 7 + length);
        // Each length gets its own IV, every byte the low byte of the length.
        const Bytes messageIv(16, static_cast<std::uint8_t>(length));
        Bytes buffer = plaintext;
        buffer.resize(kit::Aes256Cbc::ciphertextSize(length));
        cipher.encryptInPlace(ivSpan(messageIv), buffer, length);
        EXPECT_EQ(buffer, kit::Aes256Cbc::encrypt(keySpan(), ivSpan(messageIv), plaintext));
        EXPECT_EQ(cipher.decryptInPlace(ivSpan(messageIv), buffer), length);
        // Only the first length bytes are the message, so the buffer is cut to that before
        // comparing.
        buffer.resize(length);
        EXPECT_EQ(buffer, plaintext);
    }
    // A 16-byte plaintext needs 32 bytes of room; a buffer of only 16 throws std::length_error.
    Bytes tooSmall(16);
    EXPECT_THROW(cipher.encryptInPlace(ivSpan(iv), tooSmall, 16), std::length_error);

    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    // Four threads share the one cipher, each making 200 round trips of a 37-byte message filled
    // with its own thread number, so state crossing between calls would show as a wrong length or
    // wrong bytes.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            const Bytes plaintext(37, static_cast<std::uint8_t>(t));
            for (int i = 0; i < 200; ++i) {
                Bytes buffer = plaintext;
                buffer.resize(kit::Aes256Cbc::ciphertextSize(plaintext.size()));
                cipher.encryptInPlace(ivSpan(iv), buffer, plaintext.size());
                const auto size = cipher.decryptInPlace(ivSpan(iv), buffer);
                // Only the first 37 bytes are compared; the rest of the 48-byte buffer is padding
                // room.
                if (size != plaintext.size() ||
                    !std::equal(plaintext.begin(), plaintext.end(), buffer.begin()))
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

// Each thread keeps its own digest context; hashes on several threads at once stay right.
TEST(Sha256, DigestsOnSeveralThreadsAtOnce) {
    const Bytes expected = fromHex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    // Four threads of 500 digests each; any wrong digest bumps the atomic counter checked after
    // the joins.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const kit::Sha256Digest digest = kit::sha256(std::string_view("abc"));
                if (Bytes(digest.begin(), digest.end()) != expected)
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(Md5, LowerCaseHex) {
    // Both results must be exactly 32 lowercase hex digits; uppercase output fails the string
    // compare.
    EXPECT_EQ(kit::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(kit::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Random, DrawsDiffer) {
    std::array<std::uint8_t, 32> first{};
    std::array<std::uint8_t, 32> second{};
    kit::randomBytes(first);
    kit::randomBytes(second);
    // Two 32-byte draws, or two 64-bit draws, that match would mean the source repeated itself.
    EXPECT_NE(first, second);
    EXPECT_NE(kit::randomU64(), kit::randomU64());
}

// Small draws come from a pool of each thread; a forked child must not hand out the bytes its parent will.
TEST(Random, ForkedChildDrawsOtherBytesThanItsParent) {
    std::array<std::uint8_t, 16> warm{};
    kit::randomBytes(warm); // the pool now holds bytes that both processes would share after the fork
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // After the fork both processes hold copies of the same pool; the child sends its draw to the
    // parent through the pipe.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::array<std::uint8_t, 16> drawn{};
        kit::randomBytes(drawn);
        const bool written = write(fds[1], drawn.data(), drawn.size()) == static_cast<ssize_t>(drawn.size());
        // _exit ends the child at once, without returning into the test runner or running exit
        // handlers in the copied process; its exit code is not checked.
        _exit(written ? 0 : 1);
    }
    std::array<std::uint8_t, 16> parent{};
    kit::randomBytes(parent);
    std::array<std::uint8_t, 16> inChild{};
    // read blocks until the child has written its 16 bytes.
    EXPECT_EQ(read(fds[0], inChild.data(), inChild.size()), static_cast<ssize_t>(inChild.size()));
    int status = 0;
    waitpid(child, &status, 0);
    close(fds[0]);
    close(fds[1]);
    // Equal draws would mean the child handed out bytes from the pool it inherited.
    EXPECT_NE(parent, inChild);
}

TEST(CBigInt, SignificantByteLengthOfHexText) {
    // 514 hex digits are 257 bytes; the leading zero byte is not significant, leaving 256.
    const std::string modulus514 = "00" + std::string(512, 'c'); // a leading zero byte and a 2048-bit modulus
    const std::vector<std::pair<std::string, std::size_t>> valid = {
        {modulus514, 256}, {"010001", 3}, {"1", 1}, {"100", 2}, {"0", 0}, {"0000ff", 1}, {"AbCd", 2}};
    for (const auto& [hex, length] : valid) {
        SCOPED_TRACE(hex.substr(0, 12));
        const kit::CBigInt value = kit::CBigInt::fromHex(hex);
        EXPECT_TRUE(value.isValid());
        EXPECT_EQ(value.byteLength(), length);
    }
    // Signs, non-hex digits, spaces on either side and a 0x prefix all make the value invalid, as
    // does text with no digits, and an invalid value reports a length of 0.
    for (const char* hex : {"", "-1", "12G4", " 1", "0x10", "1 "}) {
        SCOPED_TRACE(hex);
        EXPECT_FALSE(kit::CBigInt::fromHex(hex).isValid());
        EXPECT_EQ(kit::CBigInt::fromHex(hex).byteLength(), 0u);
    }
}

} // namespace
