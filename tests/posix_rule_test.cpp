// The POSIX rule reader against glibc's own reading of each rule: its
// offsets and names, and the moments of 2026 at which daylight saving time
// starts and ends; or, for what is no rule, UTC.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "ground/calendar.h"
#include "oracle.h"
#include "generated.h"
#include "zonefiles/posix_rule.h"

using namespace epochconv;

namespace {

struct Case {
	const char *tz;
	bool is_rule;
	RuleShape shape;
};

void PrintTo(const Case &c, std::ostream *os)
{
	*os << c.tz;
}

class PosixRules : public testing::TestWithParam<Case> {
protected:
	// No zone files, so that glibc reads every value as a rule, and takes
	// the US dates for a daylight saving time without its own.
	void SetUp() override
	{
		setenv("TZDIR", scratch_folder("no-zones").c_str(), 1);
		use_zone(GetParam().tz);
	}
};


const std::int64_t january = start_of_year(2026) + 14 * 86400, july = january + 181 * 86400;

}  // namespace

// The rule at the very end of readable memory, with no NUL after it: a
// footer is a view into a file's bytes.
std::string_view at_the_end_of_memory(std::string_view text)
{
	long page = sysconf(_SC_PAGESIZE);
	auto *map = static_cast<char *>(mmap(nullptr, 2 * static_cast<size_t>(page), PROT_READ | PROT_WRITE,
					     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
	mprotect(map + page, static_cast<size_t>(page), PROT_NONE);
	char *start = map + page - text.size();
	std::copy(text.begin(), text.end(), start);
	return { start, text.size() };
}

TEST_P(PosixRules, ReadAsGlibcReadsThem)
{
	const Case &c = GetParam();
	std::optional<PosixRule> rule = read_posix_rule(at_the_end_of_memory(c.tz));
	ASSERT_EQ(static_cast<bool>(rule), c.is_rule);
	if (!rule) {
		for (std::int64_t t : { january, july })
			EXPECT_EQ(glibc_at(t), (GlibcAnswer{ true, 0, false }));
		return;
	}
	ASSERT_EQ(rule->shape, c.shape);
	GlibcAnswer standard{ true, rule->standard_offset, false };
	GlibcAnswer summer{ true, rule->daylight_offset, true };
	switch (rule->shape) {
	case RuleShape::Fixed:
		EXPECT_EQ(glibc_at(january), standard);
		EXPECT_EQ(glibc_at(july), standard);
		break;
	case RuleShape::Yearly: {
		// Standard time up to the start, daylight saving time from it to
		// the end: each to the second.
		std::int64_t start = change_moment(rule->start, 2026, rule->standard_offset);
		std::int64_t end = change_moment(rule->end, 2026, rule->daylight_offset);
		EXPECT_EQ(glibc_at(start - 1), standard);
		EXPECT_EQ(glibc_at(start), summer);
		EXPECT_EQ(glibc_at(end - 1), summer);
		EXPECT_EQ(glibc_at(end), standard);
		break;
	}
	case RuleShape::DefaultDates:
		EXPECT_EQ(glibc_at(january), standard);
		EXPECT_EQ(glibc_at(july), summer);
		break;
	case RuleShape::Irregular: {
		// glibc reads the standard time, and makes little of the rest.
		bool seen = false;
		for (std::int64_t t = start_of_year(2026); t < start_of_year(2027) && !seen; t += 3600)
			seen = glibc_at(t) == standard;
		EXPECT_TRUE(seen);
		break;
	}
	}
}

INSTANTIATE_TEST_SUITE_P(Yearly, PosixRules, testing::Values(
	Case{ "EST5EDT,M3.2.0,M11.1.0", true, RuleShape::Yearly },
	Case{ "CET-1CEST,M3.5.0,M10.5.0/3", true, RuleShape::Yearly },
	Case{ "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", true, RuleShape::Yearly },
	Case{ "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", true, RuleShape::Yearly },
	Case{ "IST-2IDT,M3.4.4/26,M10.5.0", true, RuleShape::Yearly },
	Case{ "XXX3YYY,J60/-1,300/26", true, RuleShape::Yearly },
	Case{ "AAA3BBB,M3.2.0/167,M11.1.0/-167", true, RuleShape::Yearly },
	Case{ "EST5EDT4,M3.2.0/2:00:00,M11.1.0/1:30", true, RuleShape::Yearly },
	Case{ "EST+5:30EDT,M3.2.0/-0:30,M11.1.0", true, RuleShape::Yearly },
	Case{ "<+0545>-5:45<+0645>,M3.2.0,M11.1.0", true, RuleShape::Yearly },
	// The end defaults to the US one.
	Case{ "EST5EDT,M3.2.0", true, RuleShape::Yearly },
	Case{ "EST5EDT,M3.5.6,M11.1.6", true, RuleShape::Yearly },
	Case{ "EST5EDT,M1.2.0,M11.1.0", true, RuleShape::Yearly },
	Case{ "EST5EDT,J60,J365", true, RuleShape::Yearly },
	Case{ "EST25EDT,M3.2.0,M11.1.0", true, RuleShape::Yearly },
	// Where glibc is lenient: what it ignores after the rule, white space
	// and signs inside numbers, hours above 24 and minutes above 59, and
	// numbers cut to 16 bits.
	Case{ "GMT0BST,M3.5.0/1,M10.5.0,", true, RuleShape::Yearly },
	Case{ "EST5EDT,M3.2.0,M11.1.0/2junk", true, RuleShape::Yearly },
	Case{ "EST+ 5EDT,M 3. 2. 0,M11.1.+0", true, RuleShape::Yearly },
	Case{ "EST99EDT,M3.2.0,M11.1.0", true, RuleShape::Yearly },
	Case{ "EST5:99:99EDT,M3.2.0,M11.1.0", true, RuleShape::Yearly },
	Case{ "EST5EDT,M3.2.0/65538,M11.1.0", true, RuleShape::Yearly },
	Case{ "EST5:-1EDT,M3.2.0,M11.1.0", true, RuleShape::Yearly },
	Case{ "EST5:60EDT,M3.2.0,M11.1.0", true, RuleShape::Yearly },
	Case{ "EST5EDT,M3.2.0/x,M11.1.0", true, RuleShape::Irregular }));

INSTANTIATE_TEST_SUITE_P(Fixed, PosixRules, testing::Values(
	Case{ "UTC0", true, RuleShape::Fixed },
	Case{ "<+0545>-5:45", true, RuleShape::Fixed },
	Case{ "XXX-1", true, RuleShape::Fixed },
	Case{ "EST+5", true, RuleShape::Fixed },
	Case{ "<-00>0", true, RuleShape::Fixed },
	Case{ "xyz-3", true, RuleShape::Fixed }));

INSTANTIATE_TEST_SUITE_P(DefaultDates, PosixRules, testing::Values(
	Case{ "EST5EDT", true, RuleShape::DefaultDates },
	Case{ "EST5EDT,", true, RuleShape::DefaultDates },
	Case{ "CET-1CEST-2", true, RuleShape::DefaultDates }));

INSTANTIATE_TEST_SUITE_P(Irregular, PosixRules, testing::Values(
	Case{ "UTC0:", true, RuleShape::Irregular },
	Case{ "Foo5x", true, RuleShape::Irregular },
	Case{ "EST5EDT,X", true, RuleShape::Irregular },
	Case{ "EST5EDT,M13.1.0,M11.1.0", true, RuleShape::Irregular },
	Case{ "EST5EDT,M3.0.0,M11.1.0", true, RuleShape::Irregular },
	Case{ "EST5EDT,M0.2.0,M11.1.0", true, RuleShape::Irregular },
	Case{ "EST5EDT,M3.2.7,M11.1.0", true, RuleShape::Irregular },
	Case{ "EST5EDT,M3.6.0,M11.1.0", true, RuleShape::Irregular },
	Case{ "EST5EDT,M3..0,M11.1.0", true, RuleShape::Irregular },
	Case{ "EST5EDT,M3.2.,M11.1.0", true, RuleShape::Irregular },
	Case{ "EST5EDT,J,J365", true, RuleShape::Irregular },
	Case{ "EST5EDT,J0,J365", true, RuleShape::Irregular },
	Case{ "EST5EDT,366,J365", true, RuleShape::Irregular },
	Case{ "EST5EDT,M3.2.0,M11.1.0/", true, RuleShape::Irregular }));

INSTANTIATE_TEST_SUITE_P(NotARule, PosixRules, testing::Values(
	Case{ "UTC", false, {} },
	Case{ "America/New_Yrok", false, {} },
	Case{ "ES5", false, {} },
	Case{ "<AB>5", false, {} },
	Case{ "<?AB>5", false, {} },
	Case{ "<ABC5", false, {} },
	Case{ "EST", false, {} },
	Case{ "EST x", false, {} },
	Case{ "EST+", false, {} },
	Case{ "5EST", false, {} }));

namespace {

// A rule with both changes as its text writes them, read by a grammar of
// the test's own, strict where glibc is lenient, and blind to what follows
// the end's time: what its writer meant, where that is plain.
struct WrittenRule {
	std::int32_t standard_offset, daylight_offset;
	ChangeDate start, end;
};

std::int32_t clock_seconds(const std::string &hours, const std::string &minutes, const std::string &seconds)
{
	return std::stoi(hours) * 3600 + (minutes.empty() ? 0 : std::stoi(minutes) * 60) +
	       (seconds.empty() ? 0 : std::stoi(seconds));
}

// A change from the submatches of its date and time: M, w, d or J's day or
// the zero-based day, then the time's sign, hours, minutes and seconds.
std::optional<ChangeDate> written_change(const std::smatch &m, std::size_t at)
{
	ChangeDate date{ ZeroBasedDay{ 0 } };
	if (m[at].matched) {
		MonthWeekDay day{ std::stoi(m[at]), std::stoi(m[at + 1]), std::stoi(m[at + 2]) };
		if (day.month < 1 || day.month > 12 || day.week < 1 || day.week > 5 || day.weekday > 6)
			return std::nullopt;
		date.day = day;
	} else if (m[at + 3].matched) {
		JulianDay day{ std::stoi(m[at + 3]) };
		if (day.day < 1 || day.day > 365)
			return std::nullopt;
		date.day = day;
	} else {
		ZeroBasedDay day{ std::stoi(m[at + 4]) };
		if (day.day > 365)
			return std::nullopt;
		date.day = day;
	}
	if (m[at + 6].matched) {
		std::int32_t time = clock_seconds(m[at + 6], m[at + 7], m[at + 8]);
		date.time = m[at + 5].str() == "-" ? -time : time;
	}
	return date;
}

std::optional<WrittenRule> read_written_rule(const std::string &text)
{
	static const std::string name = "([A-Za-z]{3,}|<[A-Za-z0-9+-]{3,}>)";
	static const std::string offset = "([+-]?)([0-9]{1,2})(?::([0-9]{1,2})(?::([0-9]{1,2}))?)?";
	static const std::string change =
		"(?:M([0-9]{1,2})\\.([0-9])\\.([0-9])|J([0-9]{1,3})|([0-9]{1,3}))"
		"(?:/(-?)([0-9]{1,3})(?::([0-9]{1,2})(?::([0-9]{1,2}))?)?)?";
	static const std::regex rule(name + offset + name + "(?:" + offset + ")?," + change + "," + change);
	std::smatch m;
	if (!std::regex_search(text, m, rule) || m.position(0) != 0)
		return std::nullopt;
	auto offset_at = [&m](std::size_t at) {
		std::int32_t west = clock_seconds(m[at + 1], m[at + 2], m[at + 3]);
		return m[at].str() == "-" ? west : -west;
	};
	std::optional<ChangeDate> start = written_change(m, 11), end = written_change(m, 20);
	if (!start || !end)
		return std::nullopt;
	std::int32_t standard = offset_at(2);
	return WrittenRule{ standard, m[7].matched ? offset_at(7) : standard + 3600, *start, *end };
}

// Whether glibc's answers in 2026 are the rule's, to the second at each
// change and at noon UTC of every day: glibc takes a moment's changes from
// its own UTC year, so that a change may fall in the next year, and keeps
// daylight saving time from the start up to the end, or, where the end
// comes first, outside the span from the end up to the start.
bool glibc_follows(const WrittenRule &rule)
{
	std::int64_t start = change_moment(rule.start, 2026, rule.standard_offset);
	std::int64_t end = change_moment(rule.end, 2026, rule.daylight_offset);
	GlibcAnswer standard{ true, rule.standard_offset, false }, summer{ true, rule.daylight_offset, true };
	auto follows = [&](std::int64_t t) {
		bool dst = start < end ? t >= start && t < end : !(t >= end && t < start);
		return t < start_of_year(2026) || t >= start_of_year(2027) || glibc_at(t) == (dst ? summer : standard);
	};
	for (std::int64_t t : { start - 1, start, end - 1, end })
		if (!follows(t))
			return false;
	for (std::int64_t day = 0; day < 365; day++)
		if (!follows(start_of_year(2026) + day * seconds_per_day + seconds_per_day / 2))
			return false;
	return true;
}

// Whether both of the rule's changes of 2026 lie inside it, where glibc's
// answers show them.
bool changes_inside_2026(const WrittenRule &rule)
{
	std::int64_t start = change_moment(rule.start, 2026, rule.standard_offset);
	std::int64_t end = change_moment(rule.end, 2026, rule.daylight_offset);
	auto inside = [](std::int64_t t) { return t > start_of_year(2026) && t < start_of_year(2027); };
	return inside(start) && inside(end);
}

// A rule made from a well-formed one by one edit: a byte deleted, put in,
// replaced or doubled.
std::string edited(Generator &g, std::string rule)
{
	static const std::string bytes = "0123456789MJ,./:+-<>Ax ";
	std::size_t at = g.below(rule.size() + 1);
	char c = bytes[g.below(bytes.size())];
	switch (g.below(4)) {
	case 0:
		return at < rule.size() ? rule.erase(at, 1) : rule;
	case 1:
		return rule.insert(at, 1, c);
	case 2:
		return at < rule.size() ? rule.replace(at, 1, 1, c) : rule + c;
	default:
		return at < rule.size() ? rule.insert(at, 1, rule[at]) : rule;
	}
}

}  // namespace

// Rules one edit away from well-formed ones: where the reader reads one
// whole, glibc follows what it read, to the second; where it says glibc
// reads one only in part, glibc does not follow what the text plainly
// means, where it plainly means something; and what it says glibc did not
// read is the end of the text.
TEST(PosixRules, GlibcReadsWholeExactlyTheRulesReadWhole)
{
	setenv("TZDIR", scratch_folder("no-zones").c_str(), 1);
	Generator g(20270102);
	const char *wellformed[] = { "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
				     "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "XXX3YYY,J60/-1,300/26",
				     "EST5EDT4,M3.2.0/2:00:00,M11.1.0/1:30", "IST-2IDT,M3.4.4/26,M10.5.0",
				     "AAA3BBB,J1/0,J364/25" };
	std::set<std::string> tried;
	std::size_t shapes[4] = {}, meant_in_part = 0;
	for (int i = 0; i < 20000; i++) {
		std::string text = edited(g, wellformed[g.below(std::size(wellformed))]);
		if (!tried.insert(text).second)
			continue;
		SCOPED_TRACE(text);
		use_zone(text.c_str());
		std::optional<PosixRule> rule = read_posix_rule(text);
		std::optional<WrittenRule> written = read_written_rule(text);
		if (!rule || rule->shape == RuleShape::Fixed || rule->shape == RuleShape::DefaultDates) {
			EXPECT_FALSE(written && glibc_follows(*written));
			continue;
		}
		shapes[static_cast<int>(rule->shape)]++;
		if (rule->shape == RuleShape::Yearly) {
			WrittenRule read{ rule->standard_offset, rule->daylight_offset, rule->start, rule->end };
			EXPECT_TRUE(glibc_follows(read));
			continue;
		}
		ASSERT_EQ(rule->shape, RuleShape::Irregular);
		EXPECT_TRUE(text.ends_with(rule->unread)) << std::string(rule->unread);
		if (written && changes_inside_2026(*written)) {
			meant_in_part++;
			EXPECT_FALSE(glibc_follows(*written));
		}
	}
	unsetenv("TZDIR");
	EXPECT_GT(shapes[static_cast<int>(RuleShape::Yearly)], 1000u);
	EXPECT_GT(shapes[static_cast<int>(RuleShape::Irregular)], 300u);
	EXPECT_GT(meant_in_part, 30u);
}
