/* The UTC-arithmetic ceiling of a stream: the I/O ceiling plus a plain
 * digit parse of each line and the UTC calendar, with the answer written
 * in decimal; no zone, no checking, no messages.  `utc dates` reads
 * M/D/Y H:M:S lines and writes datetosecs's line, `utc counts` reads
 * counts and writes secstodate's, as the programs write them under UTC0.
 * The calendar is Howard Hinnant's days_from_civil and civil_from_days,
 * which he placed in the public domain. */
#include <stdint.h>
#include <string.h>
#include <unistd.h>

static char in[1 << 16], out[1 << 16];
static size_t used;

static int64_t days_from_civil(int64_t y, int64_t m, int64_t d)
{
	y -= m <= 2;
	int64_t era = (y >= 0 ? y : y - 399) / 400;
	int64_t yoe = y - era * 400;
	int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
	return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

static void civil_from_days(int64_t z, int64_t *y, int *m, int *d)
{
	z += 719468;
	int64_t era = (z >= 0 ? z : z - 146096) / 146097;
	int64_t doe = z - era * 146097;
	int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
	int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
	int64_t mp = (5 * doy + 2) / 153;
	*d = (int)(doy - (153 * mp + 2) / 5 + 1);
	*m = (int)(mp < 10 ? mp + 3 : mp - 9);
	*y = yoe + era * 400 + (*m <= 2);
}

static char *decimal(char *at, int64_t n)
{
	char digits[20];
	int k = 0;
	uint64_t u = n < 0 ? 0 - (uint64_t)n : (uint64_t)n;
	do
		digits[k++] = (char)('0' + u % 10);
	while ((u /= 10) != 0);
	if (n < 0)
		*at++ = '-';
	while (k > 0)
		*at++ = digits[--k];
	return at;
}

static char *two(char *at, int n)
{
	*at++ = (char)('0' + n / 10);
	*at++ = (char)('0' + n % 10);
	return at;
}

/* Numbers of a line, any non-digit ending one, a minus sign read. */
static int numbers(const char *at, const char *end, int64_t *n, int most)
{
	int count = 0;
	while (at < end && count < most) {
		int negative = 0;
		while (at < end && (*at < '0' || *at > '9'))
			negative = *at++ == '-';
		if (at == end)
			break;
		int64_t v = 0;
		while (at < end && *at >= '0' && *at <= '9')
			v = v * 10 + (*at++ - '0');
		n[count++] = negative ? -v : v;
	}
	return count;
}

static char *date_line(char *at, const char *line, const char *end)
{
	int64_t n[6] = { 0 };
	numbers(line, end, n, 6);
	int64_t t = ((days_from_civil(n[2], n[0], n[1]) * 24 + n[3]) * 60 + n[4]) * 60 + n[5];
	memcpy(at, "seconds since the Epoch: ", 25);
	at = decimal(at + 25, t);
	*at++ = '\n';
	return at;
}

static char *count_line(char *at, const char *line, const char *end)
{
	int64_t t = 0, y;
	int m, d;
	numbers(line, end, &t, 1);
	int64_t days = (t >= 0 ? t : t - 86399) / 86400, second = t - days * 86400;
	civil_from_days(days, &y, &m, &d);
	memcpy(at, "-fromtime=", 10);
	at = two(two(at + 10, m) + 1, d) + 1;
	at[-4] = '/';
	at[-1] = '/';
	at = decimal(at, y);
	memcpy(at, " -fromtime=", 11);
	at = two(at + 11, (int)(second / 3600)) + 1;
	at[-1] = ':';
	at = two(at, (int)(second / 60 % 60));
	*at++ = '\n';
	return at;
}

int main(int argc, char **argv)
{
	int dates = argc > 1 && strcmp(argv[1], "dates") == 0;
	size_t held = 0;
	ssize_t got;
	while ((got = read(0, in + held, sizeof in - held)) > 0) {
		char *at = in, *end = in + held + (size_t)got, *newline;
		while ((newline = memchr(at, '\n', (size_t)(end - at))) != NULL) {
			if (used + 64 > sizeof out) {
				if (write(1, out, used) != (ssize_t)used)
					return 1;
				used = 0;
			}
			char *to = dates ? date_line(out + used, at, newline) : count_line(out + used, at, newline);
			used = (size_t)(to - out);
			at = newline + 1;
		}
		held = (size_t)(end - at);
		memmove(in, at, held);
	}
	return write(1, out, used) == (ssize_t)used ? 0 : 1;
}
