// Whether a wanted local time exists, is skipped or is repeated, as a scan
// of localtime_r over every second that could have it says: in dense
// crafted zones, where mktime's own search may settle on another span, by
// glibc alone and by a stream's zone alike.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "glibc/glibc_zone.h"
#include "oracle.h"
#include "stream/stream_zone.h"
#include "zonefiles/tzif.h"

using namespace epochconv;

namespace {

constexpr std::int32_t widest = 3600;  // no offset of these zones is farther from UTC

// The moments whose local time is `wanted`, by asking every second that
// an offset within `widest` could map to it.
std::set<std::int64_t> scanned(const Civil &wanted)
{
	std::set<std::int64_t> found;
	std::int64_t wall = seconds_of(wanted);
	for (std::int64_t t = wall - widest - 1; t <= wall + widest + 1; t++) {
		std::optional<std::tm> local = glibc_local_time(t);
		if (local && civil_of(*local) == wanted)
			found.insert(t);
	}
	return found;
}

CivilKind kind_of(const std::set<std::int64_t> &found)
{
	return found.empty() ? CivilKind::Skipped : found.size() == 1 ? CivilKind::Unique : CivilKind::Repeated;
}

// Where mktime itself fails, as its search may in such zones, there is no
// answer to judge.  Where the time exists, the moment printed has it, and
// where it occurs more than once, the first and last that have it are the
// scan's.
bool expect_kind(const std::optional<CivilLookup> &got, const std::set<std::int64_t> &found, const char *zone)
{
	if (!got)
		return false;
	EXPECT_EQ(got->kind, kind_of(found)) << zone;
	if (!found.empty()) {
		EXPECT_TRUE(found.count(got->existing().count)) << zone;
		EXPECT_EQ(got->first.count, *found.begin()) << zone;
		EXPECT_EQ(got->last.count, *found.rbegin()) << zone;
	}
	// The change that skips or repeats the time: local time there jumps
	// past it, or back to it, between the first moment and the last.
	auto wall_at = [](std::int64_t t) { return seconds_of(civil_of(*glibc_local_time(t))); };
	if (got->kind == CivilKind::Skipped) {
		EXPECT_GT(wall_at(got->change) - wall_at(got->change - 1), 1) << zone;
	} else if (got->kind == CivilKind::Repeated) {
		EXPECT_TRUE(got->change > got->first.count && got->change <= got->last.count) << zone;
		EXPECT_LE(wall_at(got->change), wall_at(got->first.count)) << zone;
		EXPECT_GE(wall_at(got->change - 1), wall_at(got->first.count)) << zone;
	}
	return true;
}

}  // namespace

TEST(CivilKinds, AgreeWithAScanOfLocaltime)
{
	std::string folder = scratch_folder("kinds");
	setenv("TZDIR", folder.c_str(), 1);
	std::mt19937_64 random(29);
	std::uniform_int_distribution<std::int32_t> offset(-widest, widest), gap(60, 3 * widest);
	std::size_t kinds[3] = {}, judged = 0;
	for (int z = 0; z < 40; z++) {
		std::vector<std::int64_t> times;
		std::vector<unsigned char> type_of;
		std::vector<UtcOffset> types = { { offset(random), false }, { offset(random), true }, { offset(random), false } };
		for (std::int64_t t = 1713800000; times.size() < 10; t += gap(random)) {
			times.push_back(t);
			type_of.push_back(static_cast<unsigned char>(random() % 3));
		}
		write_file(folder + "/Dense", crafted_tzif(times, type_of, types, ""));
		use_zone("UTC0");
		use_zone("Dense");
		static StreamZone stream;
		stream.load();
		GlibcZone glibc;
		for (int i = 0; i < 40; i++) {
			std::int64_t near = times[random() % times.size()] + offset(random);
			Civil wanted = civil_from_seconds(near + offset(random));
			std::set<std::int64_t> found = scanned(wanted);
			kinds[static_cast<int>(kind_of(found))]++;
			judged += expect_kind(stream.lookup(wanted), found, "stream");
			judged += expect_kind(glibc.lookup(wanted), found, "glibc");
		}
	}
	// The wanted times were of every kind, and most had an answer.
	EXPECT_GT(judged, 40u * 40);
	EXPECT_GT(kinds[0], 0u);
	EXPECT_GT(kinds[1], 0u);
	EXPECT_GT(kinds[2], 0u);
}

