#pragma once
// Arithmetic rules the program depends on: extended precision, round half to even,
// divisions that fail loudly, and the runtime's reproducible random sequence.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vorinth {

using Extended = long double;

// Raised where a floating-point operation has no result (division by zero, 0/0).
class FloatError : public std::runtime_error {
public:
    explicit FloatError(const std::string& what) : std::runtime_error(what) {}
};

// Nearest integer, exact halves to the even neighbour. Throws FloatError when the
// value is not finite or lies outside the 32-bit range.
int32_t Round(Extended v);

// Drops the fraction; same range checks as Round.
int32_t Trunc(Extended v);

// a / b, but throws FloatError for a zero divisor instead of giving inf or NaN.
Extended Div(Extended a, Extended b);

// Rounds to single precision (stores as float).
inline float Sgl(Extended v) { return static_cast<float>(v); }

constexpr Extended Pi = 3.141592653589793238462643383279502884L;
constexpr Extended TwoPi = 2 * Pi;

// The runtime's linear congruential generator: state := state * 134775813 + 1 (mod 2^32);
// Random(n) is the high 32 bits of state * n. State 0 at start, never reseeded.
class TRandom {
public:
    // A chosen start state gives a reproducible sequence of its own (the runtime's RandSeed).
    explicit TRandom(uint32_t seed = 0) : state_(seed) {}
    int32_t Next(int32_t n) {
        state_ = state_ * 134775813u + 1u;
        return static_cast<int32_t>((static_cast<uint64_t>(state_) * static_cast<uint32_t>(n)) >> 32);
    }
    uint32_t State() const { return state_; }

private:
    uint32_t state_ = 0;
};

// The program's one generator.
TRandom& GlobalRandom();
inline int32_t Random(int32_t n) { return GlobalRandom().Next(n); }

}  // namespace vorinth
