#include "glibc/zone.h"

#include <climits>

#include <stdlib.h>
#include <time.h>

namespace epochconv {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view system_zone = "/etc/localtime";
constexpr std::string_view zone_folder = "/usr/share/zoneinfo";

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

Path zone_file(const ZoneSetting &zone)
{
	return zone.name.empty() ? Path() : zone_file(zone.name);
}

bool refused_to_set_user_id(std::string_view name)
{
	if (contains(name, "../"sv))
		return true;
	return begins_with(name, "/"sv) && !same_text(name, system_zone) && !begins_with(name, zone_folder);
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

std::tm tm_of(const Civil &civil)
{
	std::tm tm{};
	tm.tm_year = static_cast<int>(civil.year - 1900);
	tm.tm_mon = civil.month - 1;
	tm.tm_mday = civil.day;
	tm.tm_hour = civil.hour;
	tm.tm_min = civil.minute;
	tm.tm_sec = civil.second;
	tm.tm_isdst = -1;
	return tm;
}

std::optional<Moment> glibc_mktime(const Civil &wanted)
{
	std::tm fields = tm_of(wanted);
	// mktime returns -1 both for failure and for the last second before
	// the Epoch; it sets tm_wday only on success, so -1 there tells them
	// apart.  errno cannot: loading a zone may set it on success.
	fields.tm_wday = -1;
	std::time_t count = mktime(&fields);
	if (count == -1 && fields.tm_wday == -1)
		return std::nullopt;
	return Moment{ count, offset_of(fields) };
}

bool reload_zone(const FileStatus &zone_file)
{
	// No string of the environment is longer, its NUL included.
	constexpr std::size_t longest = 131072;
	static constinit char own[longest]{};
	static constinit Text<8 + 4096> between;
	static char utc0[] = "TZ=UTC0", utc1[] = "TZ=UTC1", unset[] = "TZ";
	std::optional<std::string_view> tz = environment("TZ");
	if ((zone_file.exists && !zone_file.regular) || (tz && tz->size() + 4 > longest))
		return false;
	// putenv keeps the string it is given, so TZ's way back is a copy of
	// its own, made unless TZ already is that copy.
	if (tz && tz->data() != own + 3) {
		copy_bytes(own, "TZ=", 3);
		copy_bytes(own + 3, tz->data(), tz->size());
		own[3 + tz->size()] = '\0';
	}
	// Some of what glibc keeps of a zone file, such as the offsets that
	// default rules are fitted to, only another zone file sets again: a
	// UTC file of the process's own, where it can be made, is loaded in
	// between, and else a UTC rule.  The file is closed before the zone is
	// loaded again, which needs a descriptor as a first load does.
	{
		UtcZoneFile utc;
		between.clear();
		if (!utc.path().empty())
			between.append("TZ=", utc.path().view()).append('\0');
		char *other = tz && same_text(*tz, "UTC0"sv) ? utc1 : utc0;
		putenv(between.size() == 0 ? other : const_cast<char *>(between.view().data()));
		tzset();
	}
	// Without an equals sign, putenv takes the variable away.
	putenv(tz ? own : unset);
	tzset();
	return true;
}

}  // namespace epochconv
