// This file loads the zone once, as glibc loads it: it reads TZ, finds the
// files glibc reads for it, reads and parses the zone file and its rule,
// and judges from them whether glibc takes TZ for UTC, what glibc will
// remember of the questions it is asked, and which offsets the zone has.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "zonefiles/posix_rule.h"
#include "ground/system.h"
#include "zonefiles/tzif.h"
#include "glibc/zone.h"

namespace epochconv {

// The files glibc reads for TZ, identified, where a stream asks it, before
// glibc opens them, so that those read after can be told to be the same.
struct ZoneFiles {
	// Made without zeroing the paths' buffers, but at compile time.
	constexpr ZoneFiles() {}

	ZoneSetting setting{};
	Path path;  // the file TZ names; empty for UTC
	FileId file{};
	// posixrules in the zone folder, which a rule without dates takes its
	// dates from.
	Path defaults;
	FileId defaults_file{};
	// Whether the files were identified before glibc opened them, as a
	// stream identifies them to tell a replacement.
	bool identified = false;
};
enum class Identify { No, Yes };
void find_zone_files(ZoneFiles &files, Identify identify);

// The distinct offsets of a zone's local times, and how far apart the
// farthest two are.
class ZoneOffsets {
public:
	// Zeroed only where made at compile time: at run time, only the first
	// `count_` are read.
	constexpr ZoneOffsets()
	{
		if (std::is_constant_evaluated())
			offset_.fill(0);
	}
	// A file's types that a transition's index can name, and a rule's two.
	static constexpr std::size_t capacity = 256 + 2;
	void clear() { count_ = 0, spread_ = 0; }
	void add(std::int32_t offset);
	// The spread made wider by leap corrections of up to `seconds`, which
	// move local time as much again.
	void widen(std::int64_t seconds) { spread_ += seconds; }
	std::span<const std::int32_t> all() const { return { offset_.data(), count_ }; }
	std::int64_t spread() const { return spread_; }

private:
	std::array<std::int32_t, capacity> offset_;
	std::size_t count_ = 0;
	std::int32_t least_ = 0, most_ = 0;
	std::int64_t spread_ = 0;
};

// What glibc makes of TZ that its user would not expect, and is told of.
enum class ZoneFault {
	None,
	// TZ names no zone file that glibc reads and is no rule: glibc takes UTC.
	Unknown,
	// TZ is unset and /etc/localtime is there, but is no zone file that
	// glibc reads: glibc takes UTC.
	SystemZoneUnread,
	// TZ is a rule that glibc reads only in part: it has no daylight
	// saving time.
	RuleInPart,
};

struct LoadedZone {
	// Made without zeroing its buffers, but at compile time.
	constexpr LoadedZone() {}

	ZoneFiles files;  // found before the zone is loaded
	std::optional<Tzif> tzif;       // the zone file, where glibc reads it
	std::optional<PosixRule> rule;  // TZ's where glibc reads no file, else the file's footer
	// posixrules, where TZ is a rule without dates and a stream identified
	// it, and its footer's rule: glibc takes the rule's changes from its
	// transitions, and follows its footer after them.
	std::optional<Tzif> defaults;
	std::optional<PosixRule> defaults_rule;
	// The file read is not the one identified: it was replaced while glibc
	// loaded it, and glibc holds one of the two, or more.
	bool replaced = false;
	// The rule has daylight saving time without its dates, which glibc
	// takes from posixrules.
	bool uses_defaults = false;
	ZoneFault fault = ZoneFault::None;
	// A name that glibc refuses to a set-user-ID run.
	bool refused_to_set_user_id = false;
	GlibcMemory memory{ GlibcMemory::Kind::None, 0 };
	ZoneOffsets offsets;

	// Whether the files glibc reads for the zone are other than those
	// loaded, as they are now.
	bool files_changed() const;
};

// Whether glibc reads TZ as a rule only in part, if it reads it as a rule:
// what a single run tells without reading a file.
bool rule_read_in_part(const ZoneSetting &setting);

// Loads the zone of the files found in it: reads them once, into the
// programs' one buffer for zone files, which the next load overwrites.
void load_zone(LoadedZone &zone);

}  // namespace epochconv
