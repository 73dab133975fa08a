// What a stream knows of its zone's UTC offsets: glibc's own answers, kept
// for the stretches of time over which glibc's way of computing proves
// that they cannot change.
//
// glibc's localtime_r costs some hundreds of instructions a call, and far
// more past a zone file's last transition, where it parses the file's
// POSIX rule again every time.  Between two transitions of a zone file it
// keeps to one type; and under a POSIX rule it decides daylight saving
// time from two instants of each UTC year.  So an answer asked once holds
// between two transitions, and a UTC year is known once its one or two
// changes are found.  Anything else is asked of glibc again.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>

#include "posix_rule.h"
#include "tzif.h"

namespace epochconv {

// A stretch of time with one offset: from start up to, not including, end.
struct Span {
	std::int64_t start;
	std::int64_t end;
	std::int32_t offset;  // seconds east of UTC
	bool dst;
};

// glibc's answer at a moment, as localtime_r gives it; none where the
// year would not fit an int.
using Oracle = std::optional<std::tm> (*)(std::int64_t t);
std::optional<std::tm> glibc_local_time(std::int64_t t);

class Offsets {
public:
	// Outside this no span is used: every year within it fits an int.
	static constexpr std::int64_t far = std::int64_t{ 1 } << 45;
	static constexpr std::size_t max_transitions = 1024;

	constexpr Offsets() = default;

	// Forgets all it knew, and asks `oracle` from now on.
	void reset(Oracle oracle = glibc_local_time);
	// The zone file that glibc read: its transitions, then its footer.
	void learn_file(const Tzif &file);
	// A TZ rule that glibc read, which holds for all time.
	void learn_rule(RuleShape shape);

	// The span holding t, where glibc's answers prove one; else none, and
	// glibc must be asked, by ask.
	std::optional<Span> find(std::int64_t t);
	std::optional<std::tm> ask(std::int64_t t) const { return ask_(t); }

private:
	enum class Tail { AskGlibc, Fixed, Yearly };
	enum class Known : unsigned char { NotYet, Yes, Unprovable };

	// Between two transitions: the file's type, checked against glibc's
	// answers when first used.
	struct Segment {
		Known known;
		std::int32_t offset;
		bool dst;
	};
	// A kind of UTC year under a POSIX rule: one offset from the year's
	// start, and after each of its changes the next.
	struct Year {
		Known known;
		int changes;
		std::array<std::int64_t, 3> from;  // seconds into the year; from[0] is 0
		std::array<std::int32_t, 3> offset;
		std::array<bool, 3> dst;
	};

	std::optional<Span> in_segment(std::int64_t t);
	std::size_t segment_of(std::int64_t t) const;
	void index_transitions();
	std::optional<Span> in_year(std::int64_t t);
	void start_years(std::int64_t first_full);
	void learn_fixed(std::int64_t from, std::optional<TzifType> expected);
	void learn_year(Year &year, std::int64_t number);
	void learn_transitions(const Tzif &file);
	void learn_footer(std::string_view footer, std::int64_t last, TzifType last_type);
	void distrust();
	std::optional<std::int64_t> change_between(std::int64_t before, std::int64_t after, std::int32_t offset,
						   bool dst, std::int32_t old_offset, bool old_dst);

	Oracle ask_ = glibc_local_time;
	// Transitions, each the end of the segment before it: segment k ends
	// at transition k, segment 0 starts at -far.
	std::size_t transitions_ = 0;
	std::array<std::int64_t, max_transitions> transition_{};
	std::array<Segment, max_transitions> segment_{};
	// A coarse index of the transitions, so that finding the one after a
	// moment takes a step or two, not a binary search: bucket b covers
	// 2^bucket_shift_ seconds from the first transition on, and holds the
	// index of the first transition at or after its start.
	static constexpr std::size_t max_buckets = 1024;
	int bucket_shift_ = 0;
	std::array<std::uint16_t, max_buckets> bucket_{};
	// From tail_start_ on, up to far.
	std::int64_t tail_start_ = -far;
	Tail tail_ = Tail::AskGlibc;
	Span fixed_{};
	// The UTC years of a POSIX rule by their kind, a leap year or not and
	// the weekday of January 1, each learnt from the first whole year of
	// its kind from first_full_year_ on.
	std::int64_t first_full_year_ = 0;
	std::array<Year, 14> year_{};
};

}  // namespace epochconv
