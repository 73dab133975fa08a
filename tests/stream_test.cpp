#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "crafted.h"
#include "harness.h"

static Args words(const std::string &line)
{
	Args w;
	std::string word;
	for (char c : line + " ") {
		if (c == ' ' || c == '\t') {
			if (!word.empty())
				w.push_back(word);
			word.clear();
		} else {
			word += c;
		}
	}
	return w;
}

// Whether a message is said of the zone, not of a line: a stream says it
// once, before its lines, where each single run says it.
static bool of_the_zone(const std::string &message)
{
	for (const char *zone : { "unknown time zone '", "time zone rule '", " is not a time zone file" })
		if (message.find(zone) != std::string::npos)
			return true;
	return false;
}

// A stream of these lines, with these options, prints what single runs
// with them print, each message with its line's number, but those of the
// zone, which come once, first; with --blank, an empty line where a single
// run printed none.
static void expect_single_runs(const char *prog, const std::string &name,
			       const char *tz,
			       const std::vector<std::string> &lines,
			       const Args &options = {})
{
	Spawn how;
	how.args = options;
	how.args.push_back("-");
	how.tz = tz;
	std::string out, err, zone;
	int status = 0;
	for (size_t i = 0; i < lines.size(); i++) {
		how.input += lines[i] + "\n";
		Args args;
		bool blank = false;
		for (const std::string &option : options)
			if (option == "--blank")
				blank = true;
			else
				args.push_back(option);
		for (const std::string &word : words(lines[i]))
			args.push_back(word);
		RunResult one = run(prog, args, tz);
		out += blank && one.out.empty() ? "\n" : one.out;
		for (size_t at = 0; at < one.err.size();) {
			size_t end = one.err.find('\n', at) + 1;
			std::string message = one.err.substr(at + name.size() + 2, end - at - name.size() - 2);
			if (!of_the_zone(message))
				err += name + ": line " + std::to_string(i + 1) + ": " + message;
			else if (zone.empty())
				zone = name + ": " + message;
			at = end;
		}
		if (one.status != 0)
			status = 1;
	}
	RunResult r = run(prog, how);
	EXPECT_EQ(r.out, out);
	EXPECT_EQ(r.err, zone + err);
	EXPECT_EQ(r.status, status);
}

// In each zone: a repeated and a skipped hour, each after lines whose
// counts lie on either side of the change, in the order that moves
// mktime's memory of the last offset both ways; and refusals among them.
TEST(DatetosecsStream, EveryLineAsASingleRun)
{
	struct Zone {
		const char *tz;
		const char *winter, *summer, *repeated, *skipped;
	} zones[] = {
		{ "EST5EDT,M3.2.0,M11.1.0", "1/15/2026 12:00:00",
		  "7/15/2026 12:00:00", "11/1/2026 1:30:00", "3/8/2026 2:30:00" },
		{ "America/New_York", "1/15/2050 12:00:00", "7/15/2050 12:00:00",
		  "11/6/2050 1:30:00", "3/13/2050 2:30:00" },
		{ "America/New_York", "1/15/1990 12:00:00", "7/15/1990 12:00:00",
		  "10/28/1990 1:30:00", "4/1/1990 2:30:00" },
		// East of UTC: the clocks change at 1:00 UTC.
		{ "CET-1CEST,M3.5.0,M10.5.0/3", "1/15/2026 12:00:00",
		  "7/15/2026 12:00:00", "10/25/2026 2:30:00", "3/29/2026 2:30:00" },
		{ "Europe/Berlin", "1/15/2045 12:00:00", "7/15/2045 12:00:00",
		  "10/29/2045 2:30:00", "3/26/2045 2:30:00" },
		// Half an hour, in the southern hemisphere.
		{ "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "7/15/2026 12:00:00",
		  "1/15/2026 12:00:00", "4/5/2026 1:45:00", "10/4/2026 2:15:00" },
		{ "Australia/Lord_Howe", "7/15/2060 12:00:00", "1/15/2060 12:00:00",
		  "4/4/2060 1:45:00", "10/3/2060 2:15:00" },
	};
	for (const auto &z : zones) {
		SCOPED_TRACE(z.tz);
		expect_single_runs(DATETOSECS, "datetosecs", z.tz, {
			z.winter, z.repeated, z.summer, z.repeated,
			z.winter, z.skipped, z.summer, z.skipped,
			z.repeated, z.repeated, z.skipped, z.skipped,
			"1/2 0:0:0", z.repeated, "1/1/1970 0:0:99999999999",
			"2147483647/1/2147483647 0:0:0", z.skipped,
			"1/1/1970 0:0:0 extra", "\t 12/31/1969  23:59:59 ",
			"-- -1/1/1970 0:0:0", "000000000011/1/1963 -000000000001:0:0",
		});
	}
}

