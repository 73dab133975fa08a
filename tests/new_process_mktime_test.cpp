// The search mktime makes in a new process, against mktime in a new process, a fork per case, at
// the changes of zones east and west of UTC, with half-hour changes and
// leap seconds, and at the edges of what converts; over the stream's table
// and over glibc alone.
//
// This process never calls mktime itself, so that each fork's first call
// is a new process's.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <vector>

#include "ground/calendar.h"
#include "glibc/zone.h"
#include "stream/new_process_mktime.h"
#include "oracle.h"
#include "stream/stream_zone.h"
#include "zonefiles/tzif.h"

using namespace epochconv;

namespace {

struct NewProcess {
	bool converts;
	std::int64_t count;
	bool operator==(const NewProcess &) const = default;
};

NewProcess in_a_new_process(const std::tm &wanted)
{
	int link[2];
	EXPECT_EQ(pipe(link), 0);
	pid_t child = fork();
	if (child == 0) {
		std::tm fields = wanted;
		fields.tm_wday = -1;
		std::time_t count = mktime(&fields);
		NewProcess answer{ count != -1 || fields.tm_wday != -1, count };
		_exit(write(link[1], &answer, sizeof answer) == sizeof answer ? 0 : 1);
	}
	NewProcess answer{};
	EXPECT_EQ(read(link[0], &answer, sizeof answer), static_cast<ssize_t>(sizeof answer));
	close(link[0]);
	close(link[1]);
	int status;
	waitpid(child, &status, 0);
	return answer;
}

std::tm fields_of(std::int64_t wall)
{
	return tm_of(civil_from_seconds(wall));
}

std::tm fields(int year, int mon, int mday, int hour, int min, int sec)
{
	std::tm tm{};
	tm.tm_year = year;
	tm.tm_mon = mon;
	tm.tm_mday = mday;
	tm.tm_hour = hour;
	tm.tm_min = min;
	tm.tm_sec = sec;
	tm.tm_isdst = -1;
	return tm;
}

// Local clock times on either side of each change from 2000 to 2030: in
// the hour skipped or repeated, at its edges, and a little way off.
std::vector<std::tm> around_changes()
{
	std::vector<std::tm> cases;
	for (std::int64_t change : glibc_changes(start_of_year(2000), start_of_year(2031))) {
		for (long offset : { glibc_at(change - 1).offset, glibc_at(change).offset })
			for (std::int64_t d : { -3601, -1, 0, 1, 1799, 3599, 3600, 5400 })
				cases.push_back(fields_of(change + offset + d));
	}
	return cases;
}

// Fields out of range, and moments at the ends of what converts; a month
// of at most INT_MAX, as the fields are given as a Civil.
const std::tm edges[] = {
	fields(126, 6, 4, 12, 0, -1), fields(126, 6, 4, 12, 0, 60), fields(126, 6, 4, 12, 0, 61),
	fields(126, 6, 4, 12, 0, INT_MAX), fields(126, 6, 4, 12, 0, INT_MIN), fields(126, 6, 4, 12, INT_MAX, 0),
	fields(126, 6, 4, INT_MIN, 0, 0), fields(126, 12, 0, 24, 0, 0), fields(126, -1, -5, -1, -1, -1),
	fields(126, INT_MAX - 1, 1, 0, 0, 0), fields(126, INT_MIN + 1, 1, 0, 0, 0), fields(126, 2, INT_MAX, 0, 0, 0),
	fields(INT_MAX - 1900, 11, 31, 23, 59, 59), fields(INT_MAX - 1900, 11, 31, 12, 0, 0),
	fields(INT_MAX - 1900, 12, 1, 0, 0, 0), fields(INT_MAX, 0, 1, 0, 0, 0), fields(INT_MAX, INT_MAX - 1, INT_MAX, 0, 0, 0),
	fields(-2147481748 - 1900, 0, 1, 0, 0, 0), fields(-2147481748 - 1900, 0, 1, 12, 0, 0),
	fields(INT_MIN, 0, 1, 0, 0, 0), fields(INT_MIN, INT_MIN + 1, INT_MIN, INT_MIN, INT_MIN, INT_MIN),
	fields(69, 11, 31, 23, 59, 59), fields(-1830, 0, 1, 0, 0, 0),
};

void expect_a_new_process_answers(const char *tz, const std::vector<std::tm> &more = {})
{
	SCOPED_TRACE(tz);
	use_zone(tz);
	// A zone never loaded asks glibc for everything.
	static StreamZone cached, glibc_only;
	cached.load();
	std::vector<std::tm> cases = around_changes();
	cases.insert(cases.end(), std::begin(edges), std::end(edges));
	cases.insert(cases.end(), more.begin(), more.end());
	for (const std::tm &wanted : cases) {
		NewProcess want = in_a_new_process(wanted);
		for (StreamZone *zone : { &cached, &glibc_only }) {
			std::optional<SearchedMoment> got = new_process_mktime(civil_of(wanted), *zone);
			NewProcess answer{ got.has_value(), got ? got->moment.count : -1 };
			ASSERT_EQ(answer, want) << wanted.tm_mon + 1 << "/" << wanted.tm_mday << "/"
					      << wanted.tm_year + 1900LL << " " << wanted.tm_hour << ":"
					      << wanted.tm_min << ":" << wanted.tm_sec
					      << (zone == &cached ? " cached" : " glibc");
		}
	}
}

}  // namespace

