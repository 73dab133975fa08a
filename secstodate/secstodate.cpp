/* secstodate: print seconds since the Epoch as a local -fromtime= option line */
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
	WHYSIZE = QUOTESIZE + 64,
	LINESIZE = 64,		/* the option line, with an 11-character year */
	LINEMAX = 4096,		/* longest line the stream reads */
	BUFSIZE = 1 << 16,
	NYEARS = 512,		/* years of offsets the stream may learn */
	NTRANS = 1024,		/* transitions of a zone file it keeps */
	ZONEMAX = 1 << 16,	/* largest zone file it reads */
};

static const char usagetext[] =
	"usage: secstodate [--] SECONDS\n"
	"       secstodate -\n"
	"       secstodate --help | --version\n";

static const char helptext[] =
	"\n"
	"Print a count of seconds since the Epoch (1970-01-01 00:00:00 UTC) as the\n"
	"local date and time, cut to the minute, in the form\n"
	"  -fromtime=MM/DD/YYYY -fromtime=HH:MM\n"
	"\n"
	"  SECONDS  decimal digits, after a - for a count before the Epoch; text\n"
	"           after them is ignored\n"
	"  -        read a count from each line of standard input and print a\n"
	"           line for each\n"
	"\n"
	"-- ends the options. The time zone is TZ's if it is set, else the\n"
	"system's; an unknown zone is UTC, with a warning.\n"
	"\n"
	"Exit status: 0 printed, 1 invalid or out-of-range count or line, read or\n"
	"write error, 2 usage.\n"
	"\n"
	"Example: TZ=UTC0 secstodate 946684799\n";

static const char versiontext[] =
	"secstodate " VERSION "\n"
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

	join(line, sizeof line, "secstodate: ", text, "\n", (char *)NULL);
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

static bool isdigit_(char c)
{
	return c >= '0' && c <= '9';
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

static char *append(char *p, const char *s)
{
	while (*s != '\0')
		*p++ = *s++;
	return p;
}

static char *twodigits(char *p, int n)
{
	*p++ = (char)('0' + n / 10);
	*p++ = (char)('0' + n % 10);
	return p;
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

/*
 * The line for a count, or 0 with the reason in why.  The count is decimal
 * digits, after a - for one before the Epoch, and what follows them is
 * ignored, as strptime's "%s" reads it; it must fit a time_t.  A single run
 * passes no zone and asks localtime_r; a stream asks its cache of the zone,
 * which gives the same answers.
 */
static size_t convert(const char *arg, struct zone *z, char *line, char *why,
		      struct tm *tm)
{
	/* time_t runs from -max to max - 1. */
	const unsigned long long max = (unsigned long long)1
				       << (sizeof(time_t) * CHAR_BIT - 1);
	char q[QUOTESIZE];
	const char *s = arg;
	bool minus = *s == '-';
	unsigned long long n = 0;

	s += minus;
	if (!isdigit_(*s)) {
		join(why, WHYSIZE, "invalid count of seconds '",
		     quote(q, arg, length(arg)), "': expected decimal digits",
		     (char *)NULL);
		return 0;
	}
	for (; isdigit_(*s); s++) {
		unsigned d = (unsigned)(*s - '0');
		if (n > (max - 1 + minus - d) / 10)
			goto range;
		n = n * 10 + d;
	}
	{
		long long t = minus && n > 0 ? -(long long)(n - 1) - 1
					     : (long long)n;
		bool ok;
		if (z == NULL) {
			time_t x = (time_t)t;
			ok = localtime_r(&x, tm) != NULL;
		} else {
			ok = probe(z, t, tm);
		}
		/* %Y is tm_year + 1900, which must fit an int too. */
		if (!ok || tm->tm_year > INT_MAX - 1900)
			goto range;
	}
	{
		char *p = append(line, "-fromtime=");
		p = twodigits(p, tm->tm_mon + 1);
		*p++ = '/';
		p = twodigits(p, tm->tm_mday);
		*p++ = '/';
		p = decimal(p, tm->tm_year + 1900LL);
		p = twodigits(append(p, " -fromtime="), tm->tm_hour);
		*p++ = ':';
		p = twodigits(p, tm->tm_min);
		*p++ = '\n';
		return (size_t)(p - line);
	}
range:
	join(why, WHYSIZE, "invalid count of seconds '", quote(q, arg, length(arg)),
	     "': out of range", (char *)NULL);
	return 0;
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
	char *line, *f[1], why[WHYSIZE], q[QUOTESIZE];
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
		else if (fields(line, f, 1) < 1)
			join(why, sizeof why, "expected SECONDS", (char *)NULL);
		else
			n = convert(f[0], z, out.buf + out.len, why, &tm);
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
	if (argc - i < 1)
		usage();

	size_t n = convert(argv[i], NULL, line, why, &tm);
	if (n == 0)
		die(why);
	checkzone(&tm);
	put(STDOUT_FILENO, line, n);
	return 0;
}
