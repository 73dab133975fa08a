/*
 * Gives the tests glibc's answers about local time and ways to hold other code to them. use_zone
 * sets TZ for the whole process, so it must come before any query meant for that zone; the search
 * for changes then compares localtime_r's answers at pairs of moments. A POSIX rule's changes are
 * instead worked out by calendar arithmetic, with no call to glibc's clock. Zone files can be
 * built byte by byte, and a clock with its cache is checked moment by moment against an oracle
 * passed in.
 */
#include "glibc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "calendar.h"

using namespace epochconv;

void use_zone(const char *tz)
{
	if (tz == nullptr)
		unsetenv("TZ");
	else
		setenv("TZ", tz, 1);
	// localtime_r need not look at TZ again by itself; without this call it could go on answering
	// for the zone before.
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

// Searches a step of six hours only when its two ends answer differently. The last step may reach
// past to, so a change up to six hours after it can be returned.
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
			// Throughout, a answers as start does and b does not, so b ends on the first second of
			// a new answer. Six hours, 21600 seconds, take at most 15 halvings.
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

std::int64_t rule_change(const ChangeDate &date, std::int64_t year, std::int32_t offset_before)
{
	std::int64_t january = days_from_civil(year, 1, 1), day = 0;
	switch (date.kind) {
	case ChangeKind::JulianNoLeap:
		// Day 60 is 1 March in every year: in a leap year january + 60 - 1 would be 29 February,
		// hence the day added.
		day = january + date.day - 1 + (is_leap_year(year) && date.day >= 60);
		break;
	case ChangeKind::ZeroBased:
		day = january + date.day;
		break;
	case ChangeKind::MonthWeekDay: {
		std::int64_t first = days_from_civil(year, date.month, 1);
		std::int64_t next = date.month == 12 ? days_from_civil(year + 1, 1, 1)
						     : days_from_civil(year, date.month + 1, 1);
		// 1970-01-01 was a Thursday.
		std::int64_t d = floor_mod(date.day - floor_mod(first + 4, 7), 7);
		// Week 5 means the last such day of the month, so the steps stop short of the next month.
		// In February 2026, whose first Sunday is the 1st, week 5 stops at the 22nd.
		for (int week = 1; week < date.week && first + d + 7 < next; week++)
			d += 7;
		day = first + d;
		break;
	}
	}
	// The rule's time is read on the clock in force before the change: 02:00 at an offset of
	// -18000 is 7200 + 18000 = 25200, or 07:00 UTC.
	return day * seconds_per_day + date.time - offset_before;
}

std::vector<std::int64_t> rule_changes(const PosixRule &rule, std::int64_t from, std::int64_t to)
{
	std::vector<std::int64_t> changes;
	if (rule.shape != RuleShape::Yearly)
		return changes;
	for (std::int64_t year = from; year <= to; year++) {
		changes.push_back(rule_change(rule.start, year, rule.standard_offset));
		changes.push_back(rule_change(rule.end, year, rule.daylight_offset));
	}
	return changes;
}

namespace {

void put_big_endian(std::vector<unsigned char> &out, std::uint64_t value, int bytes)
{
	for (int i = bytes - 1; i >= 0; i--)
		out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void put_header(std::vector<unsigned char> &out, std::uint64_t times, std::uint64_t types, std::uint64_t chars)
{
	for (char c : std::string("TZif2"))
		out.push_back(static_cast<unsigned char>(c));
	// Five bytes of magic and version and 15 reserved make 20; the six counts bring the header to
	// 44.
	out.resize(out.size() + 15);
	for (std::uint64_t count : { std::uint64_t{ 0 }, std::uint64_t{ 0 }, std::uint64_t{ 0 }, times, types, chars })
		put_big_endian(out, count, 4);
}

}  // namespace

std::vector<unsigned char> crafted_tzif(const std::vector<std::int64_t> &times,
					const std::vector<unsigned char> &type_of,
					const std::vector<CraftedType> &types, const std::string &footer)
{
	std::vector<unsigned char> out;
	// A first block of one type, which glibc skips.
	put_header(out, 0, 1, 4);
	put_big_endian(out, 0, 4);
	// The first two zeros finish the type begun by the offset above: its daylight flag and its
	// abbreviation index.
	out.insert(out.end(), { 0, 0, 'Z', 'Z', 'Z', 0 });
	put_header(out, times.size(), types.size(), 4);
	for (std::int64_t t : times)
		put_big_endian(out, static_cast<std::uint64_t>(t), 8);
	// One byte for each of times; the header counts only times, so another length would shift all
	// that follows.
	out.insert(out.end(), type_of.begin(), type_of.end());
	for (const CraftedType &type : types) {
		put_big_endian(out, static_cast<std::uint32_t>(type.offset), 4);
		out.insert(out.end(), { static_cast<unsigned char>(type.dst), 0 });
	}
	out.insert(out.end(), { 'Z', 'Z', 'Z', 0 });
	out.push_back('\n');
	out.insert(out.end(), footer.begin(), footer.end());
	out.push_back('\n');
	return out;
}

void write_file(const std::string &path, const std::vector<unsigned char> &bytes)
{
	FILE *f = fopen(path.c_str(), "wb");
	if (!bytes.empty())
		fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

void expect_answers_of(Clock &clock, Offsets &cache, const std::vector<std::int64_t> &moments, std::size_t &answered,
		       Oracle oracle)
{
	// An out parameter, since GoogleTest's ASSERT macros need a function that returns void.
	answered = 0;
	for (std::int64_t t : moments) {
		std::optional<std::tm> want = oracle(t);
		std::optional<LocalTime> got = clock.local(t);
		ASSERT_EQ(got.has_value(), want.has_value()) << t;
		if (!want)
			continue;
		Civil c = got->civil;
		ASSERT_EQ(std::vector<std::int64_t>({ c.year, c.month, c.day, c.hour, c.minute, c.second, got->offset, got->dst }),
			  std::vector<std::int64_t>({ want->tm_year + 1900LL, want->tm_mon + 1, want->tm_mday, want->tm_hour,
						      want->tm_min, want->tm_sec, want->tm_gmtoff, want->tm_isdst > 0 }))
			<< "at " << t;
		std::optional<Span> span = cache.find(t);
		if (!span)
			continue;
		answered++;
		ASSERT_TRUE(span->start <= t && t < span->end) << t;
		// The end is exclusive, so the last second inside is end - 1; a start before -Offsets::far
		// is tried at -far instead.
		for (std::int64_t edge : { std::max(span->start, -Offsets::far), span->end - 1 }) {
			std::optional<std::tm> there = oracle(edge);
			ASSERT_TRUE(there && there->tm_gmtoff == span->offset && (there->tm_isdst > 0) == span->dst)
				<< "span edge " << edge;
		}
	}
}

std::vector<std::string> installed_zones()
{
	namespace fs = std::filesystem;
	const fs::path root = "/usr/share/zoneinfo";
	std::vector<std::string> zones;
	std::set<std::pair<dev_t, ino_t>> seen;
	std::error_code ec;
	for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
		if (!it->is_regular_file())
			continue;
		struct stat st;
		// Hard links and symbolic links to one file share its device and inode, so each zone is
		// listed once, under whichever name comes first.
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