TEST(SecstodateStream, EveryLineAsASingleRun)
{
	for (const char *tz : { "UTC0", "America/New_York",
				"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0" }) {
		SCOPED_TRACE(tz);
		expect_single_runs(SECSTODATE, "secstodate", tz, {
			"0", "2140668000", "4102444800", "1793512799",
			"1793512800", "-1", "-0", "abc", "0abc", "+1",
			"9223372036854775808", "67767976233532800",
			"67767976233532799", "-67768040609740800", "60 extra",
			"2531955600", "2531952000", "-- 5", "-- -5", "-- --",
			// White space that ends no line and parts no fields.
			"60\v\f", "\v5",
		});
	}
}

// Where glibc's own answers would change with what an earlier line asked,
// each line is still answered as a single run answers it.  A zone file
// whose footer has daylight saving time without dates makes glibc load
// its default rules over the file once it is asked past the last
// transition; a rule that glibc reads only in part keeps the changes of
// year 0 at 0 until another year is computed, as the stream's own first
// question would.
TEST(Stream, LinesAsSingleRunsWhereGlibcRemembers)
{
	std::string folder = scratch_folder("remembers");
	std::vector<std::string> zones;
	for (const char *footer : { "AAA-1BBB", "AAA-1BBB," }) {
		zones.push_back(folder + "/" + (zones.empty() ? "DefaultDates" : "DefaultDatesComma"));
		write_file(zones.back(), crafted_tzif({ 1000000000 }, { 0 }, { { 3600, false }, { 7200, true } }, footer));
	}
	for (const std::string &tz : zones) {
		SCOPED_TRACE(tz);
		expect_single_runs(SECSTODATE, "secstodate", tz.c_str(), {
			"490000000", "1900000000", "490000000", "500000000", "1900000000", "-2000000000", "490000000",
		});
		expect_single_runs(DATETOSECS, "datetosecs", tz.c_str(), {
			"7/13/1985 12:00:00", "3/17/2030 12:00:00", "7/13/1985 12:00:00", "11/5/1985 12:00:00",
			"3/17/2030 12:00:00", "7/13/1985 12:00:00",
		});
	}
	for (const char *tz : { "ABCD+0<+0330>,J59/3:59,M9.1.6 ", "EST5EDT,X", "EST5<-1>,M3.2.0,M11.1.0",
				"EST5EDT,M3.2.0,M11.1.0 x", "<+0330>-3:30EDT,J60" }) {
		SCOPED_TRACE(tz);
		expect_single_runs(DATETOSECS, "datetosecs", tz, {
			"1/1/1 13:-99999:1", "6/1/0 12:0:0", "1/1/2000 0:0:0", "6/1/0 12:0:0", "12/31/0 23:0:0",
			"1/1/1 0:0:0", "1/1/-1 12:0:0", "1/1/1 13:-99999:1",
		});
		expect_single_runs(SECSTODATE, "secstodate", tz, {
			"-62150000000", "946684800", "-62150000000", "-62167219200", "-62135596801", "-62160000000",
		});
	}
}