namespace {

// How far local time, read as UTC, lies ahead of t.
std::int64_t shift_at(std::int64_t t)
{
	std::optional<std::tm> local = glibc_local_time(t);
	return seconds_of(civil_of(*local)) - t;
}

// The moments whose local time is `wanted`, between shifts `least` and
// `most`, by asking every second that could have it.
std::set<std::int64_t> scanned_between(const Civil &wanted, std::int64_t least, std::int64_t most)
{
	std::set<std::int64_t> found;
	std::int64_t wall = seconds_of(wanted);
	for (std::int64_t t = wall - most - 2; t <= wall - least + 2; t++) {
		std::optional<std::tm> local = glibc_local_time(t);
		if (local && civil_of(*local) == wanted)
			found.insert(t);
	}
	return found;
}

// A wanted time judged as a single run judges it: its first conversion
// is mktime's, which loads the zone as a new process does, as glibc keeps
// some of what it fitted a rule without dates to where a tzset came first.
std::optional<CivilLookup> single_run_lookup(const char *tz, const Civil &wanted)
{
	load_other_zone_file();
	setenv("TZ", tz, 1);
	GlibcZone glibc;
	return glibc.lookup(wanted);
}

// The wanted times around each change glibc shows between from and to,
// skipped, repeated and unique, and around each leap second, and a leap
// second's own :60, judged by a single run and by a stream's zone against
// the scan; how many.
std::size_t judge_around_changes(const char *tz, std::int64_t from, std::int64_t to,
				 const std::vector<std::int64_t> &leaps = {})
{
	use_zone(tz);
	static StreamZone stream;
	stream.load();
	std::vector<Civil> times;
	std::vector<std::pair<std::int64_t, std::int64_t>> shifts;
	std::vector<std::int64_t> at = glibc_changes(from, to);
	at.insert(at.end(), leaps.begin(), leaps.end());
	for (std::int64_t change : at) {
		std::int64_t before = shift_at(change - 2), after = shift_at(change + 2);
		std::int64_t least = std::min(before, after) - 1, most = std::max(before, after) + 1;
		for (std::int64_t wall : { change + before - 1800, change + before - 1, change + before, change + after - 1,
					   change + after, change + after + 1800, change + least + (most - least) / 2 })
			for (int second : { -1, 0 }) {
				times.push_back(civil_from_seconds(wall + second));
				shifts.push_back({ least, most });
			}
	}
	for (std::int64_t leap : leaps) {
		times.push_back(civil_of(*glibc_local_time(leap)));
		shifts.push_back({ shift_at(leap - 2) - 1, shift_at(leap + 2) + 1 });
	}
	std::size_t judged = 0;
	for (std::size_t i = 0; i < times.size(); i++) {
		const Civil &wanted = times[i];
		SCOPED_TRACE(testing::PrintToString(wanted));
		std::optional<CivilLookup> single = single_run_lookup(tz, wanted);
		std::set<std::int64_t> found = scanned_between(wanted, shifts[i].first, shifts[i].second);
		judged += expect_kind(single, found, "single run");
		judged += expect_kind(stream.lookup(wanted), found, "stream");
	}
	return judged;
}

}  // namespace

// Rules without dates take them from posixrules, and follow its footer
// after its last transition, with the footer's own offsets: the kind and
// the moments of a time there, under several posixrules, one without a
// footer among them.
TEST(CivilKinds, RulesWithoutDatesPastTheLastTransitionAgreeWithAScan)
{
	std::string folder = scratch_folder("kinds-defaults");
	std::vector<std::vector<unsigned char>> defaults;
	for (const char *zone : { "America/New_York", "Europe/Berlin", "Antarctica/Troll" })
		defaults.push_back(read_bytes(std::string("/usr/share/zoneinfo/") + zone));
	if (defaults[0].empty() || defaults[1].empty() || defaults[2].empty())
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	defaults.push_back(crafted_tzif({ 2120000000, 2140000000, 2150000000 }, { 1, 0, 1 },
					{ { -18000, false }, { -14400, true } }, ""));
	std::size_t judged = 0;
	for (std::size_t i = 0; i < defaults.size(); i++) {
		// A folder of its own for each, as glibc keeps a file it read where
		// the same file seems unchanged.
		std::string zones = folder + "/" + std::to_string(i);
		mkdir(zones.c_str(), 0700);
		write_file(zones + "/posixrules", defaults[i]);
		setenv("TZDIR", zones.c_str(), 1);
		SCOPED_TRACE(i);
		for (const char *tz : { "CET-1CEST", "EST5EDT4", "<+03>-3<+04>", "GMT0BST" }) {
			SCOPED_TRACE(tz);
			judged += judge_around_changes(tz, start_of_year(2036), start_of_year(2041));
		}
	}
	unsetenv("TZDIR");
	EXPECT_GT(judged, 1000u);
}

// In zone files with leap seconds, whose local times lie behind by the
// leap seconds so far, and whose :60 is a moment of its own: past the last
// transition, near the changes before it, and at leap seconds.
TEST(CivilKinds, ZonesWithLeapSecondsAgreeWithAScan)
{
	if (access("/usr/share/zoneinfo/right/America/New_York", R_OK) != 0)
		GTEST_SKIP() << "no right/ zones in /usr/share/zoneinfo";
	std::size_t judged = 0;
	for (const char *tz : { "right/America/New_York", "right/Europe/Berlin", "right/Africa/Cairo", "right/UTC" }) {
		SCOPED_TRACE(tz);
		use_zone(tz);
		// The seconds glibc makes :60, near the file's records of 2012 on.
		std::vector<std::int64_t> leaps;
		std::vector<unsigned char> bytes = read_bytes(std::string("/usr/share/zoneinfo/") + tz);
		std::optional<Tzif> file = read_tzif(bytes);
		ASSERT_TRUE(file);
		for (std::size_t i = 0; i < file->leap_second_count(); i++)
			for (std::int64_t t = file->leap_second(i).at - 3; t <= file->leap_second(i).at + 3; t++)
				if (t > 1325376000 && glibc_local_time(t)->tm_sec == 60)
					leaps.push_back(t);
		EXPECT_GE(leaps.size(), 3u);
		judged += judge_around_changes(tz, start_of_year(2015), start_of_year(2031), leaps);
	}
	EXPECT_GT(judged, 400u);
}
