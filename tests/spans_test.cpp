// The stream's table of spans, against glibc itself: in every zone file
// of the installed tzdata and under a table of POSIX rules, at each
// transition and a second either side, and at random moments from 1800 to
// 2600, what it answers is what localtime_r answers; and where it answers,
// it asks glibc no more.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ground/calendar.h"
#include "oracle.h"
#include "stream/spans.h"
#include "stream/stream_zone.h"
#include "zonefiles/tzif.h"

using namespace epochconv;

namespace {

long glibc_calls = 0;

std::optional<std::tm> counted_local_time(std::int64_t t)
{
	glibc_calls++;
	return glibc_local_time(t);
}

const std::int64_t from_1800 = start_of_year(1800), to_2600 = start_of_year(2600);

// Each transition and a second either side, the changes of the rule that
// follows them, and random moments.
std::vector<std::int64_t> moments_to_check(const std::vector<std::int64_t> &changes, unsigned seed)
{
	std::vector<std::int64_t> moments;
	for (std::int64_t t : changes)
		if (t >= from_1800 && t < to_2600)
			for (std::int64_t d : { -1, 0, 1 })
				moments.push_back(t + d);
	std::mt19937_64 random(seed);
	std::uniform_int_distribution<std::int64_t> any(from_1800, to_2600 - 1), far(to_2600, start_of_year(1000000));
	for (int i = 0; i < 2000; i++)
		moments.push_back(any(random));
	// And years far out, which the table knows by their kind.
	for (int i = 0; i < 200; i++)
		moments.push_back(far(random));
	// And the years before 1969, each of one offset under a rule, and the
	// ends of the years about them.
	std::uniform_int_distribution<std::int64_t> early(start_of_year(1), from_1800);
	for (int i = 0; i < 300; i++)
		moments.push_back(early(random));
	for (std::int64_t year : { 1, 2, 100, 1600, 1899, 1900, 1967, 1968, 1969, 1970, 1971 })
		for (std::int64_t d : { -1, 0, 1 })
			moments.push_back(start_of_year(year) + d);
	return moments;
}

// The transitions of a zone file, and of the rule in its footer after them;
// and its leap seconds.
std::vector<std::int64_t> file_changes(const std::string &name)
{
	std::vector<unsigned char> bytes = read_bytes("/usr/share/zoneinfo/" + name);
	std::vector<std::int64_t> changes;
	std::optional<Tzif> file = read_tzif(bytes);
	if (!file)
		return changes;
	for (std::size_t i = 0; i < file->transition_count(); i++)
		changes.push_back(file->transition(i));
	// And each leap second, and the second after it.
	for (std::size_t j = 0; j < file->leap_second_count(); j++)
		for (std::int64_t d : { 0, 1 })
			changes.push_back(file->leap_second(j).at + d);
	std::optional<PosixRule> rule = read_posix_rule(file->footer());
	if (rule && !changes.empty()) {
		std::int64_t after = civil_from_seconds(changes.back()).year;
		for (std::int64_t t : rule_changes(*rule, after, 2600))
			changes.push_back(t);
	}
	return changes;
}

// The table's answers at these moments are glibc's, spans and all; asked
// again, it answers them all without glibc.  Counts those it answered.
void expect_answers_of_glibc(const std::vector<std::int64_t> &moments, std::size_t &answered)
{
	static StreamZone zone;
	std::optional<std::tm> epoch = zone.load(counted_local_time);
	EXPECT_TRUE(epoch.has_value());
	expect_answers_of(zone, moments, answered);
	long before = glibc_calls;
	for (std::int64_t t : moments)
		(void)zone.span(t);
	EXPECT_EQ(glibc_calls, before) << "the table asked glibc again";
}

}  // namespace

TEST(SpanTable, EveryInstalledZoneFileAnswersAsGlibc)
{
	std::vector<std::string> zones = installed_zones();
	if (zones.empty())
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	unsigned seed = 1;
	for (const std::string &zone : zones) {
		SCOPED_TRACE(zone);
		use_zone(zone.c_str());
		std::size_t answered;
		expect_answers_of_glibc(moments_to_check(file_changes(zone), seed++), answered);
		if (HasFatalFailure())
			return;
	}
}

struct Rule {
	const char *tz;
	double covered;  // the least share of the moments the table answers
};

const Rule rules[] = {
	{ "EST5EDT,M3.2.0,M11.1.0", 0.5 },
	{ "CET-1CEST,M3.5.0,M10.5.0/3", 0.5 },
	// Half an hour, in the southern hemisphere.
	{ "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", 0.5 },
	// Changes at negative times and at hours past 24.
	{ "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", 0.5 },
	{ "IST-2IDT,M3.4.4/26,M10.5.0", 0.5 },
	{ "<+13>-13<+14>,M9.5.0/3,M4.1.0/4", 0.5 },
	// Day numbers, with and without February 29.
	{ "XXX3YYY,J60/-1,300/26", 0.5 },
	{ "AAA3BBB,M3.2.0/167,M11.1.0/-167", 0.5 },
	// A change of 1970 that glibc puts in December 1969.
	{ "XXX3YYY,J1/-100,J365/170", 0.1 },
	// A trailing comma, which glibc ignores.
	{ "GMT0BST,M3.5.0/1,M10.5.0,", 0.5 },
	// A change in January, and one of the DST flag alone.
	{ "AAA3BBB,J10,J300", 0.5 },
	{ "AAA0BBB0,M3.2.0,M11.1.0", 0.5 },
	{ "UTC0", 1 },
	{ "<+0545>-5:45", 1 },
	// Without dates: posixrules' transitions, moved, and its footer.
	{ "CET-1CEST", 0.5 },
	{ "EST5EDT4", 0.5 },
	{ "XST5XDT", 0.5 },
	{ "<+03>-3<+04>", 0.5 },
	{ "GMT0BST", 0.5 },
	{ "AEST-10AEDT", 0.5 },
	// What glibc cannot be held to: left to it.
	{ "EST5EDT", 0 },
	{ "<-00>0<+01>-1,J1/0,J365/25", 0 },
	{ "Foo5x", 0 },
	{ "America/New_Yrok", 0 },
};

