/*
 * Pins Random to fixed word sequences after init, stir and seed, then checks reset, the ranged
 * forms rnd(n), frnd and dieroll, the free functions that draw from one shared generator, the
 * string writers and entropy seeding. Generators are compared by the words they give, through
 * draws, or by their whole state, through same_state. The shared generator is first put back to a
 * known state by xrand_test_reset or vask_random_testcase_init, so each check starts from the same
 * words.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/random.h"

// Expected values computed once from the generator's description with an
// independent reimplementation.

namespace {

// Advances r by n raw words and returns them; also called with the result ignored, just to move a
// generator on.
std::vector<uint32_t> draws(Random& r, int n) {
    std::vector<uint32_t> v;
    for (int i = 0; i < n; i++) v.push_back(r.rnd());
    return v;
}

// Equal only when index, carry and every byte of q match.
bool same_state(const Random& a, const Random& b) {
    return a.index == b.index && a.carry == b.carry && std::memcmp(a.q, b.q, sizeof a.q) == 0;
}

}  // namespace

TEST(Random, GoldenSequencesAfterSeedingAndStirring) {
    struct Case {
        const char* name;
        void (*prepare)(Random&);
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"start state", [](Random&) {}, {3206204568u, 4161915722u, 2486896948u}},
        {"stir(0)", [](Random& r) { r.stir(0); }, {2376485902u, 811225965u, 1151357211u}},
        {"stir(-1)", [](Random& r) { r.stir(-1); }, {3243849402u, 2997166993u, 4012613667u}},
        {"seed(42)", [](Random& r) { r.seed(42); }, {8593038u, 2411340753u, 3367827164u}},
        {"seed(1, 2)", [](Random& r) { r.seed(1, 2); }, {1176981550u, 2392429319u, 1571048270u}},
        {"seed(1, 2, 3)", [](Random& r) { r.seed(1, 2, 3); }, {962998189u, 3656411881u, 2225634190u}},
        {"brew init", [](Random& r) { r.deprecated_QM_brew_init(); }, {3206204568u, 3917071026u}},
        {"brew stir(5)",
         [](Random& r) {
             // brew init gives the start state's first word but another second word.
             r.deprecated_QM_brew_init();
             r.deprecated_QM_brew_stir(5);
         },
         {29427253u, 4150445851u}},
    };
    for (const Case& c : cases) {
        Random r;
        // Words consumed before seeding must not matter.
        r.rnd();
        r.init();
        c.prepare(r);
        EXPECT_EQ(draws(r, static_cast<int>(c.expected.size())), c.expected) << c.name;
    }
}

TEST(Random, ResetReplaysFromTheLastSeeding) {
    Random r;
    r.seed(1234, -5);
    std::vector<uint32_t> first = draws(r, 20);
    r.stir(99);
    draws(r, 7);
    // reset undoes the stir and the seven draws and replays the 20 words drawn after seed(1234,
    // -5).
    r.reset();
    EXPECT_EQ(draws(r, 20), first);

    Random fresh;
    draws(fresh, 11);
    fresh.stir(3);
    fresh.reset();
    EXPECT_TRUE(same_state(fresh, Random()));
}

TEST(Random, RangesAndFloatForms) {
    Random r;
    std::vector<int> six;
    // Results run from 1 to n, not from 0, as the bounds checked below show.
    for (int i = 0; i < 5; i++) six.push_back(r.rnd(6));
    EXPECT_EQ(six, (std::vector<int>{5, 6, 4, 6, 3}));

    Random big;
    Random twin;
    std::vector<int> large;
    for (int i = 0; i < 3; i++) large.push_back(big.rnd(20000));
    EXPECT_EQ(large, (std::vector<int>{19381, 19566, 11271}));
    draws(twin, 6);
    EXPECT_TRUE(same_state(big, twin)) << "rnd(n) above 10000 takes two steps";

    Random f;
    // Exact comparisons: frnd is fixed from the start state, and the same first value narrowed to
    // float is what frand gives after xrand_test_reset.
    EXPECT_EQ(f.frnd(), 0.746502673253417);
    EXPECT_EQ(f.frnd(), 0.9690215163864195);

    Random spread;
    spread.seed(77);
    for (int i = 0; i < 10000; i++) {
        int d = spread.rnd(6);
        ASSERT_TRUE(d >= 1 && d <= 6) << d;
        int w = spread.rnd(20000);
        ASSERT_TRUE(w >= 1 && w <= 20000) << w;
        double x = spread.frnd();
        ASSERT_TRUE(x >= 0.0 && x < 1.0) << x;
    }
}

TEST(Random, DierollSumsAndRefusesOutOfRangeCounts) {
    Random r;
    // 15 is 5 + 6 + 4, the first three rnd(6) results from the same start state in
    // RangesAndFloatForms.
    EXPECT_EQ(r.dieroll(3, 6), 15);

    Random untouched;
    EXPECT_EQ(untouched.dieroll(0, 6), 0);
    EXPECT_EQ(untouched.dieroll(501, 6), 0);
    // Counts of 0 and 501 return 0 without drawing a word.
    EXPECT_TRUE(same_state(untouched, Random()));

    Random spread;
    spread.seed(5);
    for (int i = 0; i < 1000; i++) {
        int sum = spread.dieroll(3, 6);
        ASSERT_TRUE(sum >= 3 && sum <= 18) << sum;
    }
}

TEST(Random, SystemGeneratorFreeFunctions) {
    xrand_test_reset();
    EXPECT_EQ(xrand(100), 79);
    EXPECT_EQ(xrand(100), 79);
    EXPECT_EQ(xrand(100), 3);

    // Above 32768 the product needs more than 31 bits.
    xrand_test_reset();
    EXPECT_EQ(xrand(65536), 52376);
    EXPECT_EQ(xrand(100000), 79409);
    EXPECT_EQ(xrand(INT_MAX), 77201407);

    xrand_test_reset();
    // The shared generator starts where a default Random starts: the same first word as the start
    // state case, and xrand_stir(0) below matches stir(0).
    EXPECT_EQ(xrand(), 3206204568u);
    xrand_test_reset();
    EXPECT_EQ(frand(), static_cast<float>(0.746502673253417));

    xrand_test_reset();
    xrand_stir(0);
    EXPECT_EQ(xrand(), 2376485902u);

    time_t before = time(nullptr);
    xrand_test_reset();
    // xrand_initialize stirs with the current time; the second may change during the call, so a
    // stir with the time from before or from after is accepted.
    xrand_initialize();
    time_t after = time(nullptr);
    uint32_t got = xrand();
    Random at_before;
    at_before.stir(static_cast<int>(static_cast<uint32_t>(before)));
    Random at_after;
    at_after.stir(static_cast<int>(static_cast<uint32_t>(after)));
    EXPECT_TRUE(got == at_before.rnd() || got == at_after.rnd());
}

TEST(Random, RandomStrings) {
    Random r;
    Buffer out;
    r.generate_random_base32_string(out, 10);
    EXPECT_STREQ(out.text(), "nvivbi44hm");

    // Reseeded this way, the free writers give the same base32 text as a fresh Random.
    vask_random_testcase_init();
    Buffer b32;
    generate_random_base32_string(b32, 10);
    EXPECT_STREQ(b32.text(), "nvivbi44hm");

    vask_random_testcase_init();
    Buffer hex;
    generate_random_hash_string(hex, 10);
    EXPECT_STREQ(hex.text(), "bf9f59228b");

    vask_random_testcase_init();
    Buffer b64;
    generate_random_base64_string(b64, 10);
    EXPECT_STREQ(b64.text(), "v+l+XkIJjt");

    Buffer nearly_full;
    nearly_full.append(std::string(5995, 'x').c_str());
    Random s;
    s.generate_random_base32_string(nearly_full, 10);
    // Writing stops when the buffer is full: 5995 plus the first 4 of the 10 characters, which
    // match the start of the text written above.
    EXPECT_EQ(nearly_full.len, 5999);
    EXPECT_EQ(std::string(nearly_full.text() + 5995), "nviv");

    Buffer none;
    // Lengths of 0 and below append nothing.
    s.generate_random_base32_string(none, 0);
    s.generate_random_base32_string(none, -3);
    EXPECT_EQ(none.len, 0);
}

TEST(Random, EntropySeededGeneratorsDiffer) {
    Random a(nullptr);
    Random b(nullptr);
    EXPECT_FALSE(same_state(a, b));
    EXPECT_NE(draws(a, 4), draws(b, 4));
    // The saved copy stays the zero state: reset does not replay the seed.
    a.reset();
    EXPECT_EQ(a.carry, 0u);
    EXPECT_EQ(a.q[0], 0u);
    EXPECT_NE(rnd(1000000), 0);
}
