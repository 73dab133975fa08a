// Arbitrary bytes for datetosecs: as the two arguments of a single run,
// whose answer must be the same with the stream's cache of the zone and
// without it, or as a stream.
#define main datetosecs_main
#include "../../datetosecs/datetosecs.cpp"
#undef main

#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size == 0 || size > 2 * LINEMAX)
		return 0;
	const char *rest = (const char *)data + 1;
	size_t n = size - 1;
	if (data[0] & 1) {
		asstream(rest, n);
		return 0;
	}
	char args[2 * LINEMAX + 2];
	memcpy(args, rest, n);
	args[n] = '\0';
	const char *date = args, *time = args + strlen(args);
	if (time < args + n)
		time++;
	char a[LINESIZE], b[LINESIZE], once[LINESIZE], why[WHYSIZE];
	struct tm tm;
	size_t la = convert(date, time, &cached, a, why, &tm);
	size_t lb = convert(date, time, &direct, b, why, &tm);
	if (la != lb || memcmp(a, b, la) != 0)
		abort();
	convert(date, time, NULL, once, why, &tm);
	return 0;
}
