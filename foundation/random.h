#pragma once

#include <cstdint>

class Buffer;

// Lag-8 multiply-with-carry generator with a saved copy of its seeded state,
// so that reset() replays a sequence. Not for security.
class Random {
public:
    static constexpr uint32_t multiplier = 809430660u;

    int index;
    int saved_index;
    uint32_t saved_q[8];
    uint32_t q[8];
    uint32_t saved_carry;
    uint32_t carry;

    constexpr Random()
        : index(0),
          saved_index(0),
          saved_q{123456789u, 920370032u, 3761641487u, 2252023330u,
                  1475571481u, 2340457892u, 1600748723u, 1240767094u},
          q{123456789u, 920370032u, 3761641487u, 2252023330u, 1475571481u, 2340457892u, 1600748723u, 1240767094u},
          saved_carry(362436u),
          carry(362436u) {}

    // Seeded from the clock and the system's entropy source; the argument
    // only selects this form.
    explicit Random(void*);

    void init();
    void random_init();
    void seed(int a);
    void seed(int a, int b);
    void seed(int a, int b, int c);
    void stir(int n);
    void reset();

    uint32_t rnd();
    void iterate();
    int rnd(int n);
    double frnd();
    int dieroll(int count, int sides);
    void generate_random_base32_string(Buffer& out, int n);

    void deprecated_QM_brew_init();
    void deprecated_QM_brew_stir(int n);

private:
    void save();
};

extern Random system_random_generator;
extern Random vask_server_main_rnd_gen;

// On system_random_generator.
uint32_t xrand();
int xrand(int n);
float frand();
void xrand_stir(int n);
void xrand_initialize();
void xrand_test_reset();

// On vask_server_main_rnd_gen.
int rnd(int n);
int dieroll(int count, int sides);
void generate_random_hash_string(Buffer& out, int n);
void generate_random_base32_string(Buffer& out, int n);
void generate_random_base64_string(Buffer& out, int n);
void vask_random_testcase_init();