// Under --strict, each line as a single run under it, with --blank too.
TEST(Stream, StrictLinesAsSingleRuns)
{
	for (const Args &options : { Args{ "--strict" }, Args{ "--blank", "--strict" } }) {
		expect_single_runs(DATETOSECS, "datetosecs", "EST5EDT,M3.2.0,M11.1.0", {
			"7/4/2026 1:00:00pm", "7/4/2026 13:00:00", "2/30/2026 0:0:0", "3/8/2026 2:30:00",
			"11/1/2026 1:30:00", "1/1/2026 0:0:0 extra", "1/1/2026 24:0:0 extra", "1/2/1970abc 0:0:0",
		}, options);
		expect_single_runs(SECSTODATE, "secstodate", "EST5EDT,M3.2.0,M11.1.0", {
			"17831808OO", "1783180800", "1700000000000", "-62135596801", "0 extra", "0abc extra",
		}, options);
	}
}

// A line gives one message, whatever its fields: a refused one is named,
// not the field after it, which --strict refuses where the rest converts.
TEST(Stream, OneMessageALine)
{
	Spawn how;
	how.args = { "-" };
	how.input = "--strict 5\n5 6\n";
	RunResult r = run(SECSTODATE, how);
	EXPECT_EQ(r.err, "secstodate: line 1: invalid count of seconds '--strict': expected decimal digits\n"
			 "secstodate: line 2: warning: extra operand '6' ignored\n");
	how.args = { "--strict", "--blank", "-" };
	r = run(SECSTODATE, how);
	EXPECT_EQ(r.out, "\n\n");
	EXPECT_EQ(r.err, "secstodate: line 1: invalid count of seconds '--strict': expected decimal digits\n"
			 "secstodate: line 2: extra operand '6'\n");
	EXPECT_EQ(r.status, 1);
}

// A zone that is the stream's own input would take its lines for a zone
// file: it is refused before a line is read.
TEST(Stream, AZoneThatIsTheInputIsRefused)
{
	for (const char *prog : { SECSTODATE, DATETOSECS }) {
		Spawn how;
		how.args = { "-" };
		how.tz = "/proc/self/fd/0";
		how.input = "1783180800\n5\n";
		RunResult r = run(prog, how);
		EXPECT_EQ(r.out, "");
		EXPECT_NE(r.err.find(": time zone '/proc/self/fd/0' is the stream's own input\n"), std::string::npos) << r.err;
		EXPECT_EQ(r.status, 1);
	}
}

// The blank lines of --blank stand where the refused lines stood.
TEST(Stream, StrictBlankLines)
{
	Spawn how;
	how.args = { "--strict", "--blank", "-" };
	how.input = "7/4/2026 1:00:00pm\n1/1/1970 0:0:1\n2/30/2026 0:0:0\n";
	RunResult r = run(DATETOSECS, how);
	EXPECT_EQ(r.out, "\nseconds since the Epoch: 1\n\n");
	EXPECT_EQ(r.err, "datetosecs: line 1: invalid time '1:00:00pm': text 'pm' after the second\n"
			 "datetosecs: line 3: invalid date '2/30/2026': day is not 1 to 28\n");
	EXPECT_EQ(r.status, 1);
}

static const char LONGLINE[] = ": line too long (over 4096 bytes)\n";

