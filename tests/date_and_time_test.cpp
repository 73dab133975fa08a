// datetosecs's reading of its operands against sscanf itself, on operands
// generated around the edges of "%d": leading zeros, signs, white space,
// separators missing or doubled, numbers around INT_MIN and INT_MAX; and
// its fast path against its full one.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "datetosecs/date_and_time.h"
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

namespace {

// A line near the plain form: one to three digits a number, five for the
// year, the separators mostly right, then a newline and bytes after it.
std::string near_plain_line(Generator &g)
{
	// Mostly a value of the number's range, at times with a leading zero,
	// else up to `most` digits of any value.
	auto digits = [&g](std::int64_t high, std::size_t most) {
		if (g.chance(85)) {
			std::string n = std::to_string(g.between(high == 9999 ? 1 : 0, high));
			return g.chance(20) ? "0" + n : n;
		}
		return g.digits(g.chance(5) ? 0 : 1 + g.below(most));
	};
	std::string line = digits(12, 3) + (g.chance(3) ? ":" : "/") + digits(31, 3) + "/" + digits(9999, 5);
	line += g.pick<const char *>({ " ", " ", " ", " ", "  ", "\t", "/" });
	line += digits(23, 3) + ":" + digits(59, 3) + (g.chance(3) ? "/" : ":") + digits(59, 3);
	if (g.chance(10))
		line += g.pick<const char *>({ " ", "\r", "x", "0", " 5", "\0" });
	if (g.chance(10))
		line.insert(g.below(line.size() + 1), 1, g.any_byte());
	line += g.chance(97) ? "\n" : "";
	while (line.size() < 32)
		line += g.any_byte();
	return line;
}

// The plain line read a byte at a time and, where the machine has them,
// by vectors: the same reading.
void expect_read_alike(const std::string &text)
{
	std::optional<PlainDateTime> by_bytes = read_plain_date_time_by_bytes(text.data());
#if defined(__SSE2__)
	ASSERT_EQ(read_plain_date_time_by_vectors(text.data()), by_bytes) << testing::PrintToString(text);
#endif
	ASSERT_EQ(read_plain_date_time(text.data()), by_bytes) << testing::PrintToString(text);
}

}  // namespace

// Every layout of a plain line, each number at the edges of its range and
// past them, the line cut short, run on or followed by any byte: each
// reading of it reads alike.
TEST(PlainDateTime, EveryLayoutReadsAlikeAtTheEdges)
{
	auto edges = [](int least, int most, bool two) {
		std::vector<std::string> numbers;
		for (int n : { least - 1, least, least + 1, most - 1, most, most + 1, 9, 10, 99 })
			if (n >= 0 && (n >= 10) == two)
				numbers.push_back(std::to_string(n));
		if (!two)
			numbers.push_back("x");
		return numbers;
	};
	Generator g(20270102);
	int read = 0;
	for (unsigned form = 0; form < 32; form++) {
		auto two = [form](unsigned number) { return (form >> number & 1) != 0; };
		for (const std::string &month : edges(1, 12, two(0)))
			for (const std::string &day : edges(1, 31, two(1)))
				for (const char *year : { "0000", "0001", "1970", "9999", "999", "19700" })
					for (const std::string &hour : edges(0, 23, two(2)))
						for (const std::string &minute : edges(0, 59, two(3)))
							for (const std::string &second : edges(0, 59, two(4))) {
								std::string line = month + "/" + day + "/" + year + " " + hour + ":" +
										   minute + ":" + second;
								std::string text = line + (g.chance(90) ? "\n" : g.pick<const char *>({ "", " ", "0", "\r", "/" }));
								while (text.size() < 32)
									text += g.chance(50) ? '\n' : g.any_byte();
								ASSERT_NO_FATAL_FAILURE(expect_read_alike(text));
								read += read_plain_date_time(text.data()).has_value();
							}
	}
	EXPECT_GT(read, 10000);
}

// The stream's plain reading reads what sscanf and the full reading read,
// the whole line up to its newline, and takes every line of the form.
TEST(PlainDateTime, ReadsAsSscanfAndTheFullReading)
{
	Generator g(20261219);
	int taken = 0;
	for (int i = 0; i < 300000; i++) {
		std::string text = near_plain_line(g);
		std::optional<PlainDateTime> plain = read_plain_date_time(text.data());
		ASSERT_NO_FATAL_FAILURE(expect_read_alike(text));
		std::string line = text.substr(0, text.find('\n'));
		bool form = line.size() <= 19 && line.find_first_not_of("0123456789/: ") == std::string::npos;
		int n[6], end = -1;
		int read = std::sscanf(line.c_str(), "%d/%d/%d %d:%d:%d%n", &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &end);
		bool in_range = read == 6 && n[0] >= 1 && n[0] <= 12 && n[1] >= 1 && n[1] <= 31 && n[2] >= 1 && n[2] <= 9999 &&
				n[3] <= 23 && n[4] <= 59 && n[5] <= 59;
		// Each number of its own count of digits, the separators in order:
		// a year of fewer than four is warned of, by the full reading.
		std::size_t blank = line.find(' ');
		bool digits_fit = true;
		std::size_t at = 0;
		for (auto [least, most, after] : { std::tuple{ 1, 2, '/' }, { 1, 2, '/' }, { 4, 4, ' ' }, { 1, 2, ':' },
						   { 1, 2, ':' }, { 1, 2, '\0' } }) {
			std::size_t first = at;
			while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])))
				at++;
			digits_fit &= at >= first + static_cast<std::size_t>(least) && at - first <= static_cast<std::size_t>(most) &&
				      (after == '\0' ? at == line.size() : at < line.size() && line[at] == after);
			at++;
		}
		ASSERT_EQ(static_cast<bool>(plain), form && in_range && digits_fit && end == static_cast<int>(line.size()) &&
							    text.find('\n') != std::string::npos &&
							    line.find_first_of("0123456789") == 0)
			<< testing::PrintToString(line);
		if (!plain)
			continue;
		taken++;
		ASSERT_EQ(plain->taken, line.size() + 1);
		std::string date = line.substr(0, blank), time = line.substr(blank + 1);
		ASSERT_EQ((Numbers{ plain->month, plain->day, plain->year }), read_each_number(date, '/')->numbers);
		ASSERT_EQ((Numbers{ plain->hour, plain->minute, plain->second }), read_each_number(time, ':')->numbers);
		ASSERT_EQ((std::array{ plain->month, plain->day, plain->year, plain->hour, plain->minute, plain->second }),
			  (std::array{ n[0], n[1], n[2], n[3], n[4], n[5] }));
	}
	EXPECT_GT(taken, 20000);
}
