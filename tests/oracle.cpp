/*
 * Puts this process into a chosen zone and reads back what glibc answers there, so that tests can
 * hold a StreamZone against it. The zone lives in TZ and glibc's own state, shared by the whole
 * process, so use_zone must come before glibc_at or glibc_changes, whose results hold for that
 * zone alone. The other functions list rule changes and zone names to test with, and compare
 * answers moment by moment.
 */
#include "oracle.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "ground/calendar.h"
#include "ground/system.h"

using namespace epochconv;

void load_other_zone_file()
{
	UtcZoneFile utc;
	setenv("TZ", utc.path().c_str(), 1);
	tzset();
}

void use_zone(const char *tz)
{
	// tzset keeps what it has loaded when TZ is unchanged, so naming the same zone twice needs
	// another one in between.
	load_other_zone_file();
	if (tz == nullptr)
		unsetenv("TZ");
	else
		setenv("TZ", tz, 1);
	tzset();
}

GlibcAnswer glibc_at(std::int64_t t)
{
	std::time_t x = static_cast<std::time_t>(t);
	std::tm tm;
	if (localtime_r(&x, &tm) == nullptr)
		return { false, 0, false };
	return { true, tm.tm_gmtoff, tm.tm_isdst > 0 };
}

std::vector<std::int64_t> glibc_changes(std::int64_t from, std::int64_t to)
{
	std::vector<std::int64_t> changes;
	const std::int64_t step = 6 * 3600;
	for (std::int64_t t = from; t < to; t += step) {
		if (glibc_at(t) == glibc_at(t + step))
			continue;
		std::int64_t lo = t, hi = t + step;
		// Every change in the step, not only the first.
		for (;;) {
			GlibcAnswer start = glibc_at(lo);
			std::int64_t a = lo, b = hi;
			if (glibc_at(b) == start) {
				// Two changes that undo each other: look second by second.
				for (std::int64_t s = lo + 1; s <= hi; s++)
					if (!(glibc_at(s) == glibc_at(s - 1)))
						changes.push_back(s);
				break;
			}
			// Throughout, a answers as start does and b does not, so b ends as the first second of
			// a new answer.
			while (b - a > 1) {
				std::int64_t m = a + (b - a) / 2;
				if (glibc_at(m) == start)
					a = m;
				else
					b = m;
			}
			changes.push_back(b);
			lo = b;
			if (glibc_at(lo) == glibc_at(hi))
				break;
		}
	}
	return changes;
}

std::vector<std::int64_t> rule_changes(const PosixRule &rule, std::int64_t from, std::int64_t to)
{
	std::vector<std::int64_t> changes;
	if (rule.shape != RuleShape::Yearly)
		return changes;
	for (std::int64_t year = from; year <= to; year++) {
		// Each change is written in the clock time in force before it: for EST5EDT, 2:00 is 07:00
		// UTC in March but 06:00 UTC in November.
		changes.push_back(change_moment(rule.start, year, rule.standard_offset));
		changes.push_back(change_moment(rule.end, year, rule.daylight_offset));
	}
	return changes;
}

void expect_answers_of(StreamZone &zone, const std::vector<std::int64_t> &moments, std::size_t &answered, LocalTimeFunction oracle)
{
	answered = 0;
	for (std::int64_t t : moments) {
		std::optional<std::tm> want = oracle(t);
		std::optional<LocalTime> got = zone.local_time(t);
		ASSERT_EQ(got.has_value(), want.has_value()) << t;
		if (!want)
			continue;
		ASSERT_EQ(got->civil, civil_of(*want)) << "at " << t;
		ASSERT_EQ(got->offset, offset_of(*want)) << "at " << t;
		std::optional<Span> found = zone.snapshot().table().find(t);
		if (!found)
			continue;
		answered++;
		const Span &span = *found;
		ASSERT_TRUE(span.start <= t && t < span.end) << t;
		// A span excludes its end, so end - 1 is its last second.
		for (std::int64_t edge : { std::max(span.start, -int_years), span.end - 1 }) {
			std::optional<std::tm> there = oracle(edge);
			ASSERT_TRUE(there && offset_of(*there) == span.offset) << "span edge " << edge;
			ASSERT_EQ(civil_of(*there), civil_from_seconds(edge + span.shift())) << "span edge " << edge;
		}
	}
}

std::vector<std::string> installed_zones()
{
	namespace fs = std::filesystem;
	const fs::path root = "/usr/share/zoneinfo";
	std::vector<std::string> zones;
	// stat follows links, so a file with several names has one device and inode pair and is listed
	// under the first name met.
	std::set<std::pair<dev_t, ino_t>> seen;
	std::error_code ec;
	// If the folder cannot be opened, ec takes the error and the loop ends at once, giving an
	// empty list.
	for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
		if (!it->is_regular_file())
			continue;
		struct stat st;
		if (stat(it->path().c_str(), &st) != 0 || !seen.insert({ st.st_dev, st.st_ino }).second)
			continue;
		char magic[4] = {};
		if (FILE *f = fopen(it->path().c_str(), "rb")) {
			size_t got = fread(magic, 1, 4, f);
			fclose(f);
			if (got == 4 && std::string(magic, 4) == "TZif")
				zones.push_back(fs::relative(it->path(), root).string());
		}
	}
	std::sort(zones.begin(), zones.end());
	return zones;
}
