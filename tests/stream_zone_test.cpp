// The zone as a stream keeps it: its table learns only the file that glibc
// loaded, checks every segment it keeps against glibc, takes any crafted
// file without undefined behaviour, and learns a replaced file anew.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ground/calendar.h"
#include "stream/new_process_mktime.h"
#include "glibc/glibc_zone.h"
#include "oracle.h"
#include "stream/spans.h"
#include "command/lines.h"
#include "stream/stream_zone.h"

using namespace epochconv;

namespace {

using Bytes = std::vector<unsigned char>;

// A zone folder of this test's own, as TZDIR.
std::string zone_folder()
{
	std::string folder = scratch_folder("stream_zone");
	setenv("TZDIR", folder.c_str(), 1);
	return folder;
}

Bytes installed(const char *zone)
{
	return read_bytes(std::string("/usr/share/zoneinfo/") + zone);
}

// A new file renamed over the old, as a package upgrade does it.
void replace(const std::string &path, const Bytes &bytes)
{
	write_file(path + ".new", bytes);
	ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
}

// Local times from 1960 to 2040, where New York's and Chicago's differ.
std::vector<std::int64_t> moments()
{
	std::vector<std::int64_t> at;
	std::mt19937_64 random(7);
	std::uniform_int_distribution<std::int64_t> any(start_of_year(1960), start_of_year(2040));
	for (int i = 0; i < 3000; i++)
		at.push_back(any(random));
	return at;
}

std::string swap_path;
Bytes replacement;
bool swapped;

// glibc's answer, after which the zone file is replaced: the table then
// reads a file that glibc did not load.
std::optional<std::tm> glibc_then_replace(std::int64_t t)
{
	std::optional<std::tm> answer = glibc_local_time(t);
	if (!swapped) {
		swapped = true;
		replace(swap_path, replacement);
	}
	return answer;
}

std::optional<std::tm> glibc_then_overwrite(std::int64_t t)
{
	std::optional<std::tm> answer = glibc_local_time(t);
	if (!swapped) {
		swapped = true;
		write_file(swap_path, replacement);
	}
	return answer;
}

// glibc's answers but an hour later for a stretch that starts and ends at
// no transition: what glibc would say of a file other than the one read.
std::optional<std::tm> glibc_of_another_file(std::int64_t t)
{
	std::optional<std::tm> answer = glibc_local_time(t);
	if (answer && t >= 1000000000 && t < 1100000000)
		answer->tm_gmtoff += 3600;
	return answer;
}

}  // namespace

TEST(StreamZone, LearnsOnlyTheFileGlibcLoaded)
{
	swap_path = zone_folder() + "/Swapped";
	// glibc loads a file with daylight saving time from 1000000 to
	// 2000000; then comes one without, which agrees with it at every
	// transition of its own.
	Bytes loaded = crafted_tzif({ 0, 1000000, 2000000, 3000000 }, { 0, 1, 0, 0 }, { { 3600, false }, { 7200, true } }, "");
	replacement = crafted_tzif({ 0, 3000000 }, { 0, 0 }, { { 3600, false }, { 7200, true } }, "");
	std::vector<std::int64_t> at = moments();
	for (std::int64_t t = -1; t < 3000002; t += 49999)
		at.push_back(t);
	for (LocalTimeFunction load : { glibc_then_replace, glibc_then_overwrite }) {
		replace(swap_path, loaded);
		use_zone("UTC0");
		use_zone("Swapped");
		swapped = false;
		static StreamZone zone;
		zone.load(load);
		// glibc loaded the zone again, and the table learnt the file it holds.
		EXPECT_EQ(zone.state(), StreamZone::State::Learnt);
		std::size_t answered;
		expect_answers_of(zone, at, answered);
		EXPECT_GT(answered, at.size() / 2);
	}
}

TEST(StreamZone, EachSegmentIsCheckedAgainstGlibc)
{
	unsetenv("TZDIR");
	use_zone("America/New_York");
	static StreamZone zone;
	zone.load(glibc_of_another_file);
	std::size_t answered;
	expect_answers_of(zone, moments(), answered, glibc_of_another_file);
}

