// The zone as a stream keeps it, answering each line as a new process
// would: the file glibc loaded, identified before glibc opens it and
// watched for a replacement; the span table learnt of glibc's answers;
// local times from the table where it proves glibc's answer, else glibc's
// own; mktime's answer by the fresh search (fresh.h); and glibc's zone
// state reset before a line where an earlier line would have changed it.
#pragma once

#include <climits>
#include <cstdint>
#include <ctime>
#include <optional>

#include "learn.h"
#include "local_time.h"
#include "spans.h"
#include "system.h"
#include "zone.h"

namespace epochconv {

// As much of a local time as a search for one needs: its fields as a
// count, read as UTC, and its second, 60 in a leap second.
struct LocalCount {
	std::int64_t wall;
	int second;
	UtcOffset offset;
};

class StreamZone {
public:
	// Until it is loaded, it knows no span and asks glibc for everything:
	// the fresh search over glibc alone, as the tests hold the table to.
	constexpr StreamZone() = default;

	// Loads the zone as glibc does on its first conversion, reads its file
	// once, and learns what glibc's answers there prove, asking them of
	// `oracle`.  Returns glibc's answer at the Epoch.
	std::optional<std::tm> load(Oracle oracle = glibc_local_time);
	// Whether glibc took TZ for UTC, by the load's reading of the file.
	bool unknown() const { return unknown_; }
	// Each line is answered as by a new process: where what glibc
	// remembers of earlier lines would change the answer to a line's first
	// question, glibc's zone state is reset before it, and with it the
	// rest of the line's.
	void start_line() { first_question_ = true; }
	// Answers from the zone file as it is now: if it was replaced or
	// written since, glibc loads it again and the table learns it anew.
	void recheck();

	std::optional<LocalTime> local_time(std::int64_t t);
	std::optional<Moment> moment(const std::tm &wanted);
	std::optional<LocalCount> local_count(std::int64_t t);
	// The proven span that holds t, learnt first where the table says so.
	std::optional<Span> span(std::int64_t t)
	{
		SpanTable::Lookup found = table_.find(t);
		if (found.kind == SpanTable::Lookup::Kind::Known) [[likely]]
			return found.span;
		return span_learnt(t, found);
	}
	const SpanTable &table() const { return table_; }

private:
	// How often glibc is made to load a file again that it seems to hold
	// otherwise than it was read, before the zone is left wholly to it.
	static constexpr int max_reloads = 3;

	std::optional<std::tm> ask(std::int64_t t)
	{
		if (first_question_) {
			first_question_ = false;
			if (changed_ && memory_.changes_answer(t))
				reload_glibc(identify(zone_path()));
		}
		changed_ = changed_ || memory_.changed_by(t);
		return ask_(t);
	}
	std::optional<Span> span_learnt(std::int64_t t, const SpanTable::Lookup &found);
	void learn(FileId before);
	Learnt learn_once(const FileId &before);
	void disagreed();
	void reload_glibc(const FileId &now);

	SpanTable table_;
	Oracle ask_ = glibc_local_time;
	FileId learnt_{};  // the file as it was when glibc loaded it
	// What glibc remembers, and whether it has been asked what it would
	// remember since it was last loaded.
	GlibcMemory memory_{ GlibcMemory::Kind::None, 0 };
	bool changed_ = false;
	bool first_question_ = false;
	bool unknown_ = false;
	// Left to glibc without knowing which file it holds: loaded anew on the
	// next recheck, whatever the file's identity.
	bool unsettled_ = false;
	int reloads_left_ = 0;
};
static_assert(TimeZone<StreamZone>);

}  // namespace epochconv
