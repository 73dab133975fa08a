/* datetosecs: print a local date and time as seconds since the Epoch */
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef VERSION
#define VERSION "unknown"
#endif

static_assert(sizeof(time_t) >= 8,
	      "time_t must have 64 bits: build with -D_TIME_BITS=64 "
	      "-D_FILE_OFFSET_BITS=64 against glibc 2.34 or later");

enum {
	QUOTEMAX = 64,		/* bytes of an argument shown in a message */
	QUOTESIZE = QUOTEMAX * 4 + sizeof "...",
	WHYSIZE = 2 * QUOTESIZE + 64,
	LINESIZE = 64,		/* the label and a 64-bit count */
	LINEMAX = 4096,		/* longest line the stream reads */
	BUFSIZE = 1 << 16,
	NYEARS = 512,		/* years of offsets the stream may learn */
	NTRANS = 1024,		/* transitions of a zone file it keeps */
	ZONEMAX = 1 << 16,	/* largest zone file it reads */
};

static const char usagetext[] =
	"usage: datetosecs [--] MONTH/DAY/YEAR HOUR:MINUTE:SECOND\n"
	"       datetosecs -\n"
	"       datetosecs --help | --version\n";

static const char helptext[] =
	"\n"
	"Print a date and time of the local time zone as seconds since the Epoch\n"
	"(1970-01-01 00:00:00 UTC).\n"
	"\n"
	"  MONTH/DAY/YEAR      month 1-12, day of the month, full year (70 is 70 AD)\n"
	"  HOUR:MINUTE:SECOND  time on the 24-hour clock\n"
	"  -                   read a date and a time from each line of standard\n"
	"                      input and print a line for each\n"
	"\n"
	"Each number is a decimal integer that may follow white space and carry a\n"
	"sign. A value outside its usual range carries into the next unit: 13/1/2026\n"
	"is January 2027, 24:00:00 midnight of the next day. Text after the third\n"
	"number of an argument is ignored. -- ends the options.\n"
	"\n"
	"The time zone is TZ's if it is set, else the system's; an unknown zone is\n"
	"UTC, with a warning.\n"
	"\n"
	"Exit status: 0 printed, 1 invalid argument or line, moment out of range,\n"
	"read or write error, 2 usage.\n"
	"\n"
	"Example: TZ=UTC0 datetosecs 12/31/1999 23:59:59\n";

static const char versiontext[] =
	"datetosecs " VERSION "\n"
	"Copyright (c) 2026 The epochconv authors\n"
	"License ISC: free to use, copy, modify and distribute, without warranty.\n";

/*
 * Strings without stdio.  Each libc function the program names costs every
 * run a symbol lookup at start-up, as binding is immediate; so messages are
 * joined here, not formatted by printf, and no mem* or str* call is made.
 */
static size_t length(const char *s)
{
	size_t n = 0;

	while (s[n] != '\0')
		n++;
	return n;
}

static bool same(const char *a, const char *b)
{
	while (*a != '\0' && *a == *b)
		a++, b++;
	return *a == *b;
}

/* The strings up to a null pointer, joined in buf and cut to its size. */
static char *join(char *buf, size_t size, ...)
{
	va_list ap;
	char *p = buf, *end = buf + size - 1;

	va_start(ap, size);
	for (const char *s; (s = va_arg(ap, const char *)) != NULL;)
		while (*s != '\0' && p < end)
			*p++ = *s++;
	va_end(ap);
	*p = '\0';
	return buf;
}

static bool writeall(int fd, const char *s, size_t n);

/* One line on standard error, in one write so that it stays whole. */
static void message(const char *text)
{
	char line[1024];

	join(line, sizeof line, "datetosecs: ", text, "\n", (char *)NULL);
	writeall(STDERR_FILENO, line, length(line));
}

[[noreturn]] static void die(const char *why)
{
	message(why);
	exit(1);
}

[[noreturn]] static void usage(void)
{
	writeall(STDERR_FILENO, usagetext, sizeof usagetext - 1);
	exit(2);
}

/* Escape what a terminal could take for a control sequence, and cut it short. */
static const char *quote(char *buf, const char *s, size_t n)
{
	static const char hex[] = "0123456789abcdef";
	char *p = buf;
	size_t i;

	for (i = 0; i < QUOTEMAX && i < n; i++) {
		unsigned char c = (unsigned char)s[i];

		if (c == '\\' || c == '\'') {
			*p++ = '\\';
			*p++ = (char)c;
		} else if (c < ' ' || c > '~') {
			*p++ = '\\';
			*p++ = 'x';
			*p++ = hex[c >> 4];
			*p++ = hex[c & 15];
		} else {
			*p++ = (char)c;
		}
	}
	if (i < n) {
		*p++ = '.';
		*p++ = '.';
		*p++ = '.';
	}
	*p = '\0';
	return buf;
}

