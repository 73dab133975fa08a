// Arbitrary bytes for secstodate: as the argument of a single run, whose
// answer must be the same with the stream's cache of the zone and without
// it, or as a stream.
#define main secstodate_main
#include "../../secstodate/secstodate.cpp"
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
	char arg[2 * LINEMAX + 1];
	memcpy(arg, rest, n);
	arg[n] = '\0';
	char a[LINESIZE], b[LINESIZE], once[LINESIZE], why[WHYSIZE];
	struct tm tm;
	size_t la = convert(arg, &cached, a, why, &tm);
	size_t lb = convert(arg, &direct, b, why, &tm);
	size_t lo = convert(arg, NULL, once, why, &tm);
	if (la != lb || lb != lo || memcmp(a, b, la) != 0 || memcmp(b, once, lb) != 0)
		abort();
	return 0;
}
