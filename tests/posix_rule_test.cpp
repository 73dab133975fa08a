// The POSIX rule reader against glibc's own reading of each rule: its
// offsets and names, and the moments of 2026 at which daylight saving time
// starts and ends; or, for what is no rule, UTC.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <string>

#include "calendar.h"
#include "oracle.h"
#include "posix_rule.h"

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

std::string zone_name_at(std::int64_t t)
{
	std::time_t x = static_cast<std::time_t>(t);
	std::tm tm;
	localtime_r(&x, &tm);
	return tm.tm_zone;
}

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
		EXPECT_EQ(zone_name_at(july), rule->standard_name);
		break;
	case RuleShape::Yearly: {
		// Standard time up to the start, daylight saving time from it to
		// the end: each to the second.
		std::int64_t start = rule_change(rule->start, 2026, rule->standard_offset);
		std::int64_t end = rule_change(rule->end, 2026, rule->daylight_offset);
		EXPECT_EQ(glibc_at(start - 1), standard);
		EXPECT_EQ(glibc_at(start), summer);
		EXPECT_EQ(glibc_at(end - 1), summer);
		EXPECT_EQ(glibc_at(end), standard);
		EXPECT_EQ(zone_name_at(start - 1), rule->standard_name);
		EXPECT_EQ(zone_name_at(start), rule->daylight_name);
		break;
	}
	case RuleShape::DefaultDates:
		EXPECT_EQ(glibc_at(january), standard);
		EXPECT_EQ(glibc_at(july), summer);
		EXPECT_EQ(zone_name_at(july), rule->daylight_name);
		break;
	case RuleShape::Irregular: {
		// glibc reads the standard time, and makes little of the rest.
		bool seen = false;
		for (std::int64_t t = start_of_year(2026); t < start_of_year(2027) && !seen; t += 3600)
			seen = glibc_at(t) == standard && zone_name_at(t) == rule->standard_name;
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
