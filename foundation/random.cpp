/*
 * Implements the Random lag-8 multiply-with-carry generator and two shared instances that the free
 * functions draw from. system_random_generator is built by the constexpr default constructor, so
 * it gives a fixed sequence until something stirs it; xrand, frand and the xrand_ helpers use it.
 * vask_server_main_rnd_gen is seeded from the clock and /dev/urandom when static objects are
 * built; rnd, dieroll and the string helpers use it. Each seed() returns to the defaults, stirs in
 * its arguments and saves the result, so reset() replays from there. No lock is taken around
 * either generator.
 */
#include "foundation/random.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "foundation/base64.h"
#include "foundation/buffer.h"
#include "foundation/threads.h"

namespace {

constexpr uint32_t brew_start_q[8] = {123456789u, 1526889226u, 2084976955u, 1314849656u,
                                      2562395985u, 3705901334u, 28277975u,  3216315236u};

}  // namespace

Random system_random_generator;
Random vask_server_main_rnd_gen(nullptr);

// The live state starts zeroed, and random_init then stirs the clock and system bytes into it.
Random::Random(void*) : index(0), saved_index(0), saved_q{}, q{}, saved_carry(0), carry(0) { random_init(); }

void Random::save() {
    saved_index = index;
    std::memcpy(saved_q, q, sizeof q);
    saved_carry = carry;
}

// Copies a default-built Random over this one, so the live and saved states both return to the
// fixed default words.
void Random::init() { *this = Random(); }

void Random::reset() {
    index = saved_index;
    std::memcpy(q, saved_q, sizeof q);
    carry = saved_carry;
}

// Computes t = q[index] * multiplier + carry in 64 bits, which cannot overflow for 32-bit
// operands. The high half becomes the new carry, and the low half replaces q[index] and is
// returned; index steps 0..7 and wraps by & 7.
uint32_t Random::rnd() {
    uint64_t t = static_cast<uint64_t>(q[index]) * multiplier + carry;
    carry = static_cast<uint32_t>(t >> 32);
    uint32_t word = static_cast<uint32_t>(t);
    q[index] = word;
    index = (index + 1) & 7;
    return word;
}

void Random::iterate() { rnd(); }

// Each of the eight words gets a different value from the 1664525/1013904223 congruential step;
// for n = 0 the first is 1013904223. The eight draws then push every word through the multiply
// before any result is used.
void Random::stir(int n) {
    uint32_t x = static_cast<uint32_t>(n);
    for (int i = 0; i < 8; i++) {
        x = x * 1664525u + 1013904223u;
        q[i] ^= x;
    }
    for (int i = 0; i < 8; i++) rnd();
}

// init() first makes the result depend only on the arguments, not on earlier draws; save() marks
// the point that reset() returns to.
void Random::seed(int a) {
    init();
    stir(a);
    save();
}

void Random::seed(int a, int b) {
    init();
    stir(a);
    stir(b);
    save();
}

void Random::seed(int a, int b, int c) {
    init();
    stir(a);
    stir(b);
    stir(c);
    save();
}

// For positive n the result lies in 1..n. For example, n = 6 with w >> 16 = 32768 gives 32768 * 6
// / 65536 + 1 = 4. Above 10000, two draws are combined into a 32-bit z, which is scaled by n /
// 2^32.
int Random::rnd(int n) {
    uint32_t w = rnd();
    if (n <= 10000) {
        // 64 bits: a caller's negative n must not overflow.
        int64_t scaled = static_cast<int64_t>(w >> 16) * n;
        return static_cast<int>(scaled / 65536) + 1;
    }
    uint32_t w2 = rnd();
    uint32_t z = (w >> 16) ^ w2;
    return static_cast<int>(n * static_cast<double>(z) / 4294967296.0) + 1;
}

// The top 31 bits over 2^31 give a value in [0, 1).
double Random::frnd() { return (rnd() >> 1) * (1.0 / 2147483648.0); }

int Random::dieroll(int count, int sides) {
    // A count outside 1..500 gives 0 without drawing.
    if (count < 1 || count > 500) return 0;
    int64_t sum = 0;
    for (int i = 0; i < count; i++) sum += rnd(sides);
    return static_cast<int>(sum);
}

void Random::generate_random_base32_string(Buffer& out, int n) {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuv";
    // The top 5 bits pick one of the 32 digits.
    for (int i = 0; i < n; i++) out.append_char(digits[rnd() >> 27]);
}

void Random::random_init() {
    uint64_t now = static_cast<uint64_t>(vask_gettimeofday_useconds());
    // Each of the eight clock bytes is stirred in as a signed byte.
    for (int i = 0; i < 8; i++) stir(static_cast<int8_t>(now >> (8 * i)));

    FILE* f = fopen("/dev/urandom", "rbe");
    if (f) {
        unsigned char bytes[32];
        // When the system source cannot be opened or gives fewer than 32 bytes, only the clock
        // seeds the state.
        if (fread(bytes, 1, sizeof bytes, f) == sizeof bytes)
            for (unsigned char b : bytes) stir(static_cast<int8_t>(b));
        fclose(f);
    }
}

void Random::deprecated_QM_brew_init() {
    std::memcpy(q, brew_start_q, sizeof q);
    carry = 362436u;
    index = 0;
    save();
}

void Random::deprecated_QM_brew_stir(int n) {
    q[0] ^= static_cast<uint32_t>(n);
    // Only the first word gets n, and 17 draws follow.
    for (int i = 0; i < 17; i++) rnd();
}

uint32_t xrand() { return system_random_generator.rnd(); }

// For positive n below 32768 the result lies in 0..n-1; for example, n = 100 with low bits 65535
// gives 6553500 >> 16 = 99.
int xrand(int n) {
    // 64-bit product: the same results as the 32-bit form wherever that did
    // not overflow, and no overflow above n = 32768.
    int64_t scaled = static_cast<int64_t>(system_random_generator.rnd() & 0xFFFFu) * n;
    return static_cast<int>(scaled >> 16);
}

float frand() { return static_cast<float>(system_random_generator.frnd()); }

void xrand_stir(int n) { system_random_generator.stir(n); }

// This adds to the current state rather than reseeding it.
void xrand_initialize() { system_random_generator.stir(static_cast<int>(static_cast<uint32_t>(time(nullptr)))); }

// Returns to the default words, so a test sees the same sequence each time.
void xrand_test_reset() { system_random_generator.init(); }

int rnd(int n) { return vask_server_main_rnd_gen.rnd(n); }

int dieroll(int count, int sides) { return vask_server_main_rnd_gen.dieroll(count, sides); }

void generate_random_hash_string(Buffer& out, int n) {
    static const char digits[] = "0123456789abcdef";
    // The top 4 bits pick one hex digit.
    for (int i = 0; i < n; i++) out.append_char(digits[vask_server_main_rnd_gen.rnd() >> 28]);
}

void generate_random_base32_string(Buffer& out, int n) { vask_server_main_rnd_gen.generate_random_base32_string(out, n); }

void generate_random_base64_string(Buffer& out, int n) {
    // The top 6 bits give base64_encode_byte a value in 0..63.
    for (int i = 0; i < n; i++) out.append_char(base64_encode_byte(static_cast<int>(vask_server_main_rnd_gen.rnd() >> 26)));
}

void vask_random_testcase_init() { vask_server_main_rnd_gen.init(); }