namespace {

// glibc's answers an hour east while `other_zone` holds, fields and
// offset alike: what glibc would say, everywhere, of another zone than the
// one read.
bool other_zone;
std::optional<std::tm> glibc_elsewhere(std::int64_t t)
{
	if (!other_zone)
		return glibc_local_time(t);
	std::optional<std::tm> answer = glibc_local_time(t + 3600);
	if (answer)
		answer->tm_gmtoff += 3600;
	return answer;
}

}  // namespace

// Every kind of span is checked: a file's segments, its fixed tail, a
// rule's years, a rule's one offset; none is proven of a glibc that
// answers for another zone.
TEST(StreamZone, NothingIsProvenOfAnotherZone)
{
	other_zone = true;
	for (const char *tz : { "America/New_York", "EST5EDT,M3.2.0,M11.1.0", "UTC0", "<+0545>-5:45", "Asia/Tokyo" }) {
		SCOPED_TRACE(tz);
		unsetenv("TZDIR");
		use_zone(tz);
		static StreamZone zone;
		zone.load(glibc_elsewhere);
		std::size_t answered;
		expect_answers_of(zone, moments(), answered, glibc_elsewhere);
		EXPECT_EQ(answered, 0u);
	}
}

// Learning that gave up, glibc having answered for another zone at every
// try, is tried again at the next recheck, whatever the file's identity.
TEST(StreamZone, LearningThatGaveUpIsTriedAgain)
{
	unsetenv("TZDIR");
	use_zone("America/New_York");
	static StreamZone zone;
	other_zone = true;
	zone.load(glibc_elsewhere);
	const std::int64_t july = 1783180800;
	for (int tries = 0; tries < 5; tries++)
		EXPECT_FALSE(zone.span(july).has_value());
	EXPECT_EQ(zone.state(), StreamZone::State::Unsettled);
	other_zone = false;
	zone.recheck();
	EXPECT_EQ(zone.state(), StreamZone::State::Learnt);
	EXPECT_TRUE(zone.span(july).has_value());
}

// Where glibc answers for another zone as each load is learnt, a load and
// a recheck each try a few times, and give up.
TEST(StreamZone, GivesUpAfterAFewLoads)
{
	use_zone("<+0545>-5:45");
	static StreamZone zone;
	other_zone = true;
	zone.load(glibc_elsewhere);
	EXPECT_EQ(zone.state(), StreamZone::State::Unsettled);
	zone.recheck();
	EXPECT_EQ(zone.state(), StreamZone::State::Unsettled);
	other_zone = false;
	zone.recheck();
	EXPECT_EQ(zone.state(), StreamZone::State::Learnt);
	EXPECT_TRUE(zone.span(0).has_value());
}

namespace {

// glibc answering for another zone at its first questions of the Epoch,
// `lies` of them, each counted.
int lies, epoch_questions;
std::optional<std::tm> glibc_elsewhere_at_first(std::int64_t t)
{
	if (t != 0)
		return glibc_local_time(t);
	epoch_questions++;
	other_zone = lies-- > 0;
	return glibc_elsewhere(t);
}

// The questions of the Epoch a load asks with `lied` lies, and whether it
// settled.
std::pair<int, bool> load_lied_to(int lied)
{
	use_zone("<+0545>-5:45");
	static StreamZone zone;
	lies = lied;
	epoch_questions = 0;
	zone.load(glibc_elsewhere_at_first);
	return { epoch_questions, zone.state() == StreamZone::State::Learnt };
}

}  // namespace

// A load whose last try is answered for the zone read settles: every try
// it makes counts, the first among them.
TEST(StreamZone, SettlesAtTheLastLoadItTries)
{
	auto [truthful, settled] = load_lied_to(0);
	ASSERT_TRUE(settled);
	auto [lied, gave_up] = load_lied_to(1000);
	ASSERT_FALSE(gave_up);
	// The first question, then those of each try; all but the last try's
	// answered for another zone.
	int per_try = truthful - 1;
	EXPECT_EQ(lied, 1 + StreamZone::max_loads * per_try);
	EXPECT_TRUE(load_lied_to(lied - per_try).second);
	EXPECT_FALSE(load_lied_to(lied - per_try + 1).second);
	other_zone = false;
}

