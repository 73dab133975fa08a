#include "zone.h"

#include <array>

#include <stdlib.h>
#include <time.h>

#include "posix_rule.h"
#include "tzif.h"

namespace epochconv {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view system_zone = "/etc/localtime";
constexpr std::string_view zone_folder = "/usr/share/zoneinfo";

// The file glibc opens for TZ, if any.
Path zone_path()
{
	ZoneSetting zone = zone_setting();
	return zone.name.empty() ? Path() : zone_file(zone.name);
}

// What glibc reads from a TZ value that names no zone file.
void learn_rule_named(Offsets &cache, std::string_view name)
{
	Result<PosixRule, NotARule> rule = read_posix_rule(name);
	if (rule)
		cache.learn_rule(rule->shape);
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

bool refused_to_set_user_id(std::string_view name)
{
	if (contains(name, "../"sv))
		return true;
	return begins_with(name, "/"sv) && !same_text(name, system_zone) && !begins_with(name, zone_folder);
}

std::optional<std::tm> StreamZone::load(Oracle ask)
{
	ask_ = ask;
	// The file as it is before glibc opens it, to be the one read after.
	FileId before = identify(zone_path());
	std::optional<std::tm> epoch = ask_(0);
	learn(before);
	return epoch;
}

void StreamZone::recheck()
{
	FileId now = identify(zone_path());
	if (now == learnt_)
		return;
	// With TZ set, glibc reads the file again only once TZ has changed,
	// and with TZ unset not if its inode and modification second have not:
	// so TZ changes, and changes back.
	static char utc0[] = "TZ=UTC0", utc1[] = "TZ=UTC1";
	std::optional<std::string_view> tz = environment("TZ");
	putenv(tz && same_text(*tz, "UTC0"sv) ? utc1 : utc0);
	tzset();
	// getenv's answer lies just past "TZ=" in the variable's own string.
	static char unset[] = "TZ";
	putenv(tz ? const_cast<char *>(tz->data() - 3) : unset);
	tzset();
	learn(now);
}

// The cache learns the file that glibc loaded, or nothing: the file it
// reads must be the very one glibc opened, and a regular one.
void StreamZone::learn(const FileId &before)
{
	static constinit std::array<unsigned char, 1 << 16> buffer{};
	cache_.reset(ask_);
	learnt_ = before;
	ZoneSetting zone = zone_setting();
	// A set-user-ID run makes glibc refuse these names, and only there
	// is it worth telling that run apart; so they are left to glibc.
	if (zone.name.empty() || refused_to_set_user_id(zone.name))
		return;
	if (!before.exists) {
		learn_rule_named(cache_, zone.name);
		return;
	}
	std::optional<FileBytes> file = read_file(zone_path(), buffer);
	if (!file || !(file->id == before) || file->bytes.size() == buffer.size())
		return;
	if (Result<Tzif, TzifError> tzif = read_tzif(file->bytes))
		cache_.learn_file(*tzif);
}

bool zone_is_unknown()
{
	static constinit std::array<unsigned char, 1 << 16> buffer{};
	ZoneSetting zone = zone_setting();
	if (zone.kind != ZoneSetting::Kind::Named)
		return false;
	// A file glibc reads is known, whatever it holds.  Only regular files
	// are read here; glibc cannot use a folder or a device.
	std::optional<FileBytes> file = read_file(zone_file(zone.name), buffer);
	if (file && (file->bytes.size() == buffer.size() || read_tzif(file->bytes)))
		return false;
	// Else glibc reads TZ as a rule, of which it needs only the standard
	// time's name and offset, and ignores what it cannot read after them.
	return !read_posix_rule(zone.name);
}

std::optional<LocalTime> Clock::local(std::int64_t t)
{
	if (std::optional<Span> within = span(t))
		return LocalTime{ civil_from_seconds(t + within->offset), within->offset, within->dst };
	std::optional<std::tm> tm = ask(t);
	if (!tm)
		return std::nullopt;
	Civil civil{ tm->tm_year + 1900LL, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec };
	return LocalTime{ civil, static_cast<std::int32_t>(tm->tm_gmtoff), tm->tm_isdst > 0 };
}

std::optional<LocalCount> Clock::local_count(std::int64_t t)
{
	if (std::optional<Span> within = span(t)) {
		std::int64_t wall = t + within->offset;
		return LocalCount{ wall, static_cast<int>(floor_mod(wall, 60)), within->offset, within->dst };
	}
	std::optional<std::tm> tm = ask(t);
	if (!tm)
		return std::nullopt;
	std::int64_t wall = seconds_from_civil(tm->tm_year + 1900LL, tm->tm_yday, tm->tm_hour, tm->tm_min, tm->tm_sec);
	return LocalCount{ wall, tm->tm_sec, static_cast<std::int32_t>(tm->tm_gmtoff), tm->tm_isdst > 0 };
}

}  // namespace epochconv