/*
 * System calls by number, for the same reason: one symbol for all of them.
 * ppoll is the call every target has; the timeout is zero in either width
 * of time_t.
 */
static ssize_t sysread(int fd, void *buf, size_t n)
{
	return syscall(SYS_read, fd, buf, n);
}

static ssize_t syswrite(int fd, const void *buf, size_t n)
{
	return syscall(SYS_write, fd, buf, n);
}

static int sysopen(const char *path)
{
	return (int)syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
}

static void sysclose(int fd)
{
	syscall(SYS_close, fd);
}

/* Whether input is at hand, so that reading would not wait. */
static bool waiting(int fd)
{
	struct pollfd p = { fd, POLLIN, 0 };
	long zero[2] = { 0, 0 };

	return syscall(SYS_ppoll, &p, 1, zero, NULL, 0) != 0;
}

/* The whole of a write, or false with errno set. */
static bool writeall(int fd, const char *s, size_t n)
{
	while (n > 0) {
		ssize_t w = syswrite(fd, s, n);

		if (w < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		s += w;
		n -= (size_t)w;
	}
	return true;
}

/* A failed write must not end in a status of 0. */
static void put(int fd, const char *s, size_t n)
{
	char why[128];

	if (!writeall(fd, s, n))
		die(join(why, sizeof why, "write error: ", strerror(errno),
			 (char *)NULL));
}

static bool isspace_(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

static bool isdigit_(char c)
{
	return c >= '0' && c <= '9';
}

/*
 * Read three numbers separated by sep, by the rules of sscanf's "%d": white
 * space and a sign may come before each number, the separator must follow
 * its number directly, and text after the third number is ignored.  Unlike
 * sscanf, a number that does not fit an int is refused: sscanf's behaviour
 * for one is undefined.
 */
static bool scan(const char *arg, const char *what, const char *form,
		 char sep, const char *const names[3], int *const v[3],
		 char *why)
{
	char q[QUOTESIZE];
	const char *s = arg;

	for (int i = 0; i < 3; i++) {
		if (i > 0 && *s++ != sep)
			goto malformed;
		while (isspace_(*s))
			s++;
		bool minus = *s == '-';
		if (*s == '-' || *s == '+')
			s++;
		if (!isdigit_(*s))
			goto malformed;
		long long n = 0;
		for (; isdigit_(*s); s++)
			if (n <= (long long)INT_MAX + 1)
				n = n * 10 + (*s - '0');
		if (minus)
			n = -n;
		if (n < INT_MIN || n > INT_MAX) {
			join(why, WHYSIZE, "invalid ", what, " '",
			     quote(q, arg, length(arg)), "': ", names[i],
			     " out of range", (char *)NULL);
			return false;
		}
		*v[i] = (int)n;
	}
	return true;
malformed:
	join(why, WHYSIZE, "invalid ", what, " '", quote(q, arg, length(arg)),
	     "': expected ", form, (char *)NULL);
	return false;
}

/* Decimal digits of n, with a sign if it is negative, at p. */
static char *decimal(char *p, long long n)
{
	unsigned long long u = n < 0 ? 0 - (unsigned long long)n
				     : (unsigned long long)n;
	int digits = 1;

	for (unsigned long long v = u; v >= 10; v /= 10)
		digits++;
	if (n < 0)
		*p++ = '-';
	for (int i = digits - 1; i >= 0; i--, u /= 10)
		p[i] = (char)('0' + u % 10);
	return p + digits;
}

/* Days before each month, in common and in leap years. */
static const short monthdays[2][13] = {
	{ 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365 },
	{ 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366 },
};

static long long floordiv(long long a, long long b)
{
	return a / b - (a % b < 0);
}

static bool leapyear(long long y)
{
	return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

/* Days from 1970-01-01 to the first of January of year y. */
static long long yeardays(long long y)
{
	long long leaps = floordiv(y - 1, 4) - floordiv(y - 1, 100) +
			  floordiv(y - 1, 400);

	/* Less the leap days before 1970. */
	return 365 * (y - 1970) + leaps - (492 - 19 + 4);
}

/*
 * The broken-down time of t + off, as glibc's localtime computes it from
 * an offset; years stay far inside an int wherever this is used.
 */
static void civil(long long t, long off, struct tm *tm)
{
	long long s = t + off;
	long long days = floordiv(s, 86400);
	int rem = (int)(s - days * 86400);

	tm->tm_hour = rem / 3600;
	tm->tm_min = rem / 60 % 60;
	tm->tm_sec = rem % 60;
	tm->tm_wday = (int)(days + 4 - floordiv(days + 4, 7) * 7);
	/* Days in 400-year eras that begin on the first of March. */
	long long z = days + 719468;
	long long era = floordiv(z, 146097);
	int doe = (int)(z - era * 146097);
	int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
	int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
	int mp = (5 * doy + 2) / 153;
	long long y = yoe + era * 400 + (mp >= 10);
	tm->tm_year = (int)(y - 1900);
	tm->tm_mon = mp < 10 ? mp + 2 : mp - 10;
	tm->tm_mday = doy - (153 * mp + 2) / 5 + 1;
	tm->tm_yday = mp < 10 ? doy + 59 + leapyear(y) : doy - 306;
	tm->tm_isdst = 0;
	tm->tm_gmtoff = off;
	tm->tm_zone = NULL;
}

/*
 * What the stream knows of the zone's UTC offsets.  glibc's localtime costs
 * some hundreds of instructions a call, and far more past a zone file's
 * last transition, where it parses the file's POSIX rule again every time;
 * so the stream keeps glibc's own answers for the stretches of time in
 * which glibc's way of computing proves that the offset cannot change:
 * between two transitions of the zone file that glibc read, and in a UTC
 * year of a POSIX rule, whose daylight saving time glibc decides from two
 * instants of that year, once both are found.  Anything else is asked of
 * glibc itself.
 */
struct span {
	long long start;	/* first second */
	long off;
	int isdst;
};

struct year {
	int n;			/* spans; 0 not learnt yet, -1 not provable */
	struct span s[3];
};

enum { DIRECT, CONSTANT, YEARLY };

struct zone {
	int kind;		/* of the time from `from` on */
	long long from;
	struct span whole;	/* CONSTANT */
	int ybase;		/* YEARLY: the first UTC year it may learn */
	struct year years[NYEARS];
	/*
	 * Before `from`, a zone file's transitions: glibc keeps to one type
	 * from one to the next, so its answer at any second between two of
	 * them holds for all; seg[k] ends at trans[k], tm_isdst -1 unasked.
	 */
	int ntrans;
	long long trans[NTRANS];
	struct span seg[NTRANS];
};

/* Outside this no span is used: every year within it fits an int. */
static const long long FAR = 1LL << 45;

/* Where glibc looks for the zone file that TZ names. */
static bool zonepath(const char *name, char *path, size_t size)
{
	const char *dir = getenv("TZDIR");

	if (name[0] == '/')
		join(path, size, name, (char *)NULL);
	else
		join(path, size,
		     dir != NULL && *dir != '\0' ? dir : "/usr/share/zoneinfo",
		     "/", name, (char *)NULL);
	return length(path) < size - 1;
}

/* The first n bytes of the named zone file, as glibc would open it. */
static ssize_t readzone(const char *name, unsigned char *buf, size_t n)
{
	char path[4096];

	if (!zonepath(name, path, sizeof path))
		return -1;
	int fd = sysopen(path);
	if (fd < 0)
		return -1;
	size_t got = 0;
	while (got < n) {
		ssize_t r = sysread(fd, buf + got, n - got);
		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0) {
			if (r < 0)
				got = (size_t)-1;
			break;
		}
		got += (size_t)r;
	}
	sysclose(fd);
	return (ssize_t)got;
}

/* The magic number of a zone file. */
static bool istzif(const unsigned char *p)
{
	return p[0] == 'T' && p[1] == 'Z' && p[2] == 'i' && p[3] == 'f';
}

static bool isalpha_(char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

static bool tzname_(const char **sp)
{
	const char *s = *sp;
	int n = 0;

	if (*s == '<') {
		for (s++; isalpha_(*s) || isdigit_(*s) || *s == '+' || *s == '-'; s++)
			n++;
		if (*s++ != '>')
			return false;
	} else {
		for (; isalpha_(*s); s++)
			n++;
	}
	*sp = s;
	return n >= 3;
}

/* A number of at most five digits, from min to max. */
static bool tznumber(const char **sp, int min, int max)
{
	const char *s = *sp;
	int n = 0;

	if (!isdigit_(*s))
		return false;
	for (int i = 0; isdigit_(*s); s++, i++) {
		if (i == 5)
			return false;
		n = n * 10 + (*s - '0');
	}
	*sp = s;
	return n >= min && n <= max;
}

/* [+-]hh[:mm[:ss]] */
static bool tzoffset(const char **sp)
{
	if (**sp == '+' || **sp == '-')
		++*sp;
	if (!tznumber(sp, 0, 99999))
		return false;
	for (int i = 0; i < 2 && **sp == ':'; i++) {
		++*sp;
		if (!tznumber(sp, 0, 99999))
			return false;
	}
	return true;
}

/* ,Jn or ,n or ,Mm.w.d, then an optional /time */
static bool tzdate(const char **sp)
{
	if (*(*sp)++ != ',')
		return false;
	if (**sp == 'J') {
		++*sp;
		if (!tznumber(sp, 1, 365))
			return false;
	} else if (**sp == 'M') {
		++*sp;
		if (!tznumber(sp, 1, 12) || *(*sp)++ != '.' ||
		    !tznumber(sp, 1, 5) || *(*sp)++ != '.' || !tznumber(sp, 0, 6))
			return false;
	} else if (!tznumber(sp, 0, 365)) {
		return false;
	}
	if (**sp == '/') {
		++*sp;
		return tzoffset(sp);
	}
	return true;
}

/*
 * How glibc reads a TZ value that names no zone file: 0 not as a POSIX
 * rule, 1 as a rule without daylight saving time, 2 as one with it but
 * without the dates of its changes (glibc then borrows another zone
 * file's), 3 with them.
 */
static int posixrule(const char *s)
{
	if (!tzname_(&s) || !tzoffset(&s))
		return 0;
	if (*s == '\0')
		return 1;
	if (!tzname_(&s))
		return 0;
	if (*s != ',' && *s != '\0' && !tzoffset(&s))
		return 0;
	if (*s == '\0')
		return 2;
	if (!tzdate(&s) || !tzdate(&s))
		return 0;
	return *s == '\0' ? 3 : 0;
}

/*
 * glibc falls back to UTC, without a word, for a TZ that names no zone file
 * and is no POSIX rule; a user who misspelt a zone should hear of it.  tm is
 * any moment glibc has converted, so the check costs the usual run little.
 */
static void checkzone(const struct tm *tm)
{
	char q[QUOTESIZE];
	unsigned char magic[4];
	if (tm->tm_gmtoff != 0 || tm->tm_isdst != 0)
		return;
	const char *tz = getenv("TZ");
	if (tz == NULL)
		return;
	const char *name = tz + (*tz == ':');
	if (*name == '\0' || posixrule(name) != 0 ||
	    (readzone(name, magic, sizeof magic) == sizeof magic &&
	     istzif(magic)))
		return;
	char why[WHYSIZE];
	message(join(why, sizeof why, "warning: unknown time zone '",
		     quote(q, tz, length(tz)), "'; using UTC", (char *)NULL));
}

static long long be(const unsigned char *p, int n)
{
	unsigned long long v = 0;

	for (int i = 0; i < n; i++)
		v = v << 8 | p[i];
	if (n == 4)
		return (int32_t)(uint32_t)v;
	return (long long)v;
}

/* glibc's answer at t, as a span starting there. */
static bool glibcspan(long long t, struct span *s)
{
	struct tm tm;
	time_t x = (time_t)t;

	if (localtime_r(&x, &tm) == NULL)
		return false;
	s->start = t;
	s->off = tm.tm_gmtoff;
	s->isdst = tm.tm_isdst;
	return true;
}

/*
 * From a TZif file as glibc reads it: where its POSIX rule takes over, or
 * that its offset never changes.  Anything unusual leaves the zone DIRECT.
 */
static void zonefile(struct zone *z, const unsigned char *f, size_t size)
{
	size_t at = 0, width = 4;

	for (;;) {
		if (size - at < 44 || !istzif(f + at))
			return;
		const unsigned char *h = f + at + 20;
		size_t isut = (size_t)be(h, 4), isstd = (size_t)be(h + 4, 4);
		size_t leaps = (size_t)be(h + 8, 4), times = (size_t)be(h + 12, 4);
		size_t types = (size_t)be(h + 16, 4), chars = (size_t)be(h + 20, 4);
		if (isut > types || isstd > types || types == 0 || types > 256 ||
		    times > ZONEMAX || chars > ZONEMAX || leaps > ZONEMAX)
			return;
		size_t data = times * (width + 1) + types * 6 + chars +
			      leaps * (width + 4) + isstd + isut;
		at += 44;
		if (size - at < data)
			return;
		if (width == 4 && f[at - 44 + 4] != '\0') {
			width = 8;
			at += data;
			continue;
		}
		/* Leap seconds change the fields themselves, not only the offset. */
		if (leaps != 0)
			return;
		const unsigned char *trans = f + at, *idx = trans + times * width;
		const unsigned char *type = idx + times;
		for (size_t i = 0; i < times; i++)
			if (idx[i] >= types)
				return;
		for (size_t i = 0; i < types; i++)
			if (type[i * 6 + 4] > 1 || type[i * 6 + 5] > chars)
				return;

		const char *rule = NULL;
		char footer[256];
		if (width == 8) {
			size_t left = size - at - data;
			if (left < 2)
				return;
			const unsigned char *foot = f + at + data;
			size_t len = left - 2;
			if (foot[0] == '\n' && len > 0) {
				if (len >= sizeof footer)
					return;
				for (size_t i = 0; i < len; i++)
					if ((footer[i] = (char)foot[1 + i]) == '\0')
						return;
				footer[len] = '\0';
				rule = footer;
			}
		}

		if (times == 0) {
			/* glibc then keeps to the first standard-time type. */
			size_t i = 0;
			while (i < types && type[i * 6 + 4])
				i++;
			if (i == types)
				i = 0;
			if (!glibcspan(0, &z->whole) ||
			    z->whole.off != (long)be(type + i * 6, 4) ||
			    z->whole.isdst != type[i * 6 + 4])
				return;
			z->whole.start = z->from = -FAR;
			z->kind = CONSTANT;
			return;
		}
		for (size_t i = 1; i < times; i++)
			if (be(trans + i * width, (int)width) <=
			    be(trans + (i - 1) * width, (int)width))
				return;
		long long last = be(trans + (times - 1) * width, (int)width);
		/* A check that glibc read this same file. */
		struct span check;
		const unsigned char *before = type + idx[times - 1 - (times > 1)] * 6;
		if (times > 1 && (!glibcspan(last - 1, &check) ||
				  check.off != (long)be(before, 4) ||
				  check.isdst != before[4]))
			return;
		if (times <= NTRANS) {
			for (size_t i = 0; i < times; i++) {
				z->trans[i] = be(trans + i * width, (int)width);
				z->seg[i].isdst = -1;
			}
			z->ntrans = (int)times;
		}
		/* From the last transition on, glibc follows the file's rule. */
		z->from = last;
		int kind = rule == NULL ? 1 : posixrule(rule);
		if (kind == 1) {
			if (glibcspan(last, &z->whole))
				z->kind = CONSTANT;
		} else if (kind == 3 && last < FAR) {
			struct tm tm;
			civil(last, 0, &tm);
			z->ybase = tm.tm_year + 1900 + 1;
			z->kind = YEARLY;
		}
		return;
	}
}

/* A zone name glibc refuses to a set-user-ID program. */
static bool unsafe(const char *name)
{
	static const char *const safe[] = { "/etc/localtime",
					     "/usr/share/zoneinfo/" };

	for (const char *p = name; *p != '\0'; p++)
		if (p[0] == '.' && p[1] == '.' && p[2] == '/')
			return true;
	if (name[0] != '/')
		return false;
	for (const char *prefix : safe) {
		size_t i = 0;
		while (prefix[i] != '\0' && prefix[i] == name[i])
			i++;
		if (prefix[i] == '\0')
			return false;
	}
	return true;
}

/* Learn the zone the way glibc found it, once, before a stream. */
static void zoneinit(struct zone *z, struct tm *epoch)
{
	static unsigned char f[ZONEMAX];
	time_t zero = 0;

	z->kind = DIRECT;
	/* This loads the zone; its answer also tells of an unknown one. */
	localtime_r(&zero, epoch);
	const char *tz = getenv("TZ");
	const char *name = tz == NULL ? "/etc/localtime"
			   : *tz == '\0' ? "Universal" : tz + (*tz == ':');
	/*
	 * A set-user-ID run makes glibc refuse these names, and only there is
	 * it worth telling that run apart.
	 */
	if (*name == '\0' || unsafe(name))
		return;
	ssize_t n = readzone(name, f, sizeof f);
	if (n == (ssize_t)sizeof f)
		return;
	if (n >= 4 && istzif(f)) {
		zonefile(z, f, (size_t)n);
		return;
	}
	/* No zone file: glibc reads the name as a POSIX rule. */
	switch (posixrule(name)) {
	case 1:
		if (glibcspan(0, &z->whole)) {
			z->whole.start = z->from = -FAR;
			z->kind = CONSTANT;
		}
		break;
	case 3:
		z->from = -FAR;
		z->ybase = 1900;
		z->kind = YEARLY;
		break;
	}
}

/*
 * Learn UTC year y from glibc: its offset at the start of each month and
 * at the year's last second, and each change found between them to the
 * second.  With at most two changes in the year, one or two seen are all
 * there are; none seen could hide a short one, so such a year is left to
 * glibc.
 */
static void learn(struct zone *z, struct year *e, int y)
{
	struct span g[13], s[3];
	int n = 1;

	e->n = -1;
	for (int m = 0; m < 13; m++) {
		long long t = (yeardays(y) + monthdays[leapyear(y)][m]) * 86400;
		if (m == 12)
			t--;
		struct tm tm, mine;
		time_t x = (time_t)t;
		if (localtime_r(&x, &tm) == NULL)
			return;
		civil(t, tm.tm_gmtoff, &mine);
		if (mine.tm_sec != tm.tm_sec || mine.tm_min != tm.tm_min ||
		    mine.tm_hour != tm.tm_hour || mine.tm_yday != tm.tm_yday ||
		    mine.tm_year != tm.tm_year) {
			z->kind = DIRECT;
			return;
		}
		g[m].start = t;
		g[m].off = tm.tm_gmtoff;
		g[m].isdst = tm.tm_isdst;
	}
	s[0] = g[0];
	for (int m = 1; m < 13; m++) {
		if (g[m].off == g[m - 1].off && g[m].isdst == g[m - 1].isdst)
			continue;
		if (n == 3)
			return;
		long long lo = g[m - 1].start, hi = g[m].start;
		while (hi - lo > 1) {
			struct span mid;
			if (!glibcspan(lo + (hi - lo) / 2, &mid))
				return;
			if (mid.off == g[m].off && mid.isdst == g[m].isdst)
				hi = mid.start;
			else if (mid.off == g[m - 1].off && mid.isdst == g[m - 1].isdst)
				lo = mid.start;
			else
				return;
		}
		s[n] = g[m];
		s[n++].start = hi;
	}
	if (n == 1)
		return;
	for (int k = 0; k < n; k++)
		e->s[k] = s[k];
	e->n = n;
}

/* The span that holds t, if the zone's cache can prove one. */
static const struct span *lookup(struct zone *z, long long t)
{
	if (t < -FAR || t >= FAR)
		return NULL;
	if (t < z->from) {
		if (z->ntrans == 0)
			return NULL;
		int lo = 0, hi = z->ntrans - 1;
		while (lo < hi) {
			int mid = (lo + hi) / 2;
			if (z->trans[mid] > t)
				hi = mid;
			else
				lo = mid + 1;
		}
		struct span *s = &z->seg[lo];
		if (s->isdst < 0 && !glibcspan(t, s))
			return NULL;
		return s;
	}
	if (z->kind == CONSTANT)
		return &z->whole;
	if (z->kind != YEARLY)
		return NULL;
	struct tm utc;
	civil(t, 0, &utc);
	long long y = utc.tm_year + 1900LL;
	if (y < z->ybase || y >= z->ybase + NYEARS)
		return NULL;
	struct year *e = &z->years[y - z->ybase];
	if (e->n == 0)
		learn(z, e, (int)y);
	if (e->n < 0 || z->kind != YEARLY)
		return NULL;
	int k = e->n - 1;
	while (t < e->s[k].start)
		k--;
	return &e->s[k];
}

/* localtime_r's answer for t. */
static bool probe(struct zone *z, long long t, struct tm *tm)
{
	const struct span *s = lookup(z, t);

	if (s != NULL) {
		civil(t, s->off, tm);
		tm->tm_isdst = s->isdst;
		return true;
	}
	time_t x = (time_t)t;
	return localtime_r(&x, tm) != NULL;
}

/* Seconds from year0-yday0 hour0:min0:sec0 to year1-yday1 hour1:min1:sec1. */
static long long ydhms(long long year1, long long yday1, int hour1, int min1,
		       int sec1, int year0, int yday0, int hour0, int min0,
		       int sec0)
{
	long long a4 = floordiv(year1, 4) + 475 - !(year1 & 3);
	long long b4 = floordiv(year0, 4) + 475 - !(year0 & 3);
	long long a100 = floordiv(a4, 25), b100 = floordiv(b4, 25);
	long long leaps = (a4 - b4) - (a100 - b100) +
			  (floordiv(a100, 4) - floordiv(b100, 4));
	long long days = 365 * (year1 - year0) + yday1 - yday0 + leaps;

	return 60 * (60 * (24 * days + hour1 - hour0) + min1 - min0) + sec1 - sec0;
}

/*
 * mktime as a process's first call runs it.  glibc's mktime starts its
 * search from the UTC offset its last call found, so after other lines it
 * may settle on the other reading of a repeated hour, or the other side of
 * a skipped one; a new process starts from an offset of 0.  This is
 * glibc's search for a tm_isdst of -1, started from 0 every time, with the
 * same probes of localtime and the same choices.
 */
static bool freshmktime(struct zone *z, const struct tm *req, long long *count)
{
	int rem = req->tm_mon % 12;
	int negative = rem < 0;
	long long year = (long long)req->tm_year + req->tm_mon / 12 - negative;
	long long yday = monthdays[leapyear(year + 1900)][rem + 12 * negative] -
			 1 + (long long)req->tm_mday;
	int hour = req->tm_hour, min = req->tm_min;
	/* Out-of-range seconds are added back at the end, as for a leap second. */
	int sec = req->tm_sec < 0 ? 0 : req->tm_sec > 59 ? 59 : req->tm_sec;
	long long t = ydhms(year, yday, hour, min, sec, 70, 0, 0, 0, 0);
	long long t1 = t, t2 = t;
	int probes = 6, dst2 = 0;
	struct tm tm;

	for (;;) {
		if (!probe(z, t, &tm)) {
			/* The year overflowed: take the nearest time towards 0 that
			 * converts, as glibc does. */
			long long bad = t, ok = 0;
			bool found = false;
			struct tm oktm;
			for (;;) {
				long long mid = floordiv(ok, 2) + floordiv(bad, 2) +
						((ok | bad) & 1);
				if (mid == ok || mid == bad)
					break;
				if (probe(z, mid, &tm)) {
					ok = mid;
					oktm = tm;
					found = true;
				} else {
					bad = mid;
				}
			}
			if (!found)
				return false;
			t = ok;
			tm = oktm;
		}
		long long dt = ydhms(year, yday, hour, min, sec, tm.tm_year,
				     tm.tm_yday, tm.tm_hour, tm.tm_min, tm.tm_sec);
		if (dt == 0)
			break;
		/* Oscillating across a skipped hour: glibc takes this side. */
		if (t == t1 && t != t2 && dst2 <= (tm.tm_isdst != 0))
			break;
		if (--probes == 0)
			return false;
		t1 = t2;
		t2 = t;
		t += dt;
		dst2 = tm.tm_isdst != 0;
	}
	if (req->tm_sec != tm.tm_sec) {
		t += (sec == 0 && tm.tm_sec == 60) - sec + (long long)req->tm_sec;
		if (!probe(z, t, &tm))
			return false;
	}
	*count = t;
	return true;
}

/*
 * The line for a date and a time, or 0 with the reason in why.  A single
 * run passes no zone and asks glibc's mktime, once; a stream asks the same
 * search as a fresh process makes, over its cache of the zone.
 */
static size_t convert(const char *date, const char *time, struct zone *z,
		      char *line, char *why, struct tm *tm)
{
	static const char *const datenames[3] = { "month", "day", "year" };
	static const char *const timenames[3] = { "hour", "minute", "second" };
	static const char label[] = "seconds since the Epoch: ";
	static const struct tm tm0 = {};
	char q1[QUOTESIZE], q2[QUOTESIZE];
	int year = 0;
	long long t;

	*tm = tm0;
	int *const datefields[3] = { &tm->tm_mon, &tm->tm_mday, &year };
	int *const timefields[3] = { &tm->tm_hour, &tm->tm_min, &tm->tm_sec };
	if (!scan(date, "date", "MONTH/DAY/YEAR", '/', datenames, datefields,
		  why) ||
	    !scan(time, "time", "HOUR:MINUTE:SECOND", ':', timenames,
		  timefields, why))
		return 0;

	/* Both adjustments below must stay inside an int. */
	if (year < INT_MIN + 1900 || tm->tm_mon == INT_MIN) {
		join(why, WHYSIZE, "invalid date '", quote(q1, date, length(date)),
		     "': ", year < INT_MIN + 1900 ? "year" : "month",
		     " out of range", (char *)NULL);
		return 0;
	}
	tm->tm_year = year - 1900;
	tm->tm_mon -= 1;
	tm->tm_isdst = -1;

	bool ok;
	if (z == NULL) {
		/*
		 * mktime returns -1 both for failure and for the last second
		 * before the Epoch; it sets tm_wday only on success, so -1
		 * there tells them apart.  errno cannot: loading a zone may
		 * set it on success.
		 */
		tm->tm_wday = -1;
		t = mktime(tm);
		ok = t != -1 || tm->tm_wday != -1;
	} else {
		ok = freshmktime(z, tm, &t);
	}
	if (!ok) {
		join(why, WHYSIZE, "moment '", quote(q1, date, length(date)), " ",
		     quote(q2, time, length(time)), "' cannot be represented",
		     (char *)NULL);
		return 0;
	}
	char *p = line;
	for (const char *l = label; *l != '\0';)
		*p++ = *l++;
	p = decimal(p, t);
	*p++ = '\n';
	return (size_t)(p - line);
}

struct input {
	int fd;
	size_t start, end;	/* the bytes read but not yet used */
	bool eof;
	char buf[BUFSIZE + 1];
};

struct output {
	int fd;
	size_t len;
	char buf[BUFSIZE];
};

static void flush(struct output *out)
{
	put(out->fd, out->buf, out->len);
	out->len = 0;
}

/*
 * Read more.  Output waits in its buffer while input is at hand, and goes
 * out before a read that would wait, so that a coprocess gets each answer
 * before it sends the next line.
 */
static void fill(struct input *in, struct output *out)
{
	char why[128];

	if (in->start > 0) {
		for (size_t i = in->start; i < in->end; i++)
			in->buf[i - in->start] = in->buf[i];
		in->end -= in->start;
		in->start = 0;
	}
	if (out->len > 0 && !waiting(in->fd))
		flush(out);
	for (;;) {
		ssize_t n = sysread(in->fd, in->buf + in->end, BUFSIZE - in->end);
		if (n > 0) {
			in->end += (size_t)n;
			return;
		}
		if (n == 0) {
			in->eof = true;
			return;
		}
		if (errno != EINTR) {
			join(why, sizeof why, "read error: ", strerror(errno),
			     (char *)NULL);
			flush(out);
			die(why);
		}
	}
}

static char *find(char *p, char c, size_t n)
{
	for (char *end = p + n; p < end; p++)
		if (*p == c)
			return p;
	return NULL;
}

/*
 * The next line, its newline replaced by a NUL, in *line: 1, or 0 at the
 * end of the input, or -1 for a line too long, which is skipped without
 * being held whole.
 */
static int readline(struct input *in, struct output *out, char **line,
		    size_t *len)
{
	for (;;) {
		char *p = in->buf + in->start;
		size_t avail = in->end - in->start;
		char *nl = find(p, '\n', avail < LINEMAX + 1 ? avail : LINEMAX + 1);
		if (nl != NULL) {
			*nl = '\0';
			*line = p;
			*len = (size_t)(nl - p);
			in->start += *len + 1;
			return 1;
		}
		if (avail > LINEMAX) {
			for (;;) {
				p = in->buf + in->start;
				nl = find(p, '\n', in->end - in->start);
				if (nl != NULL) {
					in->start = (size_t)(nl + 1 - in->buf);
					return -1;
				}
				in->start = in->end = 0;
				if (in->eof)
					return -1;
				fill(in, out);
			}
		}
		if (in->eof) {
			if (avail == 0)
				return 0;
			p[avail] = '\0';
			*line = p;
			*len = avail;
			in->start = in->end;
			return 1;
		}
		fill(in, out);
	}
}

static bool isblank_(char c)
{
	return c == ' ' || c == '\t' || c == '\r';
}

/* Cut line into up to n fields at blanks, tabs and carriage returns. */
static int fields(char *line, char **f, int n)
{
	int k = 0;

	for (char *p = line; *p != '\0' && k < n;) {
		while (isblank_(*p))
			p++;
		if (*p == '\0')
			break;
		f[k++] = p;
		while (*p != '\0' && !isblank_(*p))
			p++;
		if (*p != '\0')
			*p++ = '\0';
	}
	return k;
}

/*
 * Each line of in holds the arguments of a single run and gets that run's
 * line, or its message, which names the line; the status is 1 if any line
 * was refused.
 */
static int stream(int infd, int outfd, struct zone *z)
{
	static struct input in;
	static struct output out;
	char *line, *f[2], why[WHYSIZE], q[QUOTESIZE];
	size_t len;
	unsigned long long lineno = 0;
	static_assert(LINEMAX == 4096, "the message names the limit");
	int status = 0, r;
	struct tm tm;

	in.fd = infd;
	in.start = in.end = 0;
	in.eof = false;
	out.fd = outfd;
	out.len = 0;
	while ((r = readline(&in, &out, &line, &len)) != 0) {
		lineno++;
		size_t n = 0;
		if (r < 0)
			join(why, sizeof why, "line too long (over 4096 bytes)",
			     (char *)NULL);
		else if (find(line, '\0', len) != NULL)
			join(why, sizeof why, "invalid line '", quote(q, line, len),
			     "': holds a NUL byte", (char *)NULL);
		else if (fields(line, f, 2) < 2)
			join(why, sizeof why,
			     "expected MONTH/DAY/YEAR HOUR:MINUTE:SECOND", (char *)NULL);
		else
			n = convert(f[0], f[1], z, out.buf + out.len, why, &tm);
		if (n == 0) {
			/* Keep the order of lines and messages on a shared terminal. */
			flush(&out);
			char number[24], text[WHYSIZE + 32];
			*decimal(number, (long long)lineno) = '\0';
			message(join(text, sizeof text, "line ", number, ": ", why,
				     (char *)NULL));
			status = 1;
			continue;
		}
		out.len += n;
		if (BUFSIZE - out.len < LINESIZE)
			flush(&out);
	}
	flush(&out);
	return status;
}

int main(int argc, char *argv[])
{
	char line[LINESIZE], why[WHYSIZE];
	struct tm tm;
	int i = 1;

	/* The first test spares the usual run two calls. */
	if (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-') {
		if (same(argv[1], "--help")) {
			put(STDOUT_FILENO, usagetext, sizeof usagetext - 1);
			put(STDOUT_FILENO, helptext, sizeof helptext - 1);
			return 0;
		}
		if (same(argv[1], "--version")) {
			put(STDOUT_FILENO, versiontext, sizeof versiontext - 1);
			return 0;
		}
		if (argv[1][2] == '\0')
			i++;
	}
	if (argc - i == 1 && same(argv[i], "-")) {
		static struct zone z;
		zoneinit(&z, &tm);
		checkzone(&tm);
		return stream(STDIN_FILENO, STDOUT_FILENO, &z);
	}
	if (argc - i < 2)
		usage();

	size_t n = convert(argv[i], argv[i + 1], NULL, line, why, &tm);
	if (n == 0)
		die(why);
	checkzone(&tm);
	put(STDOUT_FILENO, line, n);
	return 0;
}
