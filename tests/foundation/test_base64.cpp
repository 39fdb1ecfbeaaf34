/*
 * Tests the base64 encoder and decoders against the standard test vectors, single-value mapping,
 * null, empty and over-full inputs, and the capacity of both the Buffer and fixed-array forms. It
 * also compares encoding and decoding with the base64 and openssl command-line tools on seeded
 * random data.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/buffer.h"

namespace {

// Builds the string from data and len rather than from text, so decoded zero bytes are kept.
std::string decode_to_string(const char* text) {
    Buffer out;
    EXPECT_EQ(base64_decode(out, text), 1);
    return std::string(out.data, out.len);
}

// Output of a command run on a file of the given bytes.
std::string run_tool(const std::string& command, const std::vector<unsigned char>& bytes) {
    // mkstemp fills in the XXXXXX part with a unique name and creates the file, which the shell
    // then feeds to the tool's standard input.
    char name[] = "/tmp/brindle_b64_XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    std::string out;
    FILE* p = popen((command + " < " + name).c_str(), "r");
    EXPECT_NE(p, nullptr);
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
    // A nonzero status from pclose means the tool itself failed, so its output cannot be trusted
    // for comparison.
    EXPECT_EQ(pclose(p), 0) << command;
    unlink(name);
    // The tools end (and openssl breaks) lines with a line feed.
    std::string joined;
    for (char c : out)
        if (c != '\n') joined += c;
    return joined;
}

}  // namespace

TEST(Base64, EncodeByteTable) {
    // Every value from 64 upward, such as 1000, encodes as '='.
    const std::pair<int, char> cases[] = {{0, 'A'},  {25, 'Z'}, {26, 'a'}, {51, 'z'}, {52, '0'},
                                          {61, '9'}, {62, '+'}, {63, '/'}, {64, '='}, {1000, '='}};
    for (auto [v, c] : cases) EXPECT_EQ(base64_encode_byte(v), c) << v;
}

TEST(Base64, Rfc4648VectorsBothWays) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"},
    };
    for (auto [plain, encoded] : vectors) {
        Buffer out;
        EXPECT_EQ(base64_encode(out, plain), 1);
        EXPECT_STREQ(out.text(), encoded);
        EXPECT_EQ(decode_to_string(encoded), plain);

        // The array form returns the number of bytes written, which serves as the length because
        // the output has no terminator.
        unsigned char bytes[16];
        int n = base64_decode(bytes, sizeof bytes, encoded);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), n), plain) << encoded;
    }
}

TEST(Base64, EncodeEdges) {
    Buffer out;
    // Null input fails and leaves the buffer empty, while zero bytes of valid input succeed with
    // nothing appended.
    EXPECT_EQ(base64_encode(out, nullptr, 3), 0);
    EXPECT_EQ(out.len, 0);
    const unsigned char zero_bytes[1] = {0};
    EXPECT_EQ(base64_encode(out, zero_bytes, 0), 1);
    EXPECT_EQ(out.len, 0);
    EXPECT_EQ(base64_encode(out, zero_bytes, 1), 1);
    EXPECT_STREQ(out.text(), "AA==");

    // Starting from 5998 bytes, encoding "abc" fails, yet the first output character 'Y' stays
    // appended, leaving 5999 bytes.
    Buffer nearly_full;
    nearly_full.append(std::string(5998, 'x').c_str());
    EXPECT_EQ(base64_encode(nearly_full, "abc"), 0);
    EXPECT_EQ(nearly_full.len, 5999);
    EXPECT_EQ(nearly_full.data[5998], 'Y');
}

TEST(Base64, DecodeRules) {
    EXPECT_EQ(decode_to_string("YQ==YWJj"), "a");           // stops at the first '='
    EXPECT_EQ(decode_to_string("Y\nJj"), "\x60\x02\x63");    // a line break counts as 0
    EXPECT_EQ(decode_to_string("AA=="), std::string(1, '\0'));  // a zero byte raises the length
    EXPECT_EQ(decode_to_string("YWJjZ"), "abc");             // a lone last character gives nothing
    Buffer out;
    EXPECT_EQ(base64_decode(out, nullptr), 0);

    // Here 5997 plus the three decoded bytes would reach 6000. The call fails with length 5999, so
    // two bytes were appended before the failure.
    Buffer nearly_full;
    nearly_full.append(std::string(5997, 'x').c_str());
    EXPECT_EQ(base64_decode(nearly_full, "YWJj"), 0);
    EXPECT_EQ(nearly_full.len, 5999);
}

TEST(Base64, ArrayDecoderLimits) {
    unsigned char out[8] = {};
    EXPECT_EQ(base64_decode(out, 1, "YWI="), 0);  // two bytes do not fit in one
    EXPECT_EQ(base64_decode(out, 1, "YQ=="), 1);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(base64_decode(out, 3, "YWJj"), 3);
    // "YWJjZA" decodes to four bytes, one more than the room of three, so nothing is reported.
    EXPECT_EQ(base64_decode(out, 3, "YWJjZA"), 0);
    EXPECT_EQ(base64_decode(out, 8, "YWJjZ"), 3);
    EXPECT_EQ(base64_decode(out, 8, nullptr), 0);
    // An empty string returns 0, the same value as a failure, because no byte was decoded.
    EXPECT_EQ(base64_decode(out, 8, ""), 0);
    EXPECT_EQ(base64_decode(out, 0, "YQ=="), 0);
}

TEST(Base64, AgreesWithBase64AndOpensslOnRandomData) {
    // A fixed seed gives the same random bytes on every run, so a mismatch can be repeated.
    std::mt19937 gen(20240611);
    std::vector<size_t> sizes;
    for (size_t n = 1; n <= 40; n++) sizes.push_back(n);
    // Sizes 1 to 40 cover each remainder modulo 3 many times, and the larger ones test long
    // outputs against base64 -w0.
    for (size_t n : {255u, 1000u, 3000u, 4497u}) sizes.push_back(n);
    for (size_t n : sizes) {
        std::vector<unsigned char> bytes(n);
        for (auto& b : bytes) b = static_cast<unsigned char>(gen());

        Buffer ours;
        ASSERT_EQ(base64_encode(ours, bytes.data(), static_cast<int>(n)), 1) << n;
        EXPECT_EQ(std::string(ours.text()), run_tool("base64 -w0", bytes)) << n;
        // Among these sizes, only 1, 8, 15, 22, 29 and 36 are also checked against openssl.
        if (n % 7 == 1) {
            EXPECT_EQ(std::string(ours.text()), run_tool("openssl base64", bytes)) << n;
        }

        // Decoding into exactly n bytes fails if the decoder would need any extra room.
        std::vector<unsigned char> back(n);
        std::string theirs = run_tool("base64 -w0", bytes);
        EXPECT_EQ(base64_decode(back.data(), static_cast<int>(n), theirs.c_str()), static_cast<int>(n));
        EXPECT_EQ(back, bytes) << n;
    }
}
