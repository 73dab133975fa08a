// secstodate's reading of its count against strptime's "%s", its line
// against strftime's, and the whole conversion against strptime and
// strftime together, on generated counts and over every year it prints;
// each fast path against its full one.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <ctime>
#include <string>

#include "generated.h"
#include "glibc/glibc_zone.h"
#include "oracle.h"
#include "secstodate/count_and_line.h"
#include "secstodate/secstodate.h"
#include "stream/stream_zone.h"
#include "strptime_oracle.h"

using namespace epochconv;

namespace {

// The digits of a count: mostly around the edges of 64 bits, of the
// powers of ten, and of the years that local time can hold.
std::string count_digits(Generator &g)
{
	switch (g.below(6)) {
	case 0:
		return g.pick<const char *>({ "9223372036854775807", "9223372036854775808", "9223372036854775806",
					      "18446744073709551615", "18446744073709551616", "99999999999999999999",
					      "67767976233532799", "67767976233532800", "67768036191676799",
					      "67768036191676800", "67768040609740800", "2147483647", "2147483648",
					      "4294967296", "0" });
	case 1: {
		std::string power = "1" + std::string(g.below(21), '0');
		return g.chance(50) ? power : std::to_string(std::stoull(power.substr(0, 20)) - 1);
	}
	case 2:
		return g.digits(20 + g.below(6));
	case 3:
		return std::to_string(67767976233532800LL + g.between(-200000, 200000));
	default:
		return g.digits(1 + g.below(19));
	}
}

std::string count_operand(Generator &g)
{
	std::string s;
	if (g.chance(20))
		s += g.pick<const char *>({ "-", "-", "-", "+", " ", "\t", "x", "--", "-0", "\xa0" });
	if (g.chance(30))
		s += std::string(g.below(31), '0');
	s += count_digits(g);
	if (g.chance(20))
		s += g.pick<const char *>({ "abc", "OO", "000", "7", ".5", " 5", "\x80", "-", "e3" });
	return s;
}

void expect_read_as_strptime(const std::string &text)
{
	ASSERT_EQ(oracle::differs_from_strptime(text), "") << testing::PrintToString(text);
}

TEST(ReadCount, AsStrptimeReadsItOnGeneratedCounts)
{
	use_zone("EST5EDT,M3.2.0,M11.1.0");
	Generator g(20261219);
	for (int i = 0; i < 300000; i++)
		ASSERT_NO_FATAL_FAILURE(expect_read_as_strptime(count_operand(g)));
}

TEST(ReadCount, AsStrptimeReadsItAtTheEdges)
{
	use_zone("UTC0");
	for (const char *text : { "0", "00000000000000000000000000000001783180800", "0000000000000000000009223372036854775807",
				  "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
				  "-0000000000000000000000000009223372036854775808", "18446744073709551616",
				  "67768036191676799", "67768036191676800", "17831808OO", "1700000000000", "0abc",
				  "", "-", "+5", " 5", "-0", "12345678", "123456789", "1234567890123456" })
		ASSERT_NO_FATAL_FAILURE(expect_read_as_strptime(text));
}

// strftime's line, in secstodate's format, for a broken-down time.
std::string strftime_line(const std::tm &tm)
{
	char buffer[80];
	std::size_t n = std::strftime(buffer, sizeof buffer, "-fromtime=%m/%d/%Y -fromtime=%H:%M", &tm);
	return std::string(buffer, n) + "\n";
}

TEST(OptionLine, AsStrftimeWritesItInEveryYear)
{
	Generator g(20261220);
	auto expect_year = [&g](std::int64_t year) {
		Civil civil{ year, static_cast<int>(1 + g.below(12)), static_cast<int>(1 + g.below(28)),
			     static_cast<int>(g.below(24)), static_cast<int>(g.below(60)), static_cast<int>(g.below(61)) };
		std::tm tm{};
		tm.tm_year = static_cast<int>(year - 1900);
		tm.tm_mon = civil.month - 1;
		tm.tm_mday = civil.day;
		tm.tm_hour = civil.hour;
		tm.tm_min = civil.minute;
		tm.tm_sec = civil.second;
		Line line;
		append_option_line(line, civil);
		ASSERT_EQ(std::string(line.view()), strftime_line(tm)) << year;
	};
	for (std::int64_t year = -10000; year <= 12000; year++)
		ASSERT_NO_FATAL_FAILURE(expect_year(year));
	// Every length of a year, to the last that strftime prints right.
	for (std::int64_t power = 10000; power <= INT_MAX; power *= 10)
		for (std::int64_t year : { power - 1, power, -power + 1, -power })
			ASSERT_NO_FATAL_FAILURE(expect_year(year));
	for (std::int64_t year : { std::int64_t{ INT_MIN } + 1900, std::int64_t{ INT_MAX } })
		ASSERT_NO_FATAL_FAILURE(expect_year(year));
	for (int i = 0; i < 100000; i++)
		ASSERT_NO_FATAL_FAILURE(expect_year(g.between(std::int64_t{ INT_MIN } + 1900, INT_MAX)));
}

// The whole conversion as a program of strptime's "%s" and strftime's
// line makes it; where strptime refuses, a refusal, and where its reading
// is undefined, past 64 bits, a refusal too.  A count before the Epoch,
// which strptime does not read, is localtime_r's.  Years past
// 2147483647 are refused too: strftime's %Y adds 1900 to tm_year in an
// int there, and prints a year that is wrong.
template <typename Zone>
void expect_converted_as_strptime_and_strftime(const std::string &text, Zone &zone)
{
	SCOPED_TRACE(testing::PrintToString(text));
	std::string_view operand = text;
	Warnings warnings;
	Answer answer = secstodate.convert(Operands(&operand, 1), zone, warnings);
	std::tm tm;
	std::memset(&tm, 0, sizeof tm);
	oracle::Value value = oracle::value_of(text);
	bool read = value.fits && (value.minus ? oracle::local_time(value.count, tm)
					       : strptime(text.c_str(), "%s", &tm) != nullptr);
	if (!read || tm.tm_year > INT_MAX - 1900) {
		ASSERT_FALSE(answer);
		return;
	}
	ASSERT_TRUE(answer);
	ASSERT_EQ(std::string(answer->line.view()), strftime_line(tm));
}

TEST(Conversion, AsStrptimeAndStrftimeMakeItInSeveralZones)
{
	for (const char *tz : { "UTC0", "EST5EDT,M3.2.0,M11.1.0", "<+0545>-5:45", "<-1130>11:30<-1030>,M9.5.0,M4.1.0/3",
				"America/New_York", "Asia/Tokyo", "Australia/Lord_Howe" }) {
		SCOPED_TRACE(tz);
		use_zone(tz);
		static StreamZone stream;
		(void)stream.load();
		GlibcZone single;
		Generator g(20261221);
		for (int i = 0; i < 40000; i++) {
			std::string text = i % 3 == 0   ? std::to_string(g.between(-70000000000000000, 70000000000000000))
					   : i % 3 == 1 ? std::to_string(g.between(-5000000000, 5000000000))
							: count_operand(g);
			ASSERT_NO_FATAL_FAILURE(expect_converted_as_strptime_and_strftime(text, single));
			ASSERT_NO_FATAL_FAILURE(expect_converted_as_strptime_and_strftime(text, stream));
		}
	}
}

}  // namespace