namespace {

// glibc's answers with its fields a second on, where the offset stays:
// what glibc would say of a tail whose fields its arithmetic does not make
// of the offset, as of a leap correction the table does not know.
std::optional<std::tm> glibc_with_other_fields(std::int64_t t)
{
	std::optional<std::tm> answer = glibc_local_time(t);
	if (answer && t >= start_of_year(2040)) {
		std::time_t next = static_cast<std::time_t>(t + 1);
		std::tm moved;
		localtime_r(&next, &moved);
		moved.tm_gmtoff = answer->tm_gmtoff;
		moved.tm_isdst = answer->tm_isdst;
		answer = moved;
	}
	return answer;
}

}  // namespace

// A rule's tail whose fields are not its offsets' arithmetic is left to
// glibc: the table proves no year of it, and every answer there is glibc's.
TEST(StreamZone, ATailOfOtherFieldsIsLeftToGlibc)
{
	unsetenv("TZDIR");
	use_zone("America/New_York");
	static StreamZone zone;
	zone.load(glibc_with_other_fields);
	std::vector<std::int64_t> at;
	for (std::int64_t t = start_of_year(2041); t < start_of_year(2060); t += 86400 * 17 + 3601)
		at.push_back(t);
	std::size_t answered;
	expect_answers_of(zone, at, answered, glibc_with_other_fields);
	EXPECT_EQ(answered, 0u);
	EXPECT_EQ(zone.state(), StreamZone::State::Learnt);
}

// A rule's years about the Epoch, which glibc counts from 1970's January
// 1 up to 1970, are proven as glibc answers them, changes put into 1969
// among them: every moment the table answers from 1968 to 1971 is glibc's,
// and the table answers 1969 and 1970 whole, but for 1970 where no change
// of the rule falls inside a year, which glibc is then left to answer.
TEST(StreamZone, ARulesYearsAboutTheEpochAreGlibcs)
{
	unsetenv("TZDIR");
	for (auto [tz, changes] : { std::pair{ "EST5EDT,M3.2.0,M11.1.0", true }, { "<+13>-13<+14>,M9.5.0/3,M4.1.0/4", true },
				    { "<-03>3<-02>,M1.1.0/-24,M12.5.6/25", true }, { "CET-1CEST,0/0,J60/2", true },
				    { "XXX3YYY,J1/-100,J365/170", false }, { "AAA-14BBB-13,J1/-167,J365/167", false } }) {
		SCOPED_TRACE(tz);
		use_zone(tz);
		static StreamZone zone;
		zone.load();
		std::vector<std::int64_t> at;
		for (std::int64_t t = start_of_year(1968); t < start_of_year(1972); t += 3 * 3600 + 7)
			at.push_back(t);
		std::size_t answered;
		ASSERT_NO_FATAL_FAILURE(expect_answers_of(zone, at, answered));
		EXPECT_TRUE(zone.snapshot().year_spans(1969));
		EXPECT_EQ(zone.snapshot().year_spans(1970).has_value(), changes);
	}
}

struct Crafted {
	const char *name;
	std::vector<std::int64_t> times;
	std::vector<unsigned char> type_of;
	std::string footer;
};

void PrintTo(const Crafted &c, std::ostream *os)
{
	*os << c.name;
}

class CraftedFiles : public testing::TestWithParam<Crafted> {};

