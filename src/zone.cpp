#include "zone.h"

#include <array>
#include <climits>

#include <stdlib.h>
#include <time.h>

namespace epochconv {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view system_zone = "/etc/localtime";
constexpr std::string_view zone_folder = "/usr/share/zoneinfo";

// Whether glibc's checks of a file's types pass, made as the file that TZ
// names is read through from its start, for one too large to hold.
bool checks_pass_through(const TzifLayout &layout)
{
	OpenFile file = open_regular(zone_path());
	if (file.fd < 0)
		return false;
	char piece[1 << 14];
	std::uint64_t at = 0;
	bool passed = true;
	while (passed && at < layout.checked_end()) {
		Result<std::size_t, SystemError> got = read_some(file.fd, piece);
		passed = got && *got > 0 &&
			 !layout.fault_in(at, { reinterpret_cast<const unsigned char *>(piece), *got });
		at += got ? *got : 0;
	}
	close_file(file.fd);
	return passed;
}

// A zone file that glibc reads: the same files accepted, whatever their
// size.  glibc takes a file with no types too, but answers with whatever
// lies past its data, so it is no zone anyone could mean.
bool glibc_reads(const FileRead &file)
{
	if (file.kind == FileRead::Kind::Whole) {
		Result<Tzif, TzifError> tzif = read_tzif(file.bytes);
		return tzif && tzif->type_count() > 0;
	}
	if (file.kind != FileRead::Kind::TooLarge)
		return false;
	Result<TzifLayout, TzifError> layout = tzif_layout(file.bytes, file.id.size);
	if (!layout || layout->types == 0)
		return false;
	if (layout->checked_end() <= file.bytes.size())
		return !layout->fault_in(0, file.bytes);
	return checks_pass_through(*layout);
}

}  // namespace

ZoneSetting zone_setting()
{
	std::optional<std::string_view> tz = environment("TZ");
	if (!tz)
		return { ZoneSetting::Kind::SystemDefault, system_zone, {} };
	// glibc reads an empty TZ as the zone file Universal, and a lone
	// colon as UTC itself.
	if (tz->empty())
		return { ZoneSetting::Kind::Utc, "Universal"sv, *tz };
	std::string_view name = slice(*tz, (*tz)[0] == ':');
	return { name.empty() ? ZoneSetting::Kind::Utc : ZoneSetting::Kind::Named, name, *tz };
}

Path zone_file(std::string_view name)
{
	if (begins_with(name, "/"sv))
		return Path(name);
	std::optional<std::string_view> folder = environment("TZDIR");
	return Path(folder && !folder->empty() ? *folder : zone_folder, "/", name);
}

Path zone_path()
{
	ZoneSetting zone = zone_setting();
	return zone.name.empty() ? Path() : zone_file(zone.name);
}

bool refused_to_set_user_id(std::string_view name)
{
	if (contains(name, "../"sv))
		return true;
	return begins_with(name, "/"sv) && !same_text(name, system_zone) && !begins_with(name, zone_folder);
}

FileRead read_zone_file()
{
	// Static, as it is too large for the stack of a small program.
	static constinit std::array<unsigned char, 1 << 16> buffer{};
	return read_file(zone_path(), buffer);
}

bool zone_is_unknown(const ZoneSetting &zone, const FileRead &file)
{
	if (zone.kind != ZoneSetting::Kind::Named || glibc_reads(file))
		return false;
	// Else glibc reads TZ as a rule, of which it needs only the standard
	// time's name and offset, and ignores what it cannot read after them.
	return !read_posix_rule(zone.name);
}

bool zone_is_unknown()
{
	ZoneSetting zone = zone_setting();
	return zone.kind == ZoneSetting::Kind::Named && zone_is_unknown(zone, read_zone_file());
}

std::optional<std::tm> glibc_local_time(std::int64_t t)
{
	auto moment = static_cast<std::time_t>(t);
	std::tm local;
	if (localtime_r(&moment, &local) == nullptr)
		return std::nullopt;
	return local;
}

UtcOffset offset_of(const std::tm &local)
{
	return { static_cast<std::int32_t>(local.tm_gmtoff), local.tm_isdst > 0 };
}

Civil civil_of(const std::tm &fields)
{
	return { fields.tm_year + 1900LL, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec };
}

LocalTime local_time_of(const std::tm &local)
{
	return { civil_of(local), offset_of(local) };
}

std::optional<Moment> glibc_mktime(const std::tm &wanted)
{
	std::tm fields = wanted;
	// mktime returns -1 both for failure and for the last second before
	// the Epoch; it sets tm_wday only on success, so -1 there tells them
	// apart.  errno cannot: loading a zone may set it on success.
	fields.tm_wday = -1;
	std::time_t count = mktime(&fields);
	if (count == -1 && fields.tm_wday == -1)
		return std::nullopt;
	return Moment{ count, offset_of(fields) };
}

bool reload_zone()
{
	// No string of the environment is longer, its NUL included.
	constexpr std::size_t longest = 131072;
	static constinit char own[longest]{};
	static char utc0[] = "TZ=UTC0", utc1[] = "TZ=UTC1", unset[] = "TZ";
	FileStatus file = identify(zone_path()).file;
	std::optional<std::string_view> tz = environment("TZ");
	if ((file.exists && !file.regular) || (tz && tz->size() + 4 > longest))
		return false;
	// putenv keeps the string it is given, so TZ's way back is a copy of
	// its own, made unless TZ already is that copy.
	if (tz && tz->data() != own + 3) {
		copy_bytes(own, "TZ=", 3);
		copy_bytes(own + 3, tz->data(), tz->size());
		own[3 + tz->size()] = '\0';
	}
	putenv(tz && same_text(*tz, "UTC0"sv) ? utc1 : utc0);
	tzset();
	// Without an equals sign, putenv takes the variable away.
	putenv(tz ? own : unset);
	tzset();
	return true;
}

GlibcMemory memory_of_file(const Tzif &file)
{
	Result<PosixRule, NotARule> footer = read_posix_rule(file.footer());
	if (file.transition_count() == 0 || !footer || footer->shape != RuleShape::DefaultDates)
		return { GlibcMemory::Kind::None, 0 };
	return { GlibcMemory::Kind::DefaultRules, file.transition(file.transition_count() - 1) };
}

GlibcMemory memory_of_rule(const Result<PosixRule, NotARule> &rule)
{
	bool in_part = rule && rule->shape == RuleShape::Irregular;
	return { in_part ? GlibcMemory::Kind::YearZero : GlibcMemory::Kind::None, 0 };
}

}  // namespace epochconv
