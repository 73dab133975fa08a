// The library's own decimal writer against snprintf's "%lld", and its
// word-at-a-time searches against their byte-at-a-time readings.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "generated.h"
#include "ground/text.h"

using namespace epochconv;

namespace {

std::string by_snprintf(std::int64_t n)
{
	char buffer[32];
	int length = std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(n));
	return std::string(buffer, static_cast<std::size_t>(length));
}

// Every way the library writes a number in decimal: in place, into a
// buffer of its own, and appended to a text that has room or has not.
void expect_written_as_snprintf(std::int64_t n)
{
	std::string want = by_snprintf(n);
	char at[24];
	char *end = write_decimal(at, n);
	ASSERT_EQ(std::string(at, static_cast<std::size_t>(end - at)), want);
	ASSERT_EQ(decimal_size(n), want.size()) << n;
	ASSERT_EQ(std::string_view(Decimal(n)), want);
	ASSERT_EQ(Text<32>("x").append_decimal(n).view(), "x" + want);
	// Too little room: as much as fits, as the text's every other piece.
	ASSERT_EQ(Text<8>("x").append_decimal(n).view(), ("x" + want).substr(0, 8));
	// By words, the stream's way, which may write past the end it returns
	// but not past its room.
	char words[decimal_words_room + 1];
	words[decimal_words_room] = '!';
	end = write_decimal_words(words, n);
	ASSERT_EQ(std::string(words, static_cast<std::size_t>(end - words)), want);
	ASSERT_EQ(write_decimal_words_of_any_length(words, n), end);
	ASSERT_EQ(std::string(words, static_cast<std::size_t>(end - words)), want);
	ASSERT_EQ(words[decimal_words_room], '!');
}

TEST(WriteDecimal, AsSnprintfWritesIt)
{
	for (std::int64_t power = 1;; power *= 10) {
		for (std::int64_t n : { power - 1, power, power + 1 }) {
			ASSERT_NO_FATAL_FAILURE(expect_written_as_snprintf(n));
			ASSERT_NO_FATAL_FAILURE(expect_written_as_snprintf(-n));
		}
		if (power > INT64_MAX / 10)
			break;
	}
	for (std::int64_t n : { INT64_MIN, INT64_MIN + 1, INT64_MAX, INT64_MAX - 1, std::int64_t{ INT_MIN },
				std::int64_t{ INT_MAX }, std::int64_t{ 0 } })
		ASSERT_NO_FATAL_FAILURE(expect_written_as_snprintf(n));
	// The counts of nine to twelve digits, written pair by pair from a
	// fixed point fraction: those whose pairs are all 99 or all 0 are the
	// ones its error would show in first.
	std::vector<std::int64_t> highs;
	for (std::int64_t high = 1; high < 10000; high += high < 110 ? 1 : 97)
		highs.push_back(high);
	for (std::int64_t high : { 999, 1000, 1001, 9998, 9999 })
		highs.push_back(high);
	for (std::int64_t high : highs)
		for (std::int64_t low : { 0, 1, 99, 100, 9999, 10000, 999999, 1000000, 99999999, 99999998, 50000000 })
			ASSERT_NO_FATAL_FAILURE(expect_written_as_snprintf(high * 100000000 + low));
	Generator g(20261222);
	for (int i = 0; i < 300000; i++) {
		auto n = static_cast<std::int64_t>(g.of_any_width());
		ASSERT_NO_FATAL_FAILURE(expect_written_as_snprintf(g.chance(50) ? n : -n));
	}
}

TEST(Bytes, ClassesAreThoseOfTheCLocale)
{
	for (int c = 0; c < 256; c++) {
		auto byte = static_cast<char>(c);
		ASSERT_EQ(is_space(byte), std::isspace(c) != 0) << c;
		ASSERT_EQ(is_digit(byte), std::isdigit(c) != 0) << c;
		ASSERT_EQ(is_alpha(byte), std::isalpha(c) != 0) << c;
	}
}

// Bytes of every kind, with the newlines, blanks and digits that the
// searches look for among them, at every offset and length.
std::string any_bytes(Generator &g, std::size_t n)
{
	std::string s;
	for (std::size_t i = 0; i < n; i++)
		s += g.chance(70) ? g.pick({ 'a', '5', '\n', ' ', '\t', '\r', '\0', '\x80', '\xff', '!', '\x1f' })
				  : static_cast<char>(g.below(256));
	return s;
}

TEST(Bytes, WordAtATimeSearchesFindWhatByteAtATimeOnesFind)
{
	Generator g(20261223);
	for (int i = 0; i < 20000; i++) {
		std::string s = any_bytes(g, g.below(40));
		for (std::size_t from = 0; from <= s.size(); from++) {
			std::string_view rest(s.data() + from, s.size() - from);
			ASSERT_EQ(find_newline(rest), find_newline(rest, Reading::Full)) << testing::PrintToString(s);
			ASSERT_EQ(next_low_byte(s, from), next_low_byte(s, from, Reading::Full)) << testing::PrintToString(s);
		}
		if (s.size() >= 8) {
			Digits eight = leading_digits(s.data());
			std::size_t count = 0;
			std::uint64_t value = 0;
			while (count < 8 && is_digit(s[count]))
				value = value * 10 + static_cast<std::uint64_t>(s[count++] - '0');
			ASSERT_EQ(eight.count, count) << testing::PrintToString(s);
			ASSERT_EQ(eight.value, value) << testing::PrintToString(s);
		}
		char copy[40] = {};
		copy_bytes(copy, s.data(), s.size());
		ASSERT_EQ(std::string(copy, s.size()), s);
	}
}

}  // namespace
