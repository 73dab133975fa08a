// Inputs made from a fixed seed, so that a failure is the same on every
// run, by grammars biased towards the edges where readers go wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>

class Generator {
public:
	explicit Generator(std::uint64_t seed) : random_(seed) {}

	bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
	// 0 to n - 1.
	std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random_); }
	std::int64_t between(std::int64_t low, std::int64_t high)
	{
		return std::uniform_int_distribution<std::int64_t>(low, high)(random_);
	}
	template <typename T>
	T pick(std::initializer_list<T> choices)
	{
		return choices.begin()[below(choices.size())];
	}
	// A value of a random bit width, so that small values are as common
	// as large ones.
	std::uint64_t of_any_width() { return random_() >> below(64); }
	// n random decimal digits, the first not a zero.
	std::string digits(std::size_t n)
	{
		std::string s;
		for (std::size_t i = 0; i < n; i++)
			s += static_cast<char>('0' + (i == 0 ? 1 + below(9) : below(10)));
		return s;
	}
	// A byte that is not NUL, which no argument can hold.
	char any_byte() { return static_cast<char>(1 + below(255)); }

private:
	std::mt19937_64 random_;
};