TEST(SpanTable, PosixRulesAnswerAsGlibc)
{
	unsigned seed = 1000;
	for (const Rule &rule : rules) {
		SCOPED_TRACE(rule.tz);
		use_zone(rule.tz);
		std::vector<std::int64_t> changes;
		// A rule without dates has the changes that glibc's answers show.
		if (std::optional<PosixRule> parsed = read_posix_rule(rule.tz))
			changes = parsed->shape == RuleShape::DefaultDates
					  ? glibc_changes(start_of_year(1880), start_of_year(2045))
					  : rule_changes(*parsed, 1971, 2600);
		std::vector<std::int64_t> moments = moments_to_check(changes, seed++);
		std::size_t answered;
		expect_answers_of_glibc(moments, answered);
		if (HasFatalFailure())
			return;
		EXPECT_GE(static_cast<double>(answered), rule.covered * static_cast<double>(moments.size()));
	}
}

// Where glibc's way of computing proves the offset, the table answers:
// between transitions, and in the UTC years after the last.
TEST(SpanTable, AnswersWhereGlibcProvesTheOffset)
{
	struct {
		const char *tz;
		int from, to;
	} stretches[] = {
		{ "America/New_York", 1, 9999 },
		{ "Europe/Berlin", 1, 9999 },
		{ "Australia/Lord_Howe", 1, 9999 },
		{ "EST5EDT,M3.2.0,M11.1.0", 1971, 9999 },
		{ "EST5EDT,M3.2.0,M11.1.0", 1, 1968 },
		{ "AEST-10AEDT,M10.1.0,M4.1.0/3", 1, 1968 },
		{ "UTC0", 1, 9999 },
		{ "CET-1CEST", 1, 9999 },
		{ "XST5XDT", 1, 9999 },
		{ "right/America/New_York", 1, 9999 },
		{ "right/UTC", 1, 9999 },
		// A file with one type and no transition.
		{ "Fixture/East", 1, 9999 },
	};
	for (const auto &s : stretches) {
		SCOPED_TRACE(s.tz);
		if (std::string_view(s.tz).starts_with("Fixture/"))
			setenv("TZDIR", FIXTURE_ZONES, 1);
		else
			unsetenv("TZDIR");
		use_zone(s.tz);
		static StreamZone zone;
		zone.load();
		for (std::int64_t t = start_of_year(s.from); t < start_of_year(s.to + 1); t += 86400 * 13 + 3607)
			ASSERT_TRUE(zone.span(t).has_value()) << t;
	}
	unsetenv("TZDIR");
}

// Zone files with leap seconds that no tzdata has: a footer of yearly
// changes after them, none but leap seconds, two leap seconds in a row, one
// taken back, and a transition at a leap second.
TEST(SpanTable, LeapSecondFilesAnswerAsGlibc)
{
	const std::int64_t y2000 = start_of_year(2000), y2001 = start_of_year(2001), y2002 = start_of_year(2002);
	const UtcOffset est{ -18000, false }, edt{ -14400, true };
	struct Crafted {
		const char *name;
		std::vector<std::int64_t> times;
		std::vector<unsigned char> type_of;
		std::vector<UtcOffset> types;
		const char *footer;
		std::vector<CraftedLeap> leaps;
	} files[] = {
		{ "yearly", { y2000 + 8000000, y2000 + 26000000, y2002 + 8000000 }, { 1, 0, 1 }, { est, edt },
		  "EST5EDT,M3.2.0,M11.1.0", { { y2000 - 1000, 1 }, { y2000 + 15000000, 2 }, { y2001, 3 } } },
		{ "leaps-alone", {}, {}, { { 0, false } }, "UTC0", { { y2000, 1 }, { y2001, 2 } } },
		{ "in-a-row", { y2002 }, { 0 }, { { 3600, false } }, "",
		  { { y2000, 1 }, { y2000 + 1, 2 }, { y2001, 1 }, { y2002 - 5, 2 } } },
		{ "at-a-transition", { y2000 + 500, y2001 }, { 1, 0 }, { est, edt }, "", { { y2000 + 500, 1 } } },
	};
	// Named in a folder of zones, as glibc's own are, not by a path.
	std::string folder = scratch_folder("leap-files");
	setenv("TZDIR", folder.c_str(), 1);
	unsigned seed = 3000;
	for (const Crafted &c : files) {
		SCOPED_TRACE(c.name);
		write_file(folder + "/" + c.name, crafted_tzif(c.times, c.type_of, c.types, c.footer, c.leaps));
		use_zone(c.name);
		std::vector<std::int64_t> changes = c.times;
		for (const CraftedLeap &leap : c.leaps)
			for (std::int64_t d : { -1, 0, 1, 2 })
				changes.push_back(leap.at + d);
		std::vector<std::int64_t> moments = moments_to_check(changes, seed++);
		for (std::int64_t t = y2000 - 86400; t < y2002 + 86400 * 400; t += 86400 * 3 + 1)
			moments.push_back(t);
		std::size_t answered;
		expect_answers_of_glibc(moments, answered);
		if (HasFatalFailure())
			return;
		EXPECT_GE(static_cast<double>(answered), 0.5 * static_cast<double>(moments.size()));
	}
	unsetenv("TZDIR");
}