// Whatever a file holds, the table's answers are glibc's, and so are the
// fresh search's; under the sanitizers, without a report.
TEST_P(CraftedFiles, AnswerAsGlibcDoes)
{
	const Crafted &c = GetParam();
	std::string folder = zone_folder();
	write_file(folder + "/Crafted", crafted_tzif(c.times, c.type_of, { { 3600, false }, { 7200, true } }, c.footer));
	use_zone("UTC0");
	use_zone("Crafted");
	static StreamZone zone;
	zone.load();
	// In order: glibc's answers before a file's last transition may
	// change once it has converted a moment after it.
	std::vector<std::int64_t> at = { INT64_MIN, INT64_MIN + 1, -int_years - 1, -int_years, 0,
					 int_years - 1, int_years, INT64_MAX - 1, INT64_MAX };
	for (std::int64_t t : c.times)
		for (std::int64_t d : { -1, 0, 1 })
			if ((d < 0 && t > INT64_MIN) || d == 0 || (d > 0 && t < INT64_MAX))
				at.push_back(t + d);
	std::mt19937_64 random(3);
	std::uniform_int_distribution<std::int64_t> any(-(std::int64_t{ 1 } << 50), std::int64_t{ 1 } << 50);
	for (int i = 0; i < 2000; i++)
		at.push_back(any(random));
	std::size_t answered;
	expect_answers_of(zone, at, answered);
	static StreamZone glibc;
	for (std::int64_t t : at) {
		std::tm wanted = {};
		Civil civil = civil_from_seconds(std::clamp(t, -int_years, int_years));
		wanted.tm_year = static_cast<int>(civil.year - 1900);
		wanted.tm_mday = civil.day;
		wanted.tm_isdst = -1;
		std::optional<SearchedMoment> a = new_process_mktime(civil_of(wanted), zone), b = new_process_mktime(civil_of(wanted), glibc);
		ASSERT_EQ(a.has_value(), b.has_value());
		if (a) {
			ASSERT_EQ(a->moment.count, b->moment.count);
		}
	}
}

std::vector<std::int64_t> many(std::size_t n)
{
	std::vector<std::int64_t> times;
	for (std::size_t i = 0; i < n; i++)
		times.push_back(static_cast<std::int64_t>(i) * 15778800 - 1000000000);
	return times;
}

INSTANTIATE_TEST_SUITE_P(Transitions, CraftedFiles, testing::Values(
	// Far before any year that fits an int, with a rule after.
	Crafted{ "distant", { -67768043796959688 }, { 1 }, "CET-1CEST,M3.5.0,M10.5.0/3" },
	Crafted{ "near-least", { -9223372036854775797 }, { 1 }, "CET-1CEST,M3.5.0,M10.5.0/3" },
	Crafted{ "least", { INT64_MIN }, { 1 }, "CET-1CEST,M3.5.0,M10.5.0/3" },
	Crafted{ "greatest", { INT64_MAX }, { 1 }, "CET-1CEST,M3.5.0,M10.5.0/3" },
	Crafted{ "both-ends", { INT64_MIN, INT64_MAX }, { 0, 1 }, "XXX-1" },
	Crafted{ "big-bang", { -(std::int64_t{ 1 } << 59), 0 }, { 1, 0 }, "" },
	Crafted{ "unsorted", { 100, 50 }, { 1, 0 }, "" },
	Crafted{ "too-many", many(1100), std::vector<unsigned char>(1100, 1), "CET-1CEST,M3.5.0,M10.5.0/3" },
	Crafted{ "at-the-limit", many(1024), std::vector<unsigned char>(1024, 1), "" },
	Crafted{ "far-rule", { int_years - 1 }, { 1 }, "CET-1CEST,M3.5.0,M10.5.0/3" },
	Crafted{ "before-far", { -int_years - 1 }, { 1 }, "CET-1CEST,M3.5.0,M10.5.0/3" }));

INSTANTIATE_TEST_SUITE_P(Footers, CraftedFiles, testing::Values(
	Crafted{ "garbage", { 0 }, { 1 }, "!!!" },
	Crafted{ "fixed", { 0 }, { 1 }, "XXX-3" },
	Crafted{ "lenient", { 0 }, { 1 }, "GMT0BST,M3.5.0/1,M10.5.0," },
	Crafted{ "default-dates", { 0 }, { 1 }, "EST5EDT" },
	// glibc stops reading the file once it has used such a footer.
	Crafted{ "default-dates-later", { 1000000000 }, { 0 }, "EST5EDT" },
	Crafted{ "none", { 0 }, { 1 }, "" },
	Crafted{ "no-transitions", {}, {}, "CET-1CEST,M3.5.0,M10.5.0/3" }));

