/* datetosecs: print a local date and time as seconds since the Epoch */
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#ifndef VERSION
#define VERSION "unknown"
#endif

static_assert(sizeof(long) >= sizeof(time_t), "the count is printed with %ld");

/* Arguments longer than this are cut short in messages. */
enum { QUOTEMAX = 64, QUOTESIZE = QUOTEMAX * 4 + sizeof "..." };

static const char usagetext[] =
	"usage: datetosecs MONTH/DAY/YEAR HOUR:MINUTE:SECOND\n";

static const char helptext[] =
	"\n"
	"Print a date and time of the local time zone as seconds since the Epoch\n"
	"(1970-01-01 00:00:00 UTC).\n"
	"\n"
	"  MONTH/DAY/YEAR      month 1-12, day of the month, full year (70 is 70 AD)\n"
	"  HOUR:MINUTE:SECOND  time on the 24-hour clock\n"
	"\n"
	"Each number is a decimal integer that may follow white space and carry a\n"
	"sign. A value outside its usual range carries into the next unit: 13/1/2026\n"
	"is January 2027, 24:00:00 midnight of the next day. Text after the third\n"
	"number of an argument is ignored.\n"
	"\n"
	"The time zone is TZ's if it is set, else the system's.\n"
	"\n"
	"Exit status: 0 printed, 1 invalid argument, moment out of range or write\n"
	"error, 2 usage.\n"
	"\n"
	"Example: TZ=UTC0 datetosecs 12/31/1999 23:59:59\n";

/*
 * Messages go to descriptor 2 in one write: stdio's stderr would cost every
 * run a copy relocation at start-up, and one write keeps a line whole.
 */
[[noreturn]] __attribute__((format(printf, 1, 2)))
static void die(const char *fmt, ...)
{
	char msg[1024];
	va_list ap;

	va_start(ap, fmt);
	vsnprintf(msg, sizeof msg, fmt, ap);
	va_end(ap);
	dprintf(STDERR_FILENO, "datetosecs: %s\n", msg);
	exit(1);
}

[[noreturn]] static void usage(void)
{
	dprintf(STDERR_FILENO, "%s", usagetext);
	exit(2);
}

/* Escape what a terminal could take for a control sequence, and cut it short. */
static const char *quote(char *buf, const char *s)
{
	char *p = buf;
	size_t i;

	for (i = 0; i < QUOTEMAX && s[i] != '\0'; i++) {
		unsigned char c = (unsigned char)s[i];

		if (c == '\\' || c == '\'') {
			*p++ = '\\';
			*p++ = (char)c;
		} else if (c < ' ' || c > '~') {
			snprintf(p, 5, "\\x%02x", c);
			p += 4;
		} else {
			*p++ = (char)c;
		}
	}
	if (s[i] != '\0') {
		memcpy(p, "...", 3);
		p += 3;
	}
	*p = '\0';
	return buf;
}

/*
 * Read three numbers separated by sep, by the rules of sscanf's "%d": white
 * space and a sign may come before each number, the separator must follow
 * its number directly, and text after the third number is ignored.  strtoll
 * does the reading because sscanf gives no sign of a number that does not
 * fit an int, and its behaviour for one is undefined; a value too large even
 * for strtoll comes back clamped, far outside an int.
 */
static void scan(const char *arg, const char *what, const char *form,
		 char sep, const char *const names[3], int *const v[3])
{
	char q[QUOTESIZE];
	const char *s = arg;

	for (int i = 0; i < 3; i++) {
		if (i > 0 && *s++ != sep)
			die("invalid %s '%s': expected %s", what, quote(q, arg), form);
		char *end;
		long long n = strtoll(s, &end, 10);
		if (end == s)
			die("invalid %s '%s': expected %s", what, quote(q, arg), form);
		if (n < INT_MIN || n > INT_MAX)
			die("invalid %s '%s': %s out of range", what, quote(q, arg),
			    names[i]);
		*v[i] = (int)n;
		s = end;
	}
}

/*
 * A failed write must not end in a status of 0.  A line-buffered stdout
 * fails in the call that wrote, a fully buffered one in the flush; stdout
 * is not named, as that too would cost a copy relocation.
 */
static void fshut(int written)
{
	if (written < 0 || fflush(NULL) == EOF)
		die("write error: %s", strerror(errno));
}

int main(int argc, char *argv[])
{
	static const char *const datenames[3] = { "month", "day", "year" };
	static const char *const timenames[3] = { "hour", "minute", "second" };
	struct tm tm = {};
	int year = 0;
	time_t t;
	char q1[QUOTESIZE], q2[QUOTESIZE];

	/* The first test spares the usual run two calls. */
	if (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-') {
		if (strcmp(argv[1], "--help") == 0) {
			fshut(printf("%s%s", usagetext, helptext));
			return 0;
		}
		if (strcmp(argv[1], "--version") == 0) {
			fshut(puts("datetosecs " VERSION));
			return 0;
		}
	}
	if (argc < 3)
		usage();

	int *const datefields[3] = { &tm.tm_mon, &tm.tm_mday, &year };
	int *const timefields[3] = { &tm.tm_hour, &tm.tm_min, &tm.tm_sec };
	scan(argv[1], "date", "MONTH/DAY/YEAR", '/', datenames, datefields);
	scan(argv[2], "time", "HOUR:MINUTE:SECOND", ':', timenames, timefields);

	/* Both adjustments below must stay inside an int. */
	if (year < INT_MIN + 1900)
		die("invalid date '%s': year out of range", quote(q1, argv[1]));
	if (tm.tm_mon == INT_MIN)
		die("invalid date '%s': month out of range", quote(q1, argv[1]));
	tm.tm_year = year - 1900;
	tm.tm_mon -= 1;
	tm.tm_isdst = -1;

	/*
	 * mktime returns -1 both for failure and for the last second before
	 * the Epoch; it sets tm_wday only on success, so -1 there tells them
	 * apart.  errno cannot: loading a zone may set it on success.
	 */
	tm.tm_wday = -1;
	t = mktime(&tm);
	if (t == -1 && tm.tm_wday == -1)
		die("moment '%s %s' cannot be represented",
		    quote(q1, argv[1]), quote(q2, argv[2]));

	fshut(printf("seconds since the Epoch: %ld\n", (long)t));
	return 0;
}
