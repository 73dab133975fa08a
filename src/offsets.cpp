#include "offsets.h"

#include <algorithm>

#include "calendar.h"

namespace epochconv {

std::optional<std::tm> glibc_local_time(std::int64_t t)
{
	auto moment = static_cast<std::time_t>(t);
	std::tm local;
	if (localtime_r(&moment, &local) == nullptr)
		return std::nullopt;
	return local;
}

// Field by field: a copy of the whole would be a call to memcpy.
void Offsets::reset(Oracle oracle)
{
	ask_ = oracle;
	for (std::size_t i = 0; i < transitions_; i++)
		segment_[i].known = Known::NotYet;
	transitions_ = 0;
	tail_start_ = -far;
	tail_ = Tail::AskGlibc;
	for (Year &year : year_)
		year.known = Known::NotYet;
}

namespace {

// glibc computes a year's changes from the rule the same way for every
// year after 1970: from the year's first second, by a day that depends
// only on whether it is a leap year and on the weekday of its January 1.
// So years alike in both have their changes alike, seconds into the year;
// years before 1971 glibc computes from 1970, and they are left to it.
constexpr std::int64_t first_ruled_year = 1971;

// The kind of a year whose January 1 is that many days after 1970-01-01,
// which was a Thursday.
std::size_t year_kind(std::int64_t january, bool leap)
{
	return static_cast<std::size_t>(floor_mod(january + 4, 7) * 2 + leap);
}

std::size_t year_kind(std::int64_t year)
{
	return year_kind(days_from_civil(year, 1, 1), is_leap_year(year));
}

bool answers(const std::optional<std::tm> &local, std::int32_t offset, bool dst)
{
	return local && local->tm_gmtoff == offset && (local->tm_isdst > 0) == dst;
}

// glibc's type before a file's first transition, and for all time in a
// file without one: the first standard-time type, or the first.
TzifType type_before_transitions(const Tzif &file)
{
	std::size_t first = 0;
	while (first < file.type_count() && file.type(first).dst)
		first++;
	return file.type(first == file.type_count() ? 0 : first);
}

}  // namespace

void Offsets::learn_rule(RuleShape shape)
{
	if (shape == RuleShape::Fixed) {
		learn_fixed(-far, std::nullopt);
	} else if (shape == RuleShape::Yearly) {
		tail_ = Tail::Yearly;
		start_years(first_ruled_year);
	}
}

// glibc keeps one offset from `from` on: its answer there is the span's,
// if it is the one expected.
void Offsets::learn_fixed(std::int64_t from, std::optional<TzifType> expected)
{
	std::optional<std::tm> local = ask_(std::max<std::int64_t>(from, 0));
	if (!local || (expected && !answers(local, expected->offset, expected->dst)))
		return;
	tail_start_ = from;
	fixed_ = { from, far, static_cast<std::int32_t>(local->tm_gmtoff), local->tm_isdst > 0 };
	tail_ = Tail::Fixed;
}

void Offsets::learn_file(const Tzif &file)
{
	// Leap seconds change the fields themselves, not only the offset.
	if (file.leap_second_count() != 0 || file.type_count() == 0)
		return;
	// A footer with daylight saving time but without its dates makes glibc
	// load the posixrules file over this one, the first time it is used;
	// from then on it answers otherwise before the last transition too.
	if (Result<PosixRule, NotARule> footer = read_posix_rule(file.footer());
	    footer && footer->shape == RuleShape::DefaultDates)
		return;
	std::size_t n = file.transition_count();
	for (std::size_t i = 1; i < n; i++)
		if (file.transition(i) <= file.transition(i - 1))
			return;
	if (n == 0)
		learn_fixed(-far, type_before_transitions(file));
	else
		learn_transitions(file);
}

// Each segment is checked against glibc when it is first used: glibc must
// give the file's type at both of its ends, or glibc read another file.
void Offsets::learn_transitions(const Tzif &file)
{
	std::size_t n = file.transition_count();
	std::int64_t last = file.transition(n - 1);
	if (n <= max_transitions) {
		TzifType before = type_before_transitions(file);
		segment_[0] = { Known::NotYet, before.offset, before.dst };
		for (std::size_t i = 0; i < n; i++) {
			transition_[i] = file.transition(i);
			TzifType type = file.type_after(i);
			if (i + 1 < n)
				segment_[i + 1] = { Known::NotYet, type.offset, type.dst };
		}
		transitions_ = n;
		index_transitions();
	}
	tail_start_ = last;
	learn_footer(file.footer(), last, file.type_after(n - 1));
}

// From the last transition on glibc follows the footer, or keeps the
// last type where there is none.
void Offsets::learn_footer(std::string_view footer, std::int64_t last, TzifType last_type)
{
	if (footer.empty()) {
		learn_fixed(last, last_type);
		return;
	}
	Result<PosixRule, NotARule> rule = read_posix_rule(footer);
	if (!rule)
		return;
	if (rule->shape == RuleShape::Fixed) {
		learn_fixed(last, TzifType{ rule->standard_offset, false });
	} else if (rule->shape == RuleShape::Yearly && last > -far && last < far) {
		tail_ = Tail::Yearly;
		start_years(civil_from_seconds(last).year + 1);
	}
}

// Any doubt that glibc read the file the cache learnt: all is asked of
// glibc from now on.
void Offsets::distrust()
{
	transitions_ = 0;
	tail_start_ = -far;
	tail_ = Tail::AskGlibc;
}

std::optional<Span> Offsets::find(std::int64_t t)
{
	if (t < -far || t >= far)
		return std::nullopt;
	if (t < tail_start_)
		return in_segment(t);
	switch (tail_) {
	case Tail::Fixed:
		return fixed_;
	case Tail::Yearly:
		return in_year(t);
	case Tail::AskGlibc:
		break;
	}
	return std::nullopt;
}

void Offsets::index_transitions()
{
	auto first = static_cast<std::uint64_t>(transition_[0]);
	std::uint64_t width = static_cast<std::uint64_t>(transition_[transitions_ - 1]) - first;
	bucket_shift_ = 0;
	while ((width >> bucket_shift_) >= max_buckets)
		bucket_shift_++;
	std::size_t k = 0;
	for (std::size_t b = 0; b <= (width >> bucket_shift_); b++) {
		auto start = static_cast<std::int64_t>(first + (static_cast<std::uint64_t>(b) << bucket_shift_));
		while (transition_[k] < start)
			k++;
		bucket_[b] = static_cast<std::uint16_t>(k);
	}
}

// The segment holding t, which lies before the last transition: the index
// of the first transition after it.
std::size_t Offsets::segment_of(std::int64_t t) const
{
	if (t < transition_[0])
		return 0;
	std::uint64_t from_first = static_cast<std::uint64_t>(t) - static_cast<std::uint64_t>(transition_[0]);
	std::size_t k = bucket_[from_first >> bucket_shift_];
	while (transition_[k] <= t)
		k++;
	return k;
}

std::optional<Span> Offsets::in_segment(std::int64_t t)
{
	if (transitions_ == 0)
		return std::nullopt;
	std::size_t k = segment_of(t);
	Segment &segment = segment_[k];
	std::int64_t start = k == 0 ? -far : transition_[k - 1];
	if (segment.known == Known::NotYet) {
		if (!answers(ask_(std::max(start, -far)), segment.offset, segment.dst) ||
		    !answers(ask_(transition_[k] - 1), segment.offset, segment.dst)) {
			distrust();
			return std::nullopt;
		}
		segment.known = Known::Yes;
	}
	return Span{ start, transition_[k], segment.offset, segment.dst };
}

void Offsets::start_years(std::int64_t first_full)
{
	first_full_year_ = std::max(first_full, first_ruled_year);
	for (Year &year : year_)
		year.known = Known::NotYet;
}

std::optional<Span> Offsets::in_year(std::int64_t t)
{
	YearDay day = year_day_of(t);
	if (day.year < first_ruled_year)
		return std::nullopt;
	std::int64_t january = floor_div(t, seconds_per_day) - day.days_in;
	std::int64_t start = january * seconds_per_day, next = start + (365 + day.leap) * seconds_per_day;
	std::size_t kind = year_kind(january, day.leap);
	Year &year = year_[kind];
	if (year.known == Known::NotYet) {
		// Learnt from a whole year after the last transition, of this kind.
		std::int64_t alike = first_full_year_;
		while (year_kind(alike) != kind)
			alike++;
		learn_year(year, alike);
	}
	if (year.known != Known::Yes || tail_ != Tail::Yearly)
		return std::nullopt;
	std::int64_t into = t - start;
	int k = year.changes;
	while (into < year.from[static_cast<std::size_t>(k)])
		k--;
	auto j = static_cast<std::size_t>(k);
	std::int64_t end = k < year.changes ? start + year.from[j + 1] : next;
	// The year in which the last transition falls is the rule's from it on.
	return Span{ std::max(start + year.from[j], tail_start_), end, year.offset[j], year.dst[j] };
}

// The first second at which glibc answers (offset, dst), between a second
// with the old answer and one with the new; none if some other answer lies
// between them.
std::optional<std::int64_t> Offsets::change_between(std::int64_t before, std::int64_t after, std::int32_t offset,
						     bool dst, std::int32_t old_offset, bool old_dst)
{
	while (after - before > 1) {
		std::int64_t middle = before + (after - before) / 2;
		std::optional<std::tm> local = ask_(middle);
		if (answers(local, offset, dst))
			after = middle;
		else if (answers(local, old_offset, old_dst))
			before = middle;
		else
			return std::nullopt;
	}
	return after;
}

// A UTC year from glibc, a whole one after the last transition: its answer
// at the start of each month and at its last second, and each change found
// between them to the second, kept as seconds into the year.  With at most
// two changes in a year, one or two seen are all there are; none seen
// could hide a short one, so years of such a kind are left to glibc.
void Offsets::learn_year(Year &year, std::int64_t number)
{
	struct Sample {
		std::int64_t at;
		std::int32_t offset;
		bool dst;
	};
	std::array<Sample, 13> grid{};
	std::size_t samples = 0;
	std::int64_t start = start_of_year(number);
	for (int month = 1; month <= 12; month++)
		grid[samples++].at = days_from_civil(number, month, 1) * seconds_per_day;
	grid[samples++].at = start_of_year(number + 1) - 1;
	year.known = Known::Unprovable;
	for (std::size_t i = 0; i < samples; i++) {
		std::optional<std::tm> local = ask_(grid[i].at);
		if (!local)
			return;
		// glibc's fields must be the offset's arithmetic, or nothing holds.
		Civil mine = civil_from_seconds(grid[i].at + local->tm_gmtoff);
		if (mine.year != local->tm_year + 1900LL || mine.month != local->tm_mon + 1 ||
		    mine.day != local->tm_mday || mine.hour != local->tm_hour || mine.minute != local->tm_min ||
		    mine.second != local->tm_sec) {
			tail_ = Tail::AskGlibc;
			return;
		}
		grid[i].offset = static_cast<std::int32_t>(local->tm_gmtoff);
		grid[i].dst = local->tm_isdst > 0;
	}
	int changes = 0;
	year.from[0] = 0;
	year.offset[0] = grid[0].offset;
	year.dst[0] = grid[0].dst;
	for (std::size_t i = 1; i < samples; i++) {
		const Sample &was = grid[i - 1], &is = grid[i];
		if (is.offset == was.offset && is.dst == was.dst)
			continue;
		if (changes == 2)
			return;
		std::optional<std::int64_t> at = change_between(was.at, is.at, is.offset, is.dst, was.offset, was.dst);
		if (!at)
			return;
		auto k = static_cast<std::size_t>(++changes);
		year.from[k] = *at - start;
		year.offset[k] = is.offset;
		year.dst[k] = is.dst;
	}
	if (changes == 0)
		return;
	year.changes = changes;
	year.known = Known::Yes;
}

}  // namespace epochconv
