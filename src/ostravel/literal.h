#pragma once
// Texts built at compile time from other constant texts, so that a constant made from
// another one is fixed before any code runs and no initialisation order can bite.

#include <array>
#include <cstddef>

namespace ostravel::literal {

// The characters of a string literal, its terminating zero included.
template <std::size_t N>
constexpr std::array<char, N> chars(const char (&text)[N])
{
    std::array<char, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = text[i];
    return out;
}

// `head` followed by `tail`, with one terminating zero.
template <std::size_t A, std::size_t B>
constexpr std::array<char, A + B - 1> joined(const std::array<char, A>& head,
                                             const std::array<char, B>& tail)
{
    std::array<char, A + B - 1> out{};
    for (std::size_t i = 0; i + 1 < A; ++i)
        out[i] = head[i];
    for (std::size_t i = 0; i < B; ++i)
        out[A - 1 + i] = tail[i];
    return out;
}

// `text` with every `from` replaced by `to`.
template <std::size_t N>
constexpr std::array<char, N> replaced(std::array<char, N> text, char from, char to)
{
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if (text[i] == from)
            text[i] = to;
    }
    return text;
}

}  // namespace ostravel::literal
