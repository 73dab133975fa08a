#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "harness.h"

// What datetosecs prints, fed to secstodate, gives back the same local date
// and minute: the two programs agree on every zone.  The moments lie away
// from any change of clock, where a local time names no single moment.
TEST(RoundTrip, DateToSecondsAndBack)
{
	static const char *const zones[] = {
		"UTC0",
		"EST5EDT,M3.2.0,M11.1.0",
		"<+0545>-5:45",
		"<-0330>3:30",
		"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
		"<-10>10",
		"<+14>-14",
	};
	static const struct {
		int mon, mday, year, hour, min, sec;
	} moments[] = {
		{ 1, 1, 1970, 0, 0, 0 },     { 12, 31, 1969, 23, 59, 59 },
		{ 3, 1, 1971, 12, 0, 0 },    { 2, 29, 2000, 11, 30, 45 },
		{ 7, 4, 2026, 12, 0, 0 },    { 1, 19, 2038, 3, 14, 8 },
		{ 6, 15, 2100, 18, 45, 30 }, { 12, 31, 9999, 23, 59, 59 },
		{ 5, 5, 12345, 5, 5, 5 },    { 10, 31, 2147483647, 13, 7, 0 },
		{ 7, 20, 1969, 20, 17, 40 }, { 1, 1, 1900, 0, 0, 0 },
		{ 2, 29, 1600, 12, 0, 0 },   { 1, 1, 1, 0, 0, 0 },
		{ 6, 15, -4712, 12, 0, 0 },  { 1, 2, -2147481748, 0, 0, 0 },
	};
	for (const char *tz : zones) {
		for (const auto &m : moments) {
			char date[32], time[32], want[80];
			snprintf(date, sizeof date, "%d/%d/%d", m.mon, m.mday, m.year);
			snprintf(time, sizeof time, "%d:%d:%d", m.hour, m.min, m.sec);
			snprintf(want, sizeof want,
				 "-fromtime=%02d/%02d/%d -fromtime=%02d:%02d\n",
				 m.mon, m.mday, m.year, m.hour, m.min);
			SCOPED_TRACE(std::string("TZ=") + tz + " " + date + " " + time);

			RunResult d = run(DATETOSECS, { date, time }, tz);
			ASSERT_EQ(d.status, 0) << d.err;
			const std::string label = "seconds since the Epoch: ";
			ASSERT_EQ(d.out.compare(0, label.size(), label), 0) << d.out;
			std::string secs = d.out.substr(label.size());
			secs.pop_back();

			RunResult s = run(SECSTODATE, { secs }, tz);
			EXPECT_EQ(s.status, 0) << s.err;
			EXPECT_EQ(s.out, want);
		}
	}
}
