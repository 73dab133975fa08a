// datetosecs's reading of its operands against sscanf itself, on operands
// generated around the edges of "%d": leading zeros, signs, white space,
// separators missing or doubled, numbers around INT_MIN and INT_MAX; and
// its fast path against its full one.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "datetosecs/notation.h"
#include "generated.h"
#include "sscanf_oracle.h"

using namespace epochconv;

namespace {

// One number as the grammar makes it: white space, a sign, leading zeros
// and digits, each part with a bias towards what readers get wrong.
std::string number(Generator &g)
{
	std::string s;
	if (g.chance(25)) {
		for (std::uint64_t n = 1 + g.below(3); n > 0; n--)
			s += g.pick({ ' ', '\t', '\n', '\v', '\f', '\r', '\x1c', '\x85', '\xa0' });
	}
	if (g.chance(40))
		s += g.pick<const char *>({ "-", "-", "+", "+", "+-", "--", "-+", "*", ",", " -" });
	if (g.chance(40))
		s += std::string(g.below(31), '0');
	switch (g.below(8)) {
	case 0:
		break;  // no digits of its own
	case 1:
		s += std::to_string(g.below(100));
		break;
	case 2:
		s += g.pick<const char *>({ "2147483647", "2147483648", "2147483649", "2147483646", "999999999",
					    "1000000000", "4294967295", "4294967296", "4294967297", "9999999999",
					    "10000000000", "99999999999", "999999999999", "9223372036854775807",
					    "9223372036854775808", "18446744073709551617", "0" });
		break;
	case 3:
		s += std::to_string(2147483648LL + g.between(-100, 100));
		break;
	default:
		s += g.digits(9 + g.below(4));
		break;
	}
	return s;
}

// What comes between two numbers: mostly the separator.
std::string between(Generator &g, char separator)
{
	switch (g.below(20)) {
	case 0:
		return "";
	case 1:
		return std::string(2, separator);
	case 2:
		return std::string(" ") + separator;
	case 3:
		return std::string(1, separator == '/' ? ':' : '/');
	default:
		return std::string(1, separator);
	}
}

std::string operand(Generator &g, char separator)
{
	std::string s = number(g);
	for (int i = 0; i < 2; i++) {
		if (g.chance(3))
			return s;
		s += between(g, separator) + number(g);
	}
	if (g.chance(30))
		s += g.pick<const char *>({ "abc", "pm", " 5", "/7", ":7", "\x80", "0", "5", "/", ":", " " });
	// Now and then a byte of any kind anywhere, bytes above 0x7f among them.
	if (g.chance(5))
		s.insert(s.begin() + static_cast<std::ptrdiff_t>(g.below(s.size() + 1)), g.any_byte());
	return s;
}

void expect_read_as_sscanf(const std::string &text, char separator)
{
	ASSERT_EQ(oracle::differs_from_sscanf(text, separator), "") << testing::PrintToString(text);
}

TEST(ReadNumbers, AsSscanfReadsThemOnGeneratedOperands)
{
	Generator g(20261218);
	for (char separator : { '/', ':' })
		for (int i = 0; i < 250000; i++)
			ASSERT_NO_FATAL_FAILURE(expect_read_as_sscanf(operand(g, separator), separator));
}

// The cases that went wrong once, and the edges of each part, named.
TEST(ReadNumbers, AsSscanfReadsThemAtTheEdges)
{
	for (const char *text : {
		     "000000000011/1/1963", "-002147483647/1/1", "-0000000000000000000000000000002147483648/1/1",
		     "00000000000000000000000000000002147483647/1/1", "000000000002147483648/1/1", "1/1/-2147483649",
		     "1/1/2147483648", "1/1/4294967297", "1/1/18446744073709551617", "*5/1/1970", ",5/1/1970",
		     "+-5/1/1970", "- 5/1/1970", "\v5/\f1/\r1970", "\x1c" "5/1/1970", "\xa0" "5/1/1970", "5/1/",
		     "5/1/ ", "5//1/1970", "5 /1/1970", "", " ", "/", "5", "5/", "999999999/999999999/999999999",
		     "1000000000/1/1", "0000000001/0000000001/0000000001x" })
		ASSERT_NO_FATAL_FAILURE(expect_read_as_sscanf(text, '/'));
}

// Only the bytes isspace takes in the C locale may come before a number.
TEST(ReadNumbers, WhiteSpaceIsIsspacesInTheCLocale)
{
	for (int c = 1; c < 256; c++) {
		std::string text = std::string(1, static_cast<char>(c)) + "5:6:7";
		Result<NumbersRead, NumberFault> read = read_numbers(text, ':');
		ASSERT_EQ(static_cast<bool>(read), std::isspace(c) != 0 || std::isdigit(c) != 0 || c == '+' || c == '-') << c;
		ASSERT_NO_FATAL_FAILURE(expect_read_as_sscanf(text, ':'));
	}
}

}  // namespace