TEST(NewProcessMktime, WestOfUtc)
{
	expect_a_new_process_answers("America/New_York");
	expect_a_new_process_answers("America/St_Johns");
	expect_a_new_process_answers("EST5EDT,M3.2.0,M11.1.0");
}

TEST(NewProcessMktime, EastOfUtc)
{
	expect_a_new_process_answers("Europe/Berlin");
	expect_a_new_process_answers("Pacific/Chatham");
	expect_a_new_process_answers("Asia/Kolkata");
}

TEST(NewProcessMktime, HalfHourChanges)
{
	expect_a_new_process_answers("Australia/Lord_Howe");
	expect_a_new_process_answers("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0");
}

TEST(NewProcessMktime, LeapSeconds)
{
	// The leap seconds at the end of 2016 and of June 2015, where
	// localtime gives a second of 60.
	std::vector<std::tm> leaps;
	for (int second = 57; second <= 62; second++) {
		leaps.push_back(fields(116, 11, 31, 18, 59, second));
		leaps.push_back(fields(115, 5, 30, 19, 59, second));
	}
	leaps.push_back(fields(117, 0, 1, 19, 0, 0));
	leaps.push_back(fields(115, 5, 30, 20, 0, 0));
	expect_a_new_process_answers("right/America/New_York", leaps);
}

namespace {

// What a new process's mktime prints for the times that a change of a
// zone file's offset backwards repeats, from 1900 to 2037: the count at
// the offset in force at the instant of the wanted time read as UTC, which
// is the offset before the change (the first count) in a zone west of UTC
// and the one after it (the second) in a zone east of UTC or at it.
// Returns how many repeated times were asked, and counts those of each
// kind of zone.
struct Repeats {
	std::size_t first = 0, second = 0, asked = 0;
};
void expect_the_offset_at_the_time_read_as_utc(const std::string &name, Repeats &seen)
{
	std::vector<unsigned char> bytes = read_bytes("/usr/share/zoneinfo/" + name);
	std::optional<Tzif> file = read_tzif(bytes);
	if (!file || file->leap_second_count() > 0)
		return;
	use_zone(name.c_str());
	static StreamZone stream;
	stream.load();
	for (std::size_t i = 1; i < file->transition_count(); i++) {
		std::int64_t change = file->transition(i);
		std::int32_t before = file->type_after(i - 1).seconds, after = file->type_after(i).seconds;
		if (after >= before || change < start_of_year(1900) || change >= start_of_year(2038))
			continue;
		for (std::int64_t wall : { change + after, change + (after + before) / 2, change + before - 1 }) {
			Civil wanted = civil_from_seconds(wall);
			std::optional<Moment> printed = stream.moment(wanted);
			ASSERT_TRUE(printed) << name;
			std::int64_t expected = wall - (wall < change ? before : after);
			EXPECT_EQ(printed->count, expected) << name << " at " << change << ", wall " << wall;
			// The stream's search is a new process's, as a sample shows.
			if (seen.asked % 400 == 0) {
				EXPECT_EQ(in_a_new_process(tm_of(wanted)).count, printed->count) << name << ", wall " << wall;
			}
			(printed->count == wall - before ? seen.first : seen.second)++;
			seen.asked++;
		}
	}
}

}  // namespace

TEST(NewProcessMktime, ARepeatedTimeHasTheOffsetAtItsTimeReadAsUtc)
{
	std::vector<std::string> zones = installed_zones();
	if (zones.empty())
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	Repeats seen;
	for (const std::string &zone : zones)
		if (zone.rfind("right/", 0) != 0 && zone.rfind("posix/", 0) != 0)
			expect_the_offset_at_the_time_read_as_utc(zone, seen);
	// Both kinds, in thousands of changes; and the rule's two examples in a
	// new process.
	EXPECT_GT(seen.first, 1000u);
	EXPECT_GT(seen.second, 1000u);
	use_zone("America/New_York");
	EXPECT_EQ(in_a_new_process(fields(126, 10, 1, 1, 30, 0)).count, 1793511000);
	use_zone("Europe/Berlin");
	EXPECT_EQ(in_a_new_process(fields(126, 9, 25, 2, 30, 0)).count, 1792891800);
}