namespace {

// A zone file of this test's own, New York's, named by TZ and loaded by a
// stream's zone; its path, for the test to replace it.
std::string load_new_york(StreamZone &zone, const char *name)
{
	std::string path = zone_folder() + "/" + name;
	replace(path, installed("America/New_York"));
	use_zone("UTC0");
	use_zone(name);
	zone.load();
	return path;
}

}  // namespace

// Replaced by a rename or written in place, the file is learnt anew, and
// glibc loads it again; while it stays as it is, nothing is asked.
TEST(StreamZone, LearnsAReplacedFileAnew)
{
	if (installed("America/Chicago").empty())
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	static StreamZone zone;
	std::string path = load_new_york(zone, "Replaced");
	const std::int64_t july = 1783180800;
	EXPECT_EQ(zone.local_time(july)->offset.seconds, -4 * 3600);
	replace(path, installed("America/Chicago"));
	zone.recheck();
	EXPECT_EQ(zone.local_time(july)->offset.seconds, -5 * 3600);
	EXPECT_EQ(glibc_at(july).offset, -5 * 3600);
	write_file(path, installed("America/New_York"));
	zone.recheck();
	EXPECT_EQ(zone.local_time(july)->offset.seconds, -4 * 3600);
	EXPECT_EQ(glibc_at(july).offset, -4 * 3600);
	EXPECT_STREQ(getenv("TZ"), "Replaced");
	std::size_t answered;
	expect_answers_of(zone, moments(), answered);
	EXPECT_GT(answered, 2900u);
}

namespace {

// A program whose line is the zone's offset at its count, in hours.
template <typename Zone>
Answer offset_at(Operands operands, Zone &zone, Checking, Warnings &)
{
	std::optional<LocalTime> local = zone.local_time(std::stoll(std::string(operands[0])));
	return Converted{ Line(Decimal(local->offset.seconds / 3600), "\n"), local->offset };
}
constexpr Program offsets{ "offsets", "", "", 1, "", "", "", offset_at<GlibcZone>, offset_at<StreamZone>, nullptr,
				 nullptr };

}  // namespace

// The first line of a stream is answered from the zone file as it is when
// the line is read, the zone having been loaded before it, maybe long
// before: a stream that started as the file was replaced, and found its
// first line already waiting, answers from the new file.
TEST(StreamZone, TheFirstLineIsOfTheFileAsItIsThen)
{
	if (installed("America/Chicago").empty())
		GTEST_SKIP() << "no tzdata in /usr/share/zoneinfo";
	static StreamZone zone;
	std::string path = load_new_york(zone, "First");
	replace(path, installed("America/Chicago"));
	int in[2], out[2];
	ASSERT_EQ(pipe(in), 0);
	ASSERT_EQ(pipe(out), 0);
	ASSERT_EQ(write(in[1], "1783180800\n", 11), 11);
	close(in[1]);
	EXPECT_EQ(run_stream(offsets, zone, { in[0], out[1] }), Status::Done);
	close(out[1]);
	char answer[16] = {};
	EXPECT_GT(read(out[0], answer, sizeof answer - 1), 0);
	EXPECT_STREQ(answer, "-5\n");
	close(in[0]);
	close(out[0]);
}

// A path outside the zone folder is a name glibc refuses to a set-user-ID
// program, which then reads TZ otherwise; the table leaves it to glibc.
TEST(StreamZone, LeavesNamesRefusedToSetUserIdToGlibc)
{
	std::string folder = zone_folder();
	write_file(folder + "/Zone", crafted_tzif({ 0 }, { 1 }, { { 3600, false }, { 7200, true } }, "XXX-1"));
	for (const std::string &tz : { std::string("Zone"), folder + "/Zone", "../" + folder.substr(folder.rfind('/') + 1) + "/Zone" }) {
		SCOPED_TRACE(tz);
		use_zone(tz.c_str());
		static StreamZone zone;
		zone.load();
		EXPECT_EQ(zone.state(), tz == "Zone" ? StreamZone::State::Learnt : StreamZone::State::LeftToGlibc);
		EXPECT_EQ(zone.span(1000).has_value(), tz == "Zone");
		EXPECT_EQ(glibc_at(1000).offset, 3600);
	}
}