// What no single run can be given: an empty line, a missing field, a NUL
// byte, a line longer than the limit; CRLF ends a line like LF.
TEST(DatetosecsStream, LinesNoArgumentsCouldHold)
{
	Spawn how;
	how.args = { "-" };
	how.input = std::string("1/1/1970 0:0:1\r\n") + "\n" + "1/1/1970\n" +
		    std::string("1/1/1970\0 0:0:0\n", 16) + std::string(4097, '1') +
		    "\n" + std::string(4082, ' ') + "1/1/1970 0:0:2\n" +
		    "1/1/1970 0:0:3";
	RunResult r = run(DATETOSECS, how);
	EXPECT_EQ(r.out, "seconds since the Epoch: 1\n"
			 "seconds since the Epoch: 2\n"
			 "seconds since the Epoch: 3\n");
	EXPECT_EQ(r.err,
		  "datetosecs: line 2: empty line; expected MONTH/DAY/YEAR HOUR:MINUTE:SECOND\n"
		  "datetosecs: line 3: the time is missing after '1/1/1970'; expected MONTH/DAY/YEAR HOUR:MINUTE:SECOND\n"
		  "datetosecs: line 4: invalid line '1/1/1970\\x00 0:0:0': "
		  "holds a NUL byte\n"
		  "datetosecs: line 5" + std::string(LONGLINE));
	EXPECT_EQ(r.status, 1);
}

TEST(SecstodateStream, LinesNoArgumentsCouldHold)
{
	Spawn how;
	how.args = { "--", "-" };
	how.input = std::string("60\r\n\n \t\r\n") + std::string("6\0" "0\n", 4) +
		    std::string(5000, '9') + "\n-- \n120";
	RunResult r = run(SECSTODATE, how);
	EXPECT_EQ(r.out, "-fromtime=01/01/1970 -fromtime=00:01\n"
			 "-fromtime=01/01/1970 -fromtime=00:02\n");
	EXPECT_EQ(r.err, "secstodate: line 2: empty line; expected SECONDS\n"
			 "secstodate: line 3: blank line; expected SECONDS\n"
			 "secstodate: line 4: invalid line '6\\x000': holds a NUL byte\n"
			 "secstodate: line 5" + std::string(LONGLINE) +
			 "secstodate: line 6: nothing after '--'; expected SECONDS\n");
	EXPECT_EQ(r.status, 1);
}

TEST(Stream, AllConvertedIsStatusZero)
{
	Spawn how;
	how.args = { "-" };
	how.input = "1/1/1970 0:0:0\n";
	EXPECT_EQ(run(DATETOSECS, how).status, 0);
	how.input = "0\n";
	EXPECT_EQ(run(SECSTODATE, how).status, 0);
	how.input = "";
	EXPECT_EQ(run(SECSTODATE, how).status, 0);
}

// A line far too long is skipped as it comes, not held: memory stays as
// it is for a short stream, and the next line converts.
TEST(Stream, HugeLineIsSkippedInBoundedMemory)
{
	struct {
		const char *prog, *name, *line, *want;
	} progs[] = {
		{ DATETOSECS, "datetosecs", "1/1/1970 0:0:0\n",
		  "seconds since the Epoch: 0\n" },
		{ SECSTODATE, "secstodate", "0\n",
		  "-fromtime=01/01/1970 -fromtime=00:00\n" },
	};
	for (const auto &p : progs) {
		SCOPED_TRACE(p.name);
		Spawn how;
		how.args = { "-" };
		how.input = p.line;
		RunResult small = run(p.prog, how);
		how.input = std::string(1 << 20, '7');
		how.input_repeat = 256;
		how.input_after = std::string("\n") + p.line;
		RunResult r = run(p.prog, how);
		EXPECT_EQ(r.out, p.want);
		EXPECT_EQ(r.err, p.name + std::string(": line 1") + LONGLINE);
		EXPECT_EQ(r.status, 1);
		EXPECT_LT(r.maxrss_kib, small.maxrss_kib + 4096);
	}
}

// A script writes a line and reads its answer before the next.
TEST(Stream, AnswersEachLineOfACoprocess)
{
	Coprocess d(DATETOSECS, { "-" }, "UTC0");
	d.send("1/1/1970 0:0:1\n");
	EXPECT_EQ(d.receive(10000), "seconds since the Epoch: 1\n");
	d.send("1/1/1970 0:0:2\n");
	EXPECT_EQ(d.receive(10000), "seconds since the Epoch: 2\n");
	EXPECT_EQ(d.finish(), 0);

	Coprocess s(SECSTODATE, { "-" }, "UTC0");
	s.send("60\n");
	EXPECT_EQ(s.receive(10000), "-fromtime=01/01/1970 -fromtime=00:01\n");
	s.send("12");
	s.send("0\n");
	EXPECT_EQ(s.receive(10000), "-fromtime=01/01/1970 -fromtime=00:02\n");
	EXPECT_EQ(s.finish(), 0);
}

