// A stream's plain lines, answered whole from the year's spans, against
// the same lines answered by each program's conversion: in every installed
// zone and under POSIX rules, over lines made around each year's changes,
// their edges and the forms next to the plain one; and the year's spans
// against the table they are taken from.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "datetosecs/datetosecs.h"
#include "crafted.h"
#include "generated.h"
#include "glibc/zone.h"
#include "oracle.h"
#include "secstodate/secstodate.h"
#include "command/lines.h"
#include "stream/stream_zone.h"

using namespace epochconv;

namespace {

struct Ran {
	std::string out, err;
	Status status;
	bool operator==(const Ran &) const = default;
};

// The stream over `input` in the zone TZ names, loaded anew, its messages
// taken from standard error.
Ran run_in_zone(const Program &program, const char *tz, const std::string &input, Reading reading)
{
	std::string folder = scratch_folder("plain");
	write_file(folder + "/in", input);
	use_zone(tz);
	auto zone = std::make_unique<StreamZone>();
	(void)zone->load();
	int in = open((folder + "/in").c_str(), O_RDONLY | O_CLOEXEC);
	int out = open((folder + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	int err = open((folder + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	int saved = dup(2);
	dup2(err, 2);
	// A refused line's empty answer keeps the answers line for line.
	StreamSetup setup{ in, out, Refused::BlankLine };
	setup.reading = reading;
	Status status = run_stream(program, *zone, setup);
	dup2(saved, 2);
	for (int fd : { in, out, err, saved })
		close(fd);
	return { read_file(folder + "/out"), read_file(folder + "/err"), status };
}

std::vector<std::string> lines_of(const std::string &text)
{
	std::vector<std::string> lines;
	for (std::size_t at = 0; at < text.size();) {
		std::size_t end = text.find('\n', at);
		end = end == std::string::npos ? text.size() : end;
		lines.push_back(text.substr(at, end - at));
		at = end + 1;
	}
	return lines;
}

// How the plain lines' answers differ from the conversion's: the first
// line that differs, with its input and both answers, and how many do;
// empty where none do.
std::string first_difference(const std::string &input, const Ran &plain, const Ran &converted)
{
	std::vector<std::string> in = lines_of(input), a = lines_of(plain.out), b = lines_of(converted.out);
	std::size_t differing = 0, first = 0;
	for (std::size_t i = 0; i < std::max(a.size(), b.size()); i++)
		if (i >= a.size() || i >= b.size() || a[i] != b[i])
			first = differing++ == 0 ? i : first;
	std::string said;
	if (differing > 0)
		said = "line " + std::to_string(first + 1) + " of " + std::to_string(in.size()) + ", " +
		       testing::PrintToString(first < in.size() ? in[first] : "") + ": plain " +
		       testing::PrintToString(first < a.size() ? a[first] : "(none)") + ", converted " +
		       testing::PrintToString(first < b.size() ? b[first] : "(none)") + "; " +
		       std::to_string(differing) + " lines differ. ";
	std::vector<std::string> e = lines_of(plain.err), f = lines_of(converted.err);
	for (std::size_t i = 0; i < std::max(e.size(), f.size()); i++)
		if (i >= e.size() || i >= f.size() || e[i] != f[i]) {
			said += "message " + std::to_string(i + 1) + ": plain " +
				testing::PrintToString(i < e.size() ? e[i] : "(none)") + ", converted " +
				testing::PrintToString(i < f.size() ? f[i] : "(none)") + ". ";
			break;
		}
	if (plain.status != converted.status)
		said += "status " + std::to_string(static_cast<int>(plain.status)) + " against " +
			std::to_string(static_cast<int>(converted.status)) + ".";
	return said;
}

// Where the year's changes lie: the ends of its spans inside it.
std::vector<std::int64_t> changes_of(StreamZone &zone, std::int64_t year)
{
	std::vector<std::int64_t> changes;
	if (std::optional<IndexedYear> held = zone.snapshot().year_spans(year))
		for (std::size_t i = 1; i < held->shape->spans; i++)
			changes.push_back(held->start + held->shape->bound[i]);
	return changes;
}

// A line that is plain but for one thing, next to the plain form.
std::string off_the_form(Generator &g, std::string line, bool dates)
{
	std::size_t at = g.below(line.size() + 1);
	if (g.chance(10))
		return line + '\0';
	const char *what = dates ? g.pick<const char *>({ "0", "00", "1", " ", "\t", "\r", "-", "+", "/", ":", "x", "\x80" })
				 : g.pick<const char *>({ "0", "9", "99", " ", "\r", "-", "+", "x", "\t" });
	line.insert(at, what);
	return line;
}

struct Lines {
	std::string dates, counts;
};

// Lines around each change of the sampled years, at their ends and
// within, some next to the plain form.
Lines lines_for(StreamZone &zone, Generator &g)
{
	std::vector<std::int64_t> years{ 1, 2, 1899, 1900, 1968, 1969, 1970, 1971, 2026, 2037, 2038, 2100, 9998, 9999 };
	for (int i = 0; i < 6; i++)
		years.push_back(g.between(1, 9999));
	Lines lines;
	auto add = [&](std::int64_t t) {
		Civil c = civil_from_seconds(t);
		// Now and then a field at or past the end of its range.
		switch (g.below(24)) {
		case 0:
			c.month = g.pick({ 0, 13, 99 });
			break;
		case 1:
			c.day = g.pick({ 0, 29, 30, 31, 32, 99 });
			break;
		case 2:
			c.hour = g.pick({ 24, 99 });
			break;
		case 3:
			c.minute = g.pick({ 60, 99 });
			break;
		case 4:
			c.second = g.pick({ 60, 61, 99 });
			break;
		case 5:
			c.year = g.pick({ 0, 10000, 99999 });
			break;
		}
		char line[64];
		const char *form = g.chance(20) ? "%02d/%02d/%lld %02d:%02d:%02d" : "%d/%d/%lld %d:%d:%d";
		std::snprintf(line, sizeof line, form, c.month, c.day, static_cast<long long>(c.year), c.hour, c.minute,
			      c.second);
		lines.dates += (g.chance(10) ? off_the_form(g, line, true) : std::string(line)) + "\n";
		std::string count = std::to_string(t - g.between(-90000, 90000));
		lines.counts += (g.chance(10) ? off_the_form(g, count, false) : count) + "\n";
	};
	for (std::int64_t year : years) {
		std::int64_t start = start_of_year(year), length = start_of_year(year + 1) - start;
		for (std::int64_t edge : { start, start + length - 1 })
			for (std::int64_t d : { -86400, -3601, -1, 0, 1, 3600, 86399 })
				add(edge + d);
		for (std::int64_t change : changes_of(zone, year))
			for (std::int64_t d : { -7200, -3601, -3600, -1801, -1, 0, 1, 1799, 3599, 3600, 7199 })
				add(change + d);
		for (int i = 0; i < 4; i++)
			add(start + g.between(0, length - 1));
	}
	return lines;
}

void expect_plain_as_converted(const char *tz, Generator &g)
{
	use_zone(tz);
	auto zone = std::make_unique<StreamZone>();
	(void)zone->load();
	Lines lines = lines_for(*zone, g);
	for (const Program *program : { &datetosecs, &secstodate }) {
		const std::string &input = program == &datetosecs ? lines.dates : lines.counts;
		Ran plain = run_in_zone(*program, tz, input, Reading::Fast);
		Ran converted = run_in_zone(*program, tz, input, Reading::Full);
		ASSERT_EQ(first_difference(input, plain, converted), "") << "TZ=" << tz << ' ' << program->name;
	}
}

}  // namespace

TEST(PlainLines, AnswerAsTheConversionInEveryInstalledZone)
{
	std::vector<std::string> zones = installed_zones();
	if (zones.empty())
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	Generator g(20261219);
	for (const std::string &zone : zones) {
		expect_plain_as_converted(zone.c_str(), g);
		if (HasFatalFailure())
			return;
	}
}

TEST(PlainLines, AnswerAsTheConversionUnderRules)
{
	Generator g(19);
	for (const char *tz : { "UTC0", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3",
				"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "<-03>3<-02>,M3.5.0/-2,M10.5.0/-1",
				"<+13>-13<+14>,M9.5.0/3,M4.1.0/4", "XXX3YYY,J1/-100,J365/170", "<+0545>-5:45",
				"<-12>12", "<+14>-14", "CET-1CEST", "Nowhere/Such_Zone" }) {
		expect_plain_as_converted(tz, g);
		if (HasFatalFailure())
			return;
	}
}

// Lines across the reader's buffer, of both lengths of the plain form's
// numbers, and a last line without its newline.
TEST(PlainLines, AnswerAsTheConversionAcrossReadsAndAtTheEnd)
{
	Generator g(7);
	std::string dates, counts;
	while (dates.size() < 3 * 65536) {
		dates += std::to_string(1 + g.below(12)) + "/" + std::to_string(1 + g.below(28)) + "/" +
			 std::to_string(1 + g.below(9999)) + " " + std::to_string(g.below(24)) + ":" +
			 std::to_string(g.below(60)) + ":" + std::to_string(g.below(60)) + "\n";
		counts += std::to_string(g.between(-62135596800, 253402300799)) + "\n";
	}
	for (const char *tz : { "America/New_York", "UTC0" })
		for (std::string *input : { &dates, &counts }) {
			const Program &program = input == &dates ? datetosecs : secstodate;
			std::string unended = input->substr(0, input->size() - 1);
			for (const std::string &text : { *input, unended })
				ASSERT_EQ(first_difference(text, run_in_zone(program, tz, text, Reading::Fast),
							   run_in_zone(program, tz, text, Reading::Full)),
					  "")
					<< "TZ=" << tz << ' ' << program.name;
		}
}

// Each year's spans say what the table says at every moment of the year:
// the span's offset, and its ends where they lie within reach.
TEST(YearSpans, AreTheTablesSpans)
{
	Generator g(2026);
	for (const char *tz : { "America/New_York", "Europe/Berlin", "Australia/Lord_Howe", "Europe/Dublin",
				"EST5EDT,M3.2.0,M11.1.0", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0" }) {
		use_zone(tz);
		auto zone = std::make_unique<StreamZone>();
		(void)zone->load();
		for (int i = 0; i < 200; i++) {
			std::int64_t year = g.chance(50) ? g.between(1900, 2100) : g.between(1, 9999);
			std::optional<IndexedYear> held = zone->snapshot().year_spans(year);
			if (!held)
				continue;
			ASSERT_EQ(held->start, start_of_year(year));
			const YearShape &spans = *held->shape;
			ASSERT_EQ(spans.length(), (365 + is_leap_year(year)) * seconds_per_day);
			for (int j = 0; j < 50; j++) {
				auto into = static_cast<std::int32_t>(g.below(static_cast<std::uint64_t>(spans.length())));
				std::optional<Span> span = zone->span(held->start + into);
				ASSERT_TRUE(span) << tz << ' ' << year;
				// The year's span that holds the moment has the table's
				// offset, and inside the year its ends are the table's.
				std::size_t k = spans.span_of(into);
				ASSERT_EQ(spans.offset[k], span->offset.seconds) << tz << ' ' << year << ' ' << into;
				ASSERT_TRUE(spans.bound[k] <= into && into < spans.bound[k + 1]) << tz << ' ' << year;
				if (spans.bound[k] > 0) {
					ASSERT_EQ(held->start + spans.bound[k], span->start) << tz << ' ' << year;
				}
				if (spans.bound[k + 1] < spans.length()) {
					ASSERT_EQ(held->start + spans.bound[k + 1], span->end) << tz << ' ' << year;
				}
			}
		}
	}
	// Where the table answers, the index holds most years of the common
	// zones.
	use_zone("America/New_York");
	auto zone = std::make_unique<StreamZone>();
	(void)zone->load();
	for (std::int64_t year : { 1, 1900, 1970, 2026, 2100, 9999 })
		EXPECT_TRUE(zone->snapshot().year_spans(year)) << year;
}

// A zone file with a change in each of a thousand years, more years of
// their own than the index keeps shapes for: the years past them go to
// the full lookup, with the same answers.  It is named under TZDIR, as a
// path outside the system's zones is left to glibc.
TEST(PlainLines, AnswerAsTheConversionPastTheShapesKept)
{
	std::vector<std::int64_t> times;
	std::vector<unsigned char> type_of;
	for (std::int64_t year = 1001; year <= 2000; year++) {
		times.push_back(start_of_year(year) + 181 * seconds_per_day);
		type_of.push_back(static_cast<unsigned char>((year + 1) % 2));
	}
	std::string folder = scratch_folder("plain");
	write_file(folder + "/Thousand", crafted_tzif(times, type_of, { { 3600, true }, { 0, false } }, "UTC0"));
	setenv("TZDIR", folder.c_str(), 1);
	use_zone("Thousand");
	auto zone = std::make_unique<StreamZone>();
	(void)zone->load();
	// Every year has a shape of its own, as each holds a change: as many
	// are indexed as there is room for, beside no year's and no room's.
	std::size_t indexed = 0;
	for (std::int64_t year = 1001; year <= 2000; year++)
		indexed += zone->snapshot().year_spans(year).has_value();
	EXPECT_EQ(indexed, YearIndex::max_shapes - 2);
	Generator g(1000);
	std::string dates, counts;
	for (int i = 0; i < 20000; i++) {
		std::int64_t year = g.between(1000, 2001);
		std::int64_t t = start_of_year(year) + 181 * seconds_per_day + g.between(-7200, 7200);
		Civil local = local_time_of(*glibc_local_time(t)).civil;
		dates += std::to_string(local.month) + "/" + std::to_string(local.day) + "/" + std::to_string(local.year) +
			 " " + std::to_string(local.hour) + ":" + std::to_string(local.minute) + ":" +
			 std::to_string(local.second) + "\n";
		counts += std::to_string(t) + "\n";
	}
	for (const Program *program : { &datetosecs, &secstodate }) {
		const std::string &input = program == &datetosecs ? dates : counts;
		EXPECT_EQ(first_difference(input, run_in_zone(*program, "Thousand", input, Reading::Fast),
					   run_in_zone(*program, "Thousand", input, Reading::Full)),
			  "")
			<< program->name;
	}
	unsetenv("TZDIR");
}

// Plain lines are answered by the plain loop itself, every one, once their
// years are indexed, in a zone file, under rules and in UTC, over the years
// 1 to 9999: lines at midday, far from any change of offset, and, as these
// zones lie less than half a day from UTC, within the UTC year; some on
// its first and last days, where a count's year is guessed one off.
TEST(PlainLines, AreAllAnsweredByThePlainLoop)
{
	constexpr std::uint64_t n = 3000;
	Generator g(31);
	for (const char *tz : { "America/New_York", "Australia/Lord_Howe", "EST5EDT,M3.2.0,M11.1.0", "UTC0" }) {
		use_zone(tz);
		auto zone = std::make_unique<StreamZone>();
		(void)zone->load();
		std::string dates, counts;
		for (std::uint64_t i = 0; i < n; i++) {
			Civil c{ g.chance(50) ? g.between(1900, 2100) : g.between(1, 9999), static_cast<int>(g.between(1, 12)),
				 static_cast<int>(g.between(1, 28)), 12, static_cast<int>(g.between(0, 59)),
				 static_cast<int>(g.between(0, 59)) };
			if (g.chance(20)) {
				bool last = g.chance(50);
				c.month = last ? 12 : 1;
				c.day = last ? 31 : 1;
			}
			// Years of four digits, as one of fewer is warned of.
			char line[32];
			std::snprintf(line, sizeof line, "%d/%d/%04lld 12:%d:%d\n", c.month, c.day, static_cast<long long>(c.year),
				      c.minute, c.second);
			dates += line;
			counts += std::to_string(glibc_mktime(c)->count) + "\n";
		}
		for (const Program *program : { &datetosecs, &secstodate }) {
			std::string input = (program == &datetosecs ? dates : counts) + std::string(plain_reach, '\0');
			std::vector<char> out(n * Line::capacity + Line::capacity);
			PlainLinesAnswered answered = program->answer_plain_lines(
				{ input.data(), input.data() + input.size(), out.data(), out.data() + out.size(), n }, *zone);
			EXPECT_EQ(answered.lines, n) << "TZ=" << tz << ' ' << program->name;
		}
	}
}
