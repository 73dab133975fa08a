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

void Offsets::learn_rule(RuleShape shape)
{
	if (shape == RuleShape::Fixed) {
		learn_fixed(-far, std::nullopt);
	} else if (shape == RuleShape::Yearly) {
		tail_ = Tail::Yearly;
		first_year_ = 1900;
	}
}

namespace {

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
		first_year_ = civil_from_seconds(last).year;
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

std::optional<Span> Offsets::in_segment(std::int64_t t)
{
	if (transitions_ == 0)
		return std::nullopt;
	auto end = transition_.begin() + static_cast<std::ptrdiff_t>(transitions_);
	auto k = static_cast<std::size_t>(std::upper_bound(transition_.begin(), end, t) - transition_.begin());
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

std::optional<Span> Offsets::in_year(std::int64_t t)
{
	std::int64_t number = civil_from_seconds(t).year;
	if (number < first_year_ || number >= first_year_ + max_years)
		return std::nullopt;
	Year &year = year_[static_cast<std::size_t>(number - first_year_)];
	if (year.known == Known::NotYet)
		learn_year(year, number);
	if (year.known != Known::Yes || tail_ != Tail::Yearly)
		return std::nullopt;
	int k = year.changes;
	while (t < year.from[static_cast<std::size_t>(k)])
		k--;
	auto i = static_cast<std::size_t>(k);
	std::int64_t end = k < year.changes ? year.from[i + 1] : start_of_year(number + 1);
	return Span{ year.from[i], end, year.offset[i], year.dst[i] };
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
		if (!local)
			return std::nullopt;
		if (local->tm_gmtoff == offset && (local->tm_isdst > 0) == dst)
			after = middle;
		else if (local->tm_gmtoff == old_offset && (local->tm_isdst > 0) == old_dst)
			before = middle;
		else
			return std::nullopt;
	}
	return after;
}

// A UTC year from glibc, from the tail's start if that falls inside it:
// its answer there, at the start of each month after, and at the year's
// last second, and each change found between them to the second.  With at
// most two changes in a year, one or two seen are all there are; none
// seen could hide a short one, so such a year is left to glibc.
void Offsets::learn_year(Year &year, std::int64_t number)
{
	struct Sample {
		std::int64_t at;
		std::int32_t offset;
		bool dst;
	};
	std::array<Sample, 14> grid{};
	std::size_t samples = 0;
	std::int64_t first = std::max(start_of_year(number), tail_start_), last = start_of_year(number + 1) - 1;
	grid[samples++].at = first;
	for (int month = 1; month <= 12; month++)
		if (std::int64_t at = days_from_civil(number, month, 1) * seconds_per_day; at > first)
			grid[samples++].at = at;
	grid[samples++].at = last;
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
	year.from[0] = grid[0].at;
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
		year.from[k] = *at;
		year.offset[k] = is.offset;
		year.dst[k] = is.dst;
	}
	if (changes == 0)
		return;
	year.changes = changes;
	year.known = Known::Yes;
}

}  // namespace epochconv
