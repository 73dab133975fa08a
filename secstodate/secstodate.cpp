/* secstodate: print seconds since the Epoch as a local -fromtime= option line */
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#ifndef VERSION
#define VERSION "unknown"
#endif

static_assert(sizeof(time_t) == sizeof(int64_t), "counts are checked as 64-bit");

/* Arguments longer than this are cut short in messages. */
enum { QUOTEMAX = 64, QUOTESIZE = QUOTEMAX * 4 + sizeof "..." };

static const char usagetext[] = "usage: secstodate SECONDS\n";

static const char helptext[] =
	"\n"
	"Print a count of seconds since the Epoch (1970-01-01 00:00:00 UTC) as the\n"
	"local date and time, cut to the minute, in the form\n"
	"  -fromtime=MM/DD/YYYY -fromtime=HH:MM\n"
	"\n"
	"  SECONDS  decimal digits; text after them is ignored\n"
	"\n"
	"The time zone is TZ's if it is set, else the system's.\n"
	"\n"
	"Exit status: 0 printed, 1 invalid or out-of-range count or write error,\n"
	"2 usage.\n"
	"\n"
	"Example: TZ=UTC0 secstodate 946684799\n";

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
	dprintf(STDERR_FILENO, "secstodate: %s\n", msg);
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

[[noreturn]] static void badcount(const char *arg, const char *why)
{
	char q[QUOTESIZE];

	die("invalid count of seconds '%s': %s", quote(q, arg), why);
}

/*
 * strptime's "%s" takes the same leading digits but wraps silently past
 * the range of time_t, so their value is checked first.
 */
static void checkcount(const char *arg)
{
	const uintmax_t max = INT64_MAX;
	uintmax_t n = 0;
	const char *s = arg;

	if (*s == '-')
		badcount(arg, "counts before the Epoch are not accepted");
	if (*s < '0' || *s > '9')
		badcount(arg, "expected decimal digits");
	for (; *s >= '0' && *s <= '9'; s++) {
		unsigned d = (unsigned)(*s - '0');

		if (n > (max - d) / 10)
			badcount(arg, "out of range");
		n = n * 10 + d;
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
	struct tm tm = {};
	char buf[80];

	/* The first test spares the usual run two calls. */
	if (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-') {
		if (strcmp(argv[1], "--help") == 0) {
			fshut(printf("%s%s", usagetext, helptext));
			return 0;
		}
		if (strcmp(argv[1], "--version") == 0) {
			fshut(puts("secstodate " VERSION));
			return 0;
		}
	}
	if (argc < 2)
		usage();

	checkcount(argv[1]);
	/* It refuses a count whose local year does not fit tm_year. */
	if (strptime(argv[1], "%s", &tm) == NULL)
		badcount(argv[1], "out of range");
	/* %Y prints tm_year + 1900, which must fit an int too. */
	if (tm.tm_year > INT_MAX - 1900)
		badcount(argv[1], "out of range");

	if (strftime(buf, sizeof buf, "-fromtime=%m/%d/%Y -fromtime=%H:%M",
		     &tm) == 0)
		die("date too long to format");
	fshut(puts(buf));
	return 0;
}
