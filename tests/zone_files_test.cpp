// Where glibc looks for the zone that TZ names, and the names it refuses
// to a set-user-ID program, as glibc's own rules put them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "glibc/zone.h"

using namespace epochconv;

TEST(ZoneFiles, WhatTzSays)
{
	struct {
		const char *tz;
		ZoneSetting::Kind kind;
		const char *name;
	} cases[] = {
		{ nullptr, ZoneSetting::Kind::SystemDefault, "/etc/localtime" },
		{ "", ZoneSetting::Kind::Utc, "Universal" },
		{ ":", ZoneSetting::Kind::Utc, "" },
		{ ":Europe/Paris", ZoneSetting::Kind::Named, "Europe/Paris" },
		{ "::x", ZoneSetting::Kind::Named, ":x" },
		{ "EST5EDT", ZoneSetting::Kind::Named, "EST5EDT" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.tz ? c.tz : "unset");
		if (c.tz)
			setenv("TZ", c.tz, 1);
		else
			unsetenv("TZ");
		ZoneSetting zone = zone_setting();
		EXPECT_EQ(zone.kind, c.kind);
		EXPECT_EQ(zone.name, c.name);
		EXPECT_EQ(zone.tz, c.tz ? c.tz : "");
	}
}

TEST(ZoneFiles, WhereGlibcLooks)
{
	unsetenv("TZDIR");
	EXPECT_EQ(zone_file("Europe/Paris").view(), "/usr/share/zoneinfo/Europe/Paris");
	EXPECT_EQ(zone_file("/etc/localtime").view(), "/etc/localtime");
	setenv("TZDIR", "", 1);
	EXPECT_EQ(zone_file("UTC").view(), "/usr/share/zoneinfo/UTC");
	setenv("TZDIR", "/tmp/zones", 1);
	EXPECT_EQ(zone_file("UTC").view(), "/tmp/zones/UTC");
	EXPECT_EQ(zone_file("/abs/UTC").view(), "/abs/UTC");
	EXPECT_STREQ(zone_file("UTC").c_str(), "/tmp/zones/UTC");
	// Too long to be a path: none at all, never a path cut short.
	EXPECT_TRUE(zone_file(std::string(4096 - 11, 'x')).empty());
	EXPECT_EQ(zone_file(std::string(4096 - 12, 'x')).view().size(), 4095u);
	unsetenv("TZDIR");
}

TEST(ZoneFiles, NamesRefusedToSetUserIdPrograms)
{
	struct {
		const char *name;
		bool refused;
	} cases[] = {
		{ "Europe/Paris", false },
		{ "/etc/localtime", false },
		{ "/usr/share/zoneinfo/Europe/Paris", false },
		// glibc checks the folder's name without its slash.
		{ "/usr/share/zoneinfoX/Paris", false },
		{ "/usr/share/zoneinf", true },
		{ "/etc/localtime.old", true },
		{ "/etc/passwd", true },
		{ "/tmp/zone", true },
		{ "../etc/passwd", true },
		{ "Europe/../../etc/passwd", true },
		{ "/usr/share/zoneinfo/../../etc/passwd", true },
		{ "Europe/..", false },
		{ "..x/zone", false },
	};
	for (const auto &c : cases)
		EXPECT_EQ(refused_to_set_user_id(c.name), c.refused) << c.name;
}