namespace {

// The plain count read a word at a time and, where the machine has them,
// by vectors: the same reading.
void expect_read_alike(const std::string &text)
{
	std::optional<PlainCount> by_words = read_plain_count_by_words(text.data());
	auto same = [&by_words](std::optional<PlainCount> other) {
		return other.has_value() == by_words.has_value() &&
		       (!other || (other->count == by_words->count && other->taken == by_words->taken));
	};
#if defined(__SSE2__)
	ASSERT_TRUE(same(read_plain_count_by_vectors(text.data()))) << testing::PrintToString(text);
#endif
	ASSERT_TRUE(same(read_plain_count(text.data()))) << testing::PrintToString(text);
}

}  // namespace

// Counts of every length, signed or not, at the edges of their digits,
// the line ended, run on, or followed by digits: each reading reads alike.
TEST(PlainCount, EveryLengthReadsAlikeAtTheEdges)
{
	Generator g(20270102);
	for (std::size_t length = 0; length <= 14; length++)
		for (const char *sign : { "", "-", "--", "+" })
			for (std::string digits : { std::string(length, '9'), std::string(length, '0'), g.digits(length),
						    length ? "1" + std::string(length - 1, '0') : "" })
				for (const char *after : { "\n", "\n5", "\n\n", "", "x\n", " \n", "\n99999999999999" }) {
					std::string text = sign + digits + after;
					while (text.size() < 32)
						text += g.chance(50) ? static_cast<char>('0' + g.below(10)) : g.any_byte();
					ASSERT_NO_FATAL_FAILURE(expect_read_alike(text));
				}
}

// The stream's plain reading of a count reads what strptime and the full
// reading read, the whole line up to its newline, and takes every count of
// one to twelve digits.
TEST(PlainCount, ReadsAsStrptimeAndTheFullReading)
{
	Generator g(20261219);
	for (int i = 0; i < 300000; i++) {
		std::string count = g.chance(50) ? count_operand(g) : g.digits(1 + g.below(13));
		if (g.chance(15))
			count.insert(0, 1, '-');
		std::string text = count + (g.chance(97) ? "\n" : "x");
		while (text.size() < 32)
			text += g.any_byte();
		std::optional<PlainCount> plain = read_plain_count(text.data());
		ASSERT_NO_FATAL_FAILURE(expect_read_alike(text));
		oracle::Value value = oracle::value_of(count);
		std::size_t digits = count.size() - value.minus;
		bool form = value.digits && value.end == count.size() && digits <= 12 && text[count.size()] == '\n';
		ASSERT_EQ(static_cast<bool>(plain), form) << testing::PrintToString(text);
		if (!plain)
			continue;
		ASSERT_EQ(plain->taken, count.size() + 1);
		ASSERT_EQ(plain->count, value.count) << count;
		ASSERT_EQ(read_count(count)->count, plain->count) << count;
	}
}
