#include "glibc/loaded_zone.h"

#include <algorithm>
#include <initializer_list>

namespace epochconv {
namespace {

// glibc reads a file only where it is a TZif file with a type, and not
// where it refuses the name: a set-user-ID run is asked of the kernel only
// where the name is one that glibc would refuse.  glibc takes a file with
// no types too, but answers with whatever lies past its data, so it is no
// zone anyone could mean.
std::optional<Tzif> file_glibc_reads(bool refused_to_set_user_id, const FileRead &read)
{
	if (read.kind != FileRead::Kind::Whole)
		return std::nullopt;
	if (refused_to_set_user_id && set_user_id_run())
		return std::nullopt;
	std::optional<Tzif> tzif = read_tzif(read.bytes);
	if (!tzif || tzif->type_count() == 0)
		return std::nullopt;
	return tzif;
}

// What glibc will remember of the questions it is asked in this zone.
GlibcMemory memory_of(const LoadedZone &zone)
{
	if (zone.tzif) {
		const Tzif &file = *zone.tzif;
		if (file.transition_count() == 0 || !zone.uses_defaults)
			return { GlibcMemory::Kind::None, 0 };
		return { GlibcMemory::Kind::DefaultRules, file.transition(file.transition_count() - 1) };
	}
	bool in_part = zone.rule && zone.rule->shape == RuleShape::Irregular;
	return { in_part ? GlibcMemory::Kind::YearZero : GlibcMemory::Kind::None, 0 };
}

// The offsets a local time of the zone can have: its file's types and its
// rule's two, or UTC's where glibc has neither.
void note_offsets(LoadedZone &zone)
{
	ZoneOffsets &offsets = zone.offsets;
	offsets.clear();
	if (zone.tzif) {
		// A transition's type is one byte, so later types are never used.
		for (std::size_t i = 0; i < zone.tzif->type_count() && i < 256; i++)
			offsets.add(zone.tzif->type(i).seconds);
	}
	for (const std::optional<PosixRule> *rule : { &zone.rule, &zone.defaults_rule })
		if (*rule) {
			offsets.add((*rule)->standard_offset);
			if ((*rule)->shape != RuleShape::Fixed)
				offsets.add((*rule)->daylight_offset);
		}
	// glibc answers with UTC where it has nothing else.
	if (!zone.tzif && !zone.rule)
		offsets.add(0);
	std::int64_t most = 0;
	for (std::size_t j = 0; zone.tzif && j < zone.tzif->leap_second_count(); j++) {
		std::int64_t correction = zone.tzif->leap_second(j).correction;
		most = std::max(most, correction < 0 ? -correction : correction);
	}
	offsets.widen(most);
}

// posixrules, for a rule without dates that glibc read no file for: into
// the buffer, which such a zone leaves unused.  A stream reads it only
// where it was identified before glibc opened it.
void read_defaults(LoadedZone &zone, std::span<unsigned char> buffer)
{
	zone.defaults = std::nullopt;
	zone.defaults_rule = std::nullopt;
	const ZoneFiles &files = zone.files;
	if (!zone.uses_defaults || zone.tzif || (files.identified && !files.defaults_file.file.exists))
		return;
	FileRead read = read_whole_file(files.defaults, buffer);
	zone.defaults = file_glibc_reads(false, read);
	if (!zone.defaults)
		return;
	zone.replaced = zone.replaced || (files.identified && !(read.id == files.defaults_file.file));
	if (!zone.defaults->footer().empty())
		zone.defaults_rule = read_posix_rule(zone.defaults->footer());
}

// What glibc makes of TZ that its user would not expect.  Where TZ is
// unset, only a missing /etc/localtime is UTC by design, as in many a
// container; anything else there, a dangling link among them, is a fault.
ZoneFault fault_of(const LoadedZone &zone, const FileRead &read)
{
	const ZoneSetting &setting = zone.files.setting;
	if (zone.tzif)
		return ZoneFault::None;
	if (setting.kind == ZoneSetting::Kind::SystemDefault) {
		bool there = read.kind != FileRead::Kind::Missing || identify(zone.files.path).link.exists;
		return there ? ZoneFault::SystemZoneUnread : ZoneFault::None;
	}
	if (setting.kind != ZoneSetting::Kind::Named)
		return ZoneFault::None;
	if (!zone.rule)
		return ZoneFault::Unknown;
	return zone.rule->shape == RuleShape::Irregular ? ZoneFault::RuleInPart : ZoneFault::None;
}

}  // namespace

void find_zone_files(ZoneFiles &files, Identify identify)
{
	using namespace std::string_view_literals;
	files.setting = zone_setting();
	files.path = zone_file(files.setting);
	files.defaults = zone_file("posixrules"sv);
	files.identified = identify == Identify::Yes;
	files.file = files.identified ? epochconv::identify(files.path) : FileId{};
	files.defaults_file = files.identified ? epochconv::identify(files.defaults) : FileId{};
}

void ZoneOffsets::add(std::int32_t offset)
{
	for (std::size_t i = 0; i < count_; i++)
		if (offset_[i] == offset)
			return;
	if (count_ == capacity)
		return;
	least_ = count_ == 0 || offset < least_ ? offset : least_;
	most_ = count_ == 0 || offset > most_ ? offset : most_;
	offset_[count_++] = offset;
	spread_ = std::int64_t{ most_ } - least_;
}

bool rule_read_in_part(const ZoneSetting &setting)
{
	if (setting.kind != ZoneSetting::Kind::Named)
		return false;
	std::optional<PosixRule> rule = read_posix_rule(setting.name);
	return rule && rule->shape == RuleShape::Irregular;
}

void load_zone(LoadedZone &zone)
{
	// Static, as it is too large for the stack of a small program.
	static constinit std::array<unsigned char, 1 << 16> buffer{};
	const ZoneFiles &files = zone.files;
	FileRead read = read_whole_file(files.path, buffer);
	zone.refused_to_set_user_id = refused_to_set_user_id(files.setting.name);
	zone.tzif = file_glibc_reads(zone.refused_to_set_user_id, read);
	// Else glibc reads TZ as a rule, of which it needs only the standard
	// time's name and offset, and ignores what it cannot read after them.
	zone.rule = std::nullopt;
	if (zone.tzif && !zone.tzif->footer().empty())
		zone.rule = read_posix_rule(zone.tzif->footer());
	else if (!zone.tzif && files.setting.kind == ZoneSetting::Kind::Named)
		zone.rule = read_posix_rule(files.setting.name);
	zone.replaced = files.file.file.exists &&
			(!(read.id == files.file.file) || !(identify(files.path) == files.file));
	zone.uses_defaults = zone.rule && zone.rule->shape == RuleShape::DefaultDates;
	read_defaults(zone, buffer);
	zone.fault = fault_of(zone, read);
	zone.memory = memory_of(zone);
	note_offsets(zone);
}

bool LoadedZone::files_changed() const
{
	if (!(identify(files.path) == files.file))
		return true;
	return uses_defaults && !(identify(files.defaults) == files.defaults_file);
}

}  // namespace epochconv