TEST(Stream, FailedReadOrWriteEndsIt)
{
	struct {
		const char *prog, *name, *line;
	} progs[] = {
		{ DATETOSECS, "datetosecs", "1/1/1970 0:0:0\n" },
		{ SECSTODATE, "secstodate", "0\n" },
	};
	for (const auto &p : progs) {
		const char *prog = p.prog;
		std::string name = p.name;
		Spawn how;
		how.args = { "-" };
		how.stdin_path = "/";
		RunResult r = run(prog, how);
		EXPECT_EQ(r.err, name + ": read error: Is a directory\n");
		EXPECT_EQ(r.status, 1);

		how.stdin_path = nullptr;
		how.input = p.line;
		how.input_repeat = 3;
		how.out = Stdout::Full;
		r = run(prog, how);
		EXPECT_EQ(r.err, name + ": write error: No space left on device\n");
		EXPECT_EQ(r.status, 1);
	}
}

// With --blank, a refused line gets an empty line, so that output line N
// answers input line N; its message and the status are as without it.
TEST(Stream, BlankLinesForRefusedOnes)
{
	struct {
		const char *prog, *name;
		std::vector<std::string> lines;
	} progs[] = {
		{ DATETOSECS, "datetosecs",
		  { "1/1/1970 0:0:0", "", "1/2", "1/1/1970 0:0:1", std::string("1/1\0", 4), "13/1/1969 0:0:0 x",
		    std::string(5000, '1'), "1/1/1970 0:0:99999999999", "-- 1/1/1970 0:0:2" } },
		{ SECSTODATE, "secstodate",
		  { "0", "abc", "", "60", "+1", std::string(5000, '9'), "9223372036854775808", "-- 120", "--" } },
	};
	for (const auto &p : progs) {
		SCOPED_TRACE(p.name);
		Spawn plain, blank;
		plain.args = { "-" };
		blank.args = { "--blank", "-" };
		for (const std::string &line : p.lines)
			plain.input += line + "\n";
		blank.input = plain.input;
		RunResult without = run(p.prog, plain), with = run(p.prog, blank);
		EXPECT_EQ(with.err, without.err);
		EXPECT_EQ(with.status, 1);
		std::string want;
		for (const std::string &line : p.lines) {
			RunResult one = run(p.prog, words(line), "UTC0");
			bool refused = one.status != 0 || line.size() > 4096 || line.find('\0') != std::string::npos;
			want += refused ? "\n" : one.out;
		}
		EXPECT_EQ(with.out, want);
		// -- before - as well.
		blank.args = { "--blank", "--", "-" };
		EXPECT_EQ(run(p.prog, blank).out, want);
	}
}

// A coprocess gets an answer for every line it sends, refused or not.
TEST(Stream, BlankLinesAnswerACoprocess)
{
	Coprocess d(DATETOSECS, { "--blank", "-" }, "UTC0");
	d.send("1/2\n");
	EXPECT_EQ(d.receive(10000), "\n");
	d.send("1/1/1970 0:0:1\n");
	EXPECT_EQ(d.receive(10000), "seconds since the Epoch: 1\n");
	EXPECT_EQ(d.finish(), 1);

	Coprocess s(SECSTODATE, { "--blank", "-" }, "UTC0");
	s.send("x\n");
	EXPECT_EQ(s.receive(10000), "\n");
	s.send("60\n");
	EXPECT_EQ(s.receive(10000), "-fromtime=01/01/1970 -fromtime=00:01\n");
	EXPECT_EQ(s.finish(), 1);
}
