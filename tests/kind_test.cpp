// Whether a wanted local time exists, is skipped or is repeated, as a scan
// of localtime_r over every second that could have it says: in dense
// crafted zones, where mktime's own search may settle on another span, by
// glibc alone and by a stream's zone alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "glibc_zone.h"
#include "oracle.h"
#include "stream_zone.h"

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
