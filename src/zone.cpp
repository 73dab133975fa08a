#include "zone.h"

#include <array>

#include "posix_rule.h"
#include "tzif.h"

namespace epochconv {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view system_zone = "/etc/localtime";
constexpr std::string_view zone_folder = "/usr/share/zoneinfo";

bool starts_with_magic(std::span<const unsigned char> bytes)
{
	return bytes.size() >= 4 && bytes[0] == 'T' && bytes[1] == 'Z' && bytes[2] == 'i' && bytes[3] == 'f';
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

std::optional<std::tm> load_zone(Offsets &cache, Oracle ask)
{
	static constinit std::array<unsigned char, 1 << 16> file{};
	// glibc loads the zone at its first conversion.
	std::optional<std::tm> epoch = ask(0);
	cache.reset(ask);
	ZoneSetting zone = zone_setting();
	// A set-user-ID run makes glibc refuse these names, and only there
	// is it worth telling that run apart; so they are left to glibc.
	if (zone.name.empty() || refused_to_set_user_id(zone.name))
		return epoch;
	std::optional<std::span<const unsigned char>> bytes = read_file(zone_file(zone.name), file);
	if (bytes && bytes->size() == file.size())
		return epoch;
	if (bytes && starts_with_magic(*bytes)) {
		Result<Tzif, TzifError> tzif = read_tzif(*bytes);
		if (tzif)
			cache.learn_file(*tzif);
		return epoch;
	}
	learn_rule_named(cache, zone.name);
	return epoch;
}

bool zone_is_unknown()
{
	ZoneSetting zone = zone_setting();
	if (zone.kind != ZoneSetting::Kind::Named)
		return false;
	Result<PosixRule, NotARule> rule = read_posix_rule(zone.name);
	if (rule && rule->shape != RuleShape::Irregular && rule->ignored.empty())
		return false;
	std::array<unsigned char, 4> magic{};
	std::optional<std::span<const unsigned char>> bytes = read_file(zone_file(zone.name), magic);
	return !bytes || !starts_with_magic(*bytes);
}

std::optional<LocalTime> Clock::local(std::int64_t t)
{
	if (cache_ != nullptr) {
		if (std::optional<Span> span = cache_->find(t)) {
			std::int64_t wall = t + span->offset;
			return LocalTime{ civil_from_seconds(wall), wall, span->offset, span->dst };
		}
	}
	std::optional<std::tm> tm = glibc_local_time(t);
	if (!tm)
		return std::nullopt;
	std::int64_t year = tm->tm_year + 1900LL;
	Civil civil{ year, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec };
	std::int64_t wall = seconds_from_civil(year, tm->tm_yday, tm->tm_hour, tm->tm_min, tm->tm_sec);
	return LocalTime{ civil, wall, static_cast<std::int32_t>(tm->tm_gmtoff), tm->tm_isdst > 0 };
}

}  // namespace epochconv
